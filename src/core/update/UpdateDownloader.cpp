/*
 * Checks a manifest's file list as a whole, then fetches the files one at a time into a staging
 * folder. StartFile() opens a QSaveFile and a transfer for the current entry, Received() writes
 * the blocks as they come, and TransferDone() commits the file and calls StartFile() for the next.
 * Each outcome is reported through Finish(), which acts once per Start() because it clears
 * running_, and which removes the staging folder unless the whole list arrived.
 */
#include "UpdateDownloader.h"

#include <QDir>
#include <QFileInfo>

#include "HttpTransfer.h"
#include "TextFormats.h"
#include "UpdatePaths.h"

namespace fs = std::filesystem;

namespace clivora {

namespace {

// Files come over https when the manifest did; plain http only when the
// server setting itself is plain http.
bool AllowedAddress(const QUrl& address, const QUrl& manifestAddress) {
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()) return false;
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") &&
           manifestAddress.scheme().toLower() == QLatin1String("http");
}

}  // namespace

std::optional<QList<PlannedDownload>> PlanDownloads(const QList<ManifestFile>& files,
                                                    const QUrl& manifestAddress,
                                                    const fs::path& programDir) {
    QList<PlannedDownload> planned;
    for (const ManifestFile& file : files) {
        const QUrl address(file.address, QUrl::StrictMode);
        const auto relative = DownloadRelativePath(file);
        // One refused file refuses the whole list, so an update is not fetched in part. The test
        // of `relative` has to come before it is dereferenced.
        if (!AllowedAddress(address, manifestAddress) || !relative ||
            !IsSafeDestination(programDir, fs::path(relative->toStdString()))) {
            return std::nullopt;
        }
        planned.append({address, *relative});
    }
    return planned;
}

QString PercentText(qint64 received, qint64 length) {
    // 1 of 8 bytes is 12.5 and shows as "12 %", 3 of 8 is 37.5 and shows as "38 %". A length of
    // zero or less skips the division.
    const double percent = length > 0 ? 100.0 * double(received) / double(length) : 100.0;
    return QString::number(RoundHalfEven(percent)) + QStringLiteral(" %");
}

UpdateDownloader::UpdateDownloader(HttpService& http, fs::path stagingDir, int timeoutMs,
                                   QObject* parent)
    : QObject(parent), http_(http), stagingDir_(std::move(stagingDir)), timeoutMs_(timeoutMs) {}

// Defined here because the unique_ptr can only delete HttpTransfer where its full type is known.
UpdateDownloader::~UpdateDownloader() = default;

void UpdateDownloader::Start(QList<PlannedDownload> downloads) {
    downloads_ = std::move(downloads);
    current_ = 0;
    staged_.clear();
    running_ = true;
    // Files of an earlier, unfinished update must not slip into this one.
    std::error_code ec;
    fs::remove_all(stagingDir_, ec);
    fs::create_directories(stagingDir_, ec);
    if (ec) {
        Finish(Outcome::Failed);
        return;
    }
    StartFile();
}

void UpdateDownloader::Cancel() {
    if (running_) Finish(Outcome::Cancelled);
}

void UpdateDownloader::StartFile() {
    // An empty list also ends here, so `finished` may be sent before Start() returns.
    if (current_ >= downloads_.size()) {
        Finish(Outcome::Complete);
        return;
    }
    const PlannedDownload& download = downloads_[current_];
    const QString target =
        QDir(QString::fromStdString(stagingDir_.string())).filePath(download.relativePath);
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        Finish(Outcome::Failed);
        return;
    }
    file_ = std::make_unique<QSaveFile>(target);
    // A file that cannot be opened is only noted here; Received() ends the run at the first block,
    // or TransferDone() when no block comes.
    writeFailed_ = !file_->open(QIODevice::WriteOnly);
    transfer_ = std::make_unique<HttpTransfer>(http_, download.address, timeoutMs_);
    connect(transfer_.get(), &HttpTransfer::lengthKnown, this, &UpdateDownloader::LengthKnown);
    connect(transfer_.get(), &HttpTransfer::received, this, &UpdateDownloader::Received);
    connect(transfer_.get(), &HttpTransfer::done, this,
            [this](HttpTransfer::Result result) { TransferDone(static_cast<int>(result)); });
}

void UpdateDownloader::LengthKnown(qint64 length) {
    emit fileStarted(current_ + 1, static_cast<int>(downloads_.size()), length);
}

void UpdateDownloader::Received(const QByteArray& block) {
    if (!writeFailed_ && file_->write(block) != block.size()) writeFailed_ = true;
    // Finish() lets go of transfer_ and file_, so nothing below may run after it.
    if (writeFailed_) {
        Finish(Outcome::Failed);
        return;
    }
    emit progress(transfer_->Received());
}

// The result comes as an int because the header only forward-declares HttpTransfer and cannot name
// its nested enum.
void UpdateDownloader::TransferDone(int result) {
    switch (static_cast<HttpTransfer::Result>(result)) {
        case HttpTransfer::Result::Complete:
            break;
        case HttpTransfer::Result::Unavailable:
            Finish(Outcome::LengthUnavailable);
            return;
        case HttpTransfer::Result::Broken:
        case HttpTransfer::Result::Aborted:
            Finish(Outcome::Failed);
            return;
    }
    if (writeFailed_ || !file_->commit()) {
        Finish(Outcome::Failed);
        return;
    }
    const QString path = file_->fileName();
    // Two entries may lead to the same path; the later file then replaces the earlier one and the
    // path stays listed once.
    if (!staged_.contains(path)) staged_.append(path);
    file_.reset();
    // The transfer is still sending this signal: let it go later.
    transfer_.release()->deleteLater();
    ++current_;
    StartFile();
}

void UpdateDownloader::Finish(Outcome outcome) {
    if (!running_) return;
    running_ = false;
    if (transfer_) {
        // Disconnected before Abort(), so that the abort cannot come back through TransferDone().
        // The deletion is put off because this may run inside one of the transfer's own signals.
        transfer_->disconnect(this);
        transfer_->Abort();
        transfer_.release()->deleteLater();
    }
    if (file_) file_->cancelWriting();
    file_.reset();
    if (outcome != Outcome::Complete) {
        // A failed or cancelled update leaves nothing staged behind.
        staged_.clear();
        std::error_code ec;
        fs::remove_all(stagingDir_, ec);
    }
    // Sent last, with running_, transfer_ and file_ already cleared, so a receiver can call
    // Start() again from its slot.
    emit finished(outcome);
}

}  // namespace clivora
