// Downloads the files of an update, one after the other, into the staging
// folder. A file appears there only once all of it has arrived; nothing is
// written to the program folder (that is "Upgrade"'s job).
#pragma once

#include <QList>
#include <QObject>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <optional>

#include "UpdateManifest.h"

namespace clivora {

class HttpService;
class HttpTransfer;

struct PlannedDownload {
    QUrl address;
    QString relativePath;  // below the program folder and the staging folder
};

// Turns the manifest's file list into downloads. Nothing when any file is
// refused: an address that is not http(s) (or not https when the manifest came
// over https), or a destination that would leave the program folder through
// "..", an absolute path, a separator in the name, or a symbolic link.
std::optional<QList<PlannedDownload>> PlanDownloads(const QList<ManifestFile>& files,
                                                    const QUrl& manifestAddress,
                                                    const std::filesystem::path& programDir);

// The share of a file received, as the update window shows it: a whole
// percentage (halves to even) followed by " %"; a file of no length is "100 %".
QString PercentText(qint64 received, qint64 length);

class UpdateDownloader : public QObject {
    Q_OBJECT

  public:
    enum class Outcome {
        Complete,
        LengthUnavailable,  // a file's length could not be learnt
        Failed,             // a file broke off, ran long or short, stalled or could not be stored
        Cancelled,
    };
    Q_ENUM(Outcome)

    UpdateDownloader(HttpService& http, std::filesystem::path stagingDir, int timeoutMs,
                     QObject* parent = nullptr);
    ~UpdateDownloader() override;

    // Empties the staging folder and starts with the first file.
    void Start(QList<PlannedDownload> downloads);
    // Stops the transfer under way; `finished` follows with Cancelled.
    void Cancel();

    // The full paths of the staged files, in download order, each once.
    const QStringList& StagedFiles() const { return staged_; }

  signals:
    // File `index` (1-based) of `count` announced `length` bytes.
    void fileStarted(int index, int count, qint64 length);
    // Bytes of the current file received so far.
    void progress(qint64 received);
    void finished(clivora::UpdateDownloader::Outcome outcome);

  private:
    void StartFile();
    void LengthKnown(qint64 length);
    void Received(const QByteArray& block);
    void TransferDone(int result);
    void Finish(Outcome outcome);

    HttpService& http_;
    std::filesystem::path stagingDir_;
    int timeoutMs_;
    QList<PlannedDownload> downloads_;
    int current_ = 0;
    std::unique_ptr<HttpTransfer> transfer_;
    std::unique_ptr<QSaveFile> file_;
    bool writeFailed_ = false;
    bool running_ = false;
    QStringList staged_;
};

}  // namespace clivora
