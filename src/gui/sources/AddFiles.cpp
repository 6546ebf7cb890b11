/*
 * Offers the open dialog for video files and turns chosen paths into list items with thumbnails.
 * Both routes probe a path with ProbeFile and then take the thumbnail from the same decoder while
 * the file is still open. AppendVideoFiles does this on the caller's thread and appends directly
 * to the list. FileProbeWorker does it on its own thread, taking batches from a queue guarded by a
 * mutex and sending results back through the dispatcher. A generation counter, raised by Cancel
 * and the destructor, makes results of older batches void.
 */
#include "AddFiles.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "Decoder.h"
#include "FileProbe.h"
#include "SkippedFiles.h"
#include "SourceListView.h"

namespace clivora {

QStringList VideoFileFilters() {
    const QString all = QStringLiteral(
        "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;"
        "*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS");
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("AVI *.avi;*.avm;*.avs"), QStringLiteral("*.avi;*.avm;*.avs")},
        {QStringLiteral("MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT"),
         QStringLiteral("*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT")},
        {QStringLiteral("Windows Media *.wmv;*.wm;*.asf"), QStringLiteral("*.wmv;*.wm;*.asf")},
        {QStringLiteral("DVD *.vob"), QStringLiteral("*.vob")},
        {QStringLiteral("MicroSoft TV *.dvr-ms"), QStringLiteral("*.dvr-ms")},
        {QStringLiteral("RealMedia *.rm;*.rmvb"), QStringLiteral("*.rm;*.rmvb")},
        {QStringLiteral("Flash Video *.flv;*.swf"), QStringLiteral("*.flv;*.swf")},
        {QStringLiteral("QuickTime *.mov"), QStringLiteral("*.mov")},
        {QCoreApplication::translate("AddFiles", "Other Video Files ") +
             QStringLiteral("*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts"),
         QStringLiteral("*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts")},
        {QCoreApplication::translate("AddFiles", "All Supported Video Files  ") + all, all},
        {QCoreApplication::translate("AddFiles", "All Files *.*"), QStringLiteral("*.*")},
    };
    QStringList filters;
    // The patterns stay in the description as well, because the dialog hides the part in
    // parentheses: "DVD *.vob" becomes "DVD *.vob (*.vob)".
    for (const auto& [description, patterns] : entries) {
        // Qt reads the patterns from the parentheses, separated by blanks.
        filters << description + QStringLiteral(" (") +
                       QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QStringLiteral(")");
    }
    return filters;
}

