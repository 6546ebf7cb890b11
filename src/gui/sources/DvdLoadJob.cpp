/*
 * Runs DVD enumeration and title loading on a worker thread and queues each result to the thread
 * of the context object. Enumerate and Load share Run, which allows one worker at a time, and
 * Post, which carries every event back. The end event of each clears the busy flag before calling
 * its handler.
 */
#include "DvdLoadJob.h"

#include <QMetaObject>
#include <exception>

#include "DVDPlugIn.h"

namespace clivora {

DvdLoadJob::DvdLoadJob(QObject* context, DVDPlugIn& plugIn, Events events)
    : context_(context), plugIn_(plugIn), events_(std::move(events)) {}

// The flag goes down first, so queued events, which refer to this object, do nothing from then on.
// It is a plain bool read by those events, so destruction belongs on the context's thread.
DvdLoadJob::~DvdLoadJob() {
    *alive_ = false;
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

void DvdLoadJob::Post(std::function<void()> event) {
    if (!context_) return;
    QMetaObject::invokeMethod(
        context_.data(),
        [alive = alive_, event = std::move(event)] {
            if (*alive) event();
        },
        Qt::QueuedConnection);
}

void DvdLoadJob::Run(std::function<void()> work) {
    // Assigning to a std::thread that is still joinable would end the program. Joining before
    // cancelled_ is reset also keeps an earlier cancel in force until the old work has ended.
    if (thread_.joinable()) thread_.join();  // the last step has posted its end
    busy_ = true;
    cancelled_ = false;
    thread_ = std::thread(std::move(work));
}

void DvdLoadJob::Enumerate(std::string source) {
    Run([this, source = std::move(source)] {
        int count = 0;
        try {
            count = plugIn_.EnumTitle(source);
        } catch (const std::exception&) {
            count = 0;
        }
        Post([this, count] {
            // Cleared before the handler is called, so the handler finds the job idle and can
            // start Load at once.
            busy_ = false;
            if (events_.enumerated) events_.enumerated(count);
        });
    });
}

void DvdLoadJob::Load(std::string source, int count, DvdLoadMode mode, OutputProfile profile,
                      int profileIndex) {
    Run([this, source = std::move(source), count, mode, profile = std::move(profile),
         profileIndex] {
        DvdLoadHooks hooks;
        hooks.begin = [this](int maximum) {
            Post([this, maximum] {
                if (events_.begin) events_.begin(maximum);
            });
        };
        hooks.step = [this](const DvdLoadStep& step) {
            Post([this, step] {
                if (events_.step) events_.step(step);
            });
        };
        hooks.cancelled = [this] { return cancelled_.load(); };
        // Handed over without Post, so it runs directly on the job's thread.
        hooks.thumbnail = events_.thumbnail;
        const auto add = [this](std::unique_ptr<SourceItem> item) {
            // Events are copied, so the item travels in a shared holder.
            auto held = std::make_shared<std::unique_ptr<SourceItem>>(std::move(item));
            Post([this, held] {
                if (events_.added) events_.added(std::move(*held));
            });
        };
        try {
            LoadDvdTitleItems(plugIn_, source, count, mode, profile, profileIndex, add, hooks);
        } catch (const std::exception&) {
            // The titles posted so far stay and are shown as after a whole load.
        }
        // Posted after a cancel or a caught exception as well, and behind all items, so busy_ is
        // cleared once they have been handled.
        Post([this] {
            busy_ = false;
            if (events_.loaded) events_.loaded();
        });
    });
}

}  // namespace clivora
