// Enumerating a DVD source and probing its titles take seconds on a real
// disc; this job does both on a thread of its own and posts every result
// back to the window's thread, in order, so the window never waits on the
// disc.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Catalogue.h"
#include "DvdLoader.h"

namespace clivora {

class DVDPlugIn;

class DvdLoadJob {
  public:
    // Each runs on `context`'s thread.
    struct Events {
        std::function<void(int count)> enumerated;  // titles found; <= 0: none
        std::function<void(int maximum)> begin;
        std::function<void(const DvdLoadStep& step)> step;
        std::function<void(std::unique_ptr<SourceItem> item)> added;
        std::function<void()> loaded;  // after the last item, cancelled or not
        // Not an event: makes a title's card on the job's thread.
        std::function<std::unique_ptr<ItemPicture>(int titleNumber, const std::string& duration)>
            thumbnail;
    };

    DvdLoadJob(QObject* context, DVDPlugIn& plugIn, Events events);
    ~DvdLoadJob();  // cancels and waits for the thread
    DvdLoadJob(const DvdLoadJob&) = delete;
    DvdLoadJob& operator=(const DvdLoadJob&) = delete;

    // Asks the plug-in how many titles `source` has; `enumerated` answers.
    void Enumerate(std::string source);
    // Probes the titles of the source enumerated last; `added` gets each
    // item, then `loaded` comes.
    void Load(std::string source, int count, DvdLoadMode mode, OutputProfile profile,
              int profileIndex);
    // Stops before the next title; the items posted so far stay.
    void Cancel() { cancelled_ = true; }
    bool Busy() const { return busy_; }

  private:
    void Run(std::function<void()> work);
    void Post(std::function<void()> event);

    QPointer<QObject> context_;
    DVDPlugIn& plugIn_;
    Events events_;
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    bool busy_ = false;  // on the context's thread
    // Events posted by a thread of a job that is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace clivora