QStringList ShowAddVideosDialog(QWidget* parent, const QString& startFolder) {
    QFileDialog dialog(parent);
    if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
    dialog.setObjectName(QStringLiteral("addVideosDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setSizeGripEnabled(true);
    const QStringList filters = VideoFileFilters();
    dialog.setNameFilters(filters);
    // The constant is 1-based and the list 0-based, so 11 picks the entry at index 10. Adding or
    // removing a filter means changing the constant too.
    dialog.selectNameFilter(filters.at(kAllFilesFilterIndex - 1));
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

// The decoder must still be open on the file, and its position moves on by one picture.
QImage MakeThumbnail(media::FFDecoder& decoder) {
    decoder.DecodeNextPicture();  // the picture after the one at 0.1 s, if any
    const int width = decoder.PictureWidth();
    const int height = decoder.PictureHeight();
    if (width > 0 && height > 0) {
        // The tighter side decides. For 1920×1080 the ratios are 50/1920 = 0.026 and 38/1080 =
        // 0.035, so 0.026 wins and gives 50×28, placed at left 0 and top 5. The 1.0 keeps small
        // pictures at their own size.
        const double scale =
            std::min({1.0, double(kThumbnailWidth) / width, double(kThumbnailHeight) / height});
        // Rounds to the nearest pixel, but at least 1: a 5000×10 picture scales to a height of
        // 0.1, which would otherwise become 0.
        const int w = std::max(1, static_cast<int>(width * scale + 0.5));
        const int h = std::max(1, static_cast<int>(height * scale + 0.5));
        std::vector<std::uint8_t> pixels;
        int stride = 0;
        if (decoder.CopyPictureScaled(w, h, 32, SWS_GAUSS, pixels, stride)) {
            QImage thumbnail(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB32);
            thumbnail.fill(Qt::black);
            const int left = (kThumbnailWidth - w) / 2;
            const int top = (kThumbnailHeight - h) / 2;
            // Copied row by row because the two buffers may have different strides and the picture
            // starts at an offset inside the box. Both hold 4 bytes per pixel.
            for (int y = 0; y < h; ++y) {
                std::memcpy(thumbnail.scanLine(top + y) + left * 4,
                            pixels.data() + static_cast<std::size_t>(y) * stride,
                            static_cast<std::size_t>(w) * 4);
            }
            return thumbnail;
        }
    }
    // Also reached without a picture size; the lower bound of 1 then gives a valid 1×1 image
    // instead of a null one.
    QImage black(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

// One decoder serves all paths in turn. The duplicate check looks at the growing list, so a path
// given twice in one call is added once and skipped the second time.
int AppendVideoFiles(SourceItemList& list, const QStringList& paths, const OutputProfile& profile,
                     int profileIndex, const std::function<void()>& between,
                     std::vector<SkippedFile>* skipped) {
    int added = 0;
    media::FFDecoder decoder;
    const auto skip = [skipped](const QString& path, const QString& reason) {
        if (skipped != nullptr) skipped->push_back({path, reason});
    };
    for (const QString& chosen : paths) {
        const std::string path = chosen.toStdString();
        if (ContainsSourceFile(list, path)) {
            skip(chosen, QString::fromLatin1(kSkippedDuplicate));
        } else {
            ProbeResult probe = ProbeFile(decoder, path, profile, profileIndex, list.Count());
            if (probe.Accepted()) {
                // The thumbnail has to come before Close, which ends access to the pictures, and
                // before Append, which takes the item away from the probe result.
                probe.Item->Thumbnail = std::make_unique<ListThumbnail>(MakeThumbnail(decoder));
                decoder.Close();
                list.Append(std::move(probe.Item));
                ++added;
            } else {
                skip(chosen, SkipReasonText(probe.SkipReason));
            }
        }
        if (between) between();
    }
    return added;
}

// The thread is not started here but by the first Add. The counter is held by a shared pointer
// because dispatched events keep a copy and may outlive the worker.
FileProbeWorker::FileProbeWorker(Dispatcher dispatch)
    : dispatch_(std::move(dispatch)),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

// Waits for the file being probed to finish. Raising the generation voids events already
// dispatched, which matters because a batch's end event refers to this object. The lock is
// released before the join, since the thread needs the mutex to see quit_.
FileProbeWorker::~FileProbeWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        batches_.clear();
        ++*generation_;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// To be called on the thread the dispatcher delivers to, as Cancel is: pendingBatches_ has no lock
// and is changed both here and in the end event.
void FileProbeWorker::Add(const QStringList& paths, const std::vector<bool>& known,
                          const OutputProfile& profile, int profileIndex, FileProbed each,
                          std::function<void()> ended) {
    ++pendingBatches_;
    Batch batch{paths, known, profile, profileIndex, std::move(each), std::move(ended), 0};
    // A short list is filled up with false, so Work can index it for each path: three paths with
    // only {true} become {true, false, false}.
    batch.known.resize(static_cast<std::size_t>(paths.size()), false);
    // The batch's end also ends its count, once it reaches this thread.
    batch.ended = [this, ended = std::move(batch.ended)] {
        --pendingBatches_;
        if (ended) ended();
    };
    {
        std::lock_guard lock(mutex_);
        // Stamped under the same lock that Cancel takes, so a batch is either queued before a
        // Cancel and removed, or queued after it with the new number.
        batch.generation = generation_->load();
        batches_.push_back(std::move(batch));
        if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    }
    wake_.notify_all();
}

void FileProbeWorker::Cancel() {
    {
        std::lock_guard lock(mutex_);
        batches_.clear();
        ++*generation_;
    }
    // The voided batches never run their end events, so their share of the count has to be cleared
    // here; otherwise Busy would stay true.
    pendingBatches_ = 0;
}

// The generation is compared when the event runs, not when it is sent, so a Cancel still stops
// results waiting in the dispatcher's queue. The lambda holds the counter itself and not the
// worker.
void FileProbeWorker::Deliver(std::uint64_t generation, std::function<void()> event) {
    dispatch_([current = generation_, generation, event = std::move(event)] {
        if (current->load() == generation) event();
    });
}

void FileProbeWorker::Work() {
    media::FFDecoder decoder;
    while (true) {
        Batch batch;
        {
            // The lock covers only taking the batch. Probing runs without it, so Add and Cancel
            // need not wait for a slow file.
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !batches_.empty(); });
            if (quit_) return;
            batch = std::move(batches_.front());
            batches_.pop_front();
        }
        for (int i = 0; i < batch.paths.size(); ++i) {
            // A cancelled batch stops between files. The file under way is finished, but Deliver
            // drops its result and the batch's end, as their generation is old.
            if (generation_->load() != batch.generation) break;
            // Shared because the event is stored in a std::function, which must be copyable, while
            // the item is held by a unique_ptr. The handler gets a mutable reference and can move
            // the item out.
            auto file = std::make_shared<ProbedFile>();
            file->path = batch.paths[i];
            if (batch.known[static_cast<std::size_t>(i)]) {
                file->skipReason = QString::fromLatin1(kSkippedDuplicate);
            } else {
                // An exception leaving a thread's function would end the program. Caught per file,
                // it becomes that file's skip reason and the batch goes on.
                try {
                    // The output name is numbered when the item joins the list.
                    ProbeResult probe = ProbeFile(decoder, file->path.toStdString(), batch.profile,
                                                  batch.profileIndex, 0);
                    if (probe.Accepted()) {
                        probe.Item->Thumbnail =
                            std::make_unique<ListThumbnail>(MakeThumbnail(decoder));
                        file->item = std::move(probe.Item);
                    } else {
                        file->skipReason = SkipReasonText(probe.SkipReason);
                    }
                } catch (const std::exception& e) {
                    file->skipReason = QString::fromUtf8(e.what());
                }
                decoder.Close();
            }
            Deliver(batch.generation, [each = batch.each, file] { each(*file); });
        }
        Deliver(batch.generation, batch.ended);
    }
}

}  // namespace clivora
