// Adding video files to the source list: the open dialog with its
// filters, and turning the chosen files into items with thumbnails.
#pragma once

#include <QImage>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Catalogue.h"
#include "SkippedFiles.h"
#include "SourceItem.h"

class QWidget;

namespace clivora {

namespace media {
class FFDecoder;
}

inline constexpr int kThumbnailWidth = 50;
inline constexpr int kThumbnailHeight = 38;

// The eleven filters of the open dialog, each "description (patterns)"; the
// dialog shows only the description.
QStringList VideoFileFilters();
// The entry selected when the dialog opens (1-based): the last, all files.
inline constexpr int kAllFilesFilterIndex = 11;

// Shows the open dialog and returns the chosen paths in the dialog's order;
// empty when cancelled. Tests put a scripted one in place.
using OpenFilesService = std::function<QStringList(QWidget* parent)>;
// The real multi-selection file dialog, opened on `startFolder` when given.
QStringList ShowAddVideosDialog(QWidget* parent, const QString& startFolder = {});

// The thumbnail of the picture that follows the one the decoder is on: fitted
// into a 50×38 box on black, keeping its aspect, with a bell-shaped filter;
// only shrunk, never enlarged. When the picture cannot be copied the result
// is a black picture of the source picture size.
QImage MakeThumbnail(media::FFDecoder& decoder);

// Probes each path in order and appends an item for every usable file that is
// not in the list yet. `between` runs after each file (the window repaints
// there). Every file left out goes into `skipped` with its reason, when given.
// Returns the number of items added.
int AppendVideoFiles(SourceItemList& list, const QStringList& paths, const OutputProfile& profile,
                     int profileIndex, const std::function<void()>& between = {},
                     std::vector<SkippedFile>* skipped = nullptr);

// One file of an add, probed away from the window's thread: its item with
// the thumbnail, or the reason it was left out.
struct ProbedFile {
    QString path;
    std::unique_ptr<SourceItem> item;  // null when left out
    QString skipReason;
};

// Probes added files and makes their thumbnails on a thread of its own, one
// file after the other in the order given, and hands each result to the
// window's thread through the dispatcher; each file is opened once. Results
// and batch ends arrive in the order of the calls to Add. Cancel drops the
// files not probed yet and every result not handed over yet.
class FileProbeWorker {
  public:
    using Dispatcher = std::function<void(std::function<void()>)>;
    using FileProbed = std::function<void(ProbedFile&)>;

    explicit FileProbeWorker(Dispatcher dispatch);
    ~FileProbeWorker();
    FileProbeWorker(const FileProbeWorker&) = delete;
    FileProbeWorker& operator=(const FileProbeWorker&) = delete;

    // Queues a batch. `known[i]` marks a path that is a duplicate already:
    // it is handed back as skipped without being opened. `each` gets every
    // file, `ended` follows the batch's last one.
    void Add(const QStringList& paths, const std::vector<bool>& known, const OutputProfile& profile,
             int profileIndex, FileProbed each, std::function<void()> ended);
    void Cancel();
    // A batch has been queued and its end not handed over yet (window's thread).
    bool Busy() const { return pendingBatches_ > 0; }

  private:
    struct Batch {
        QStringList paths;
        std::vector<bool> known;
        OutputProfile profile;
        int profileIndex = 0;
        FileProbed each;
        std::function<void()> ended;
        std::uint64_t generation = 0;
    };
    void Work();
    // Hands `event` over unless a Cancel came after the batch of `generation`.
    void Deliver(std::uint64_t generation, std::function<void()> event);

    Dispatcher dispatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch> batches_;
    bool quit_ = false;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
    int pendingBatches_ = 0;
    std::thread thread_;
};

}  // namespace clivora
