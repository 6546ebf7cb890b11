// One GET watched from start to end: the announced length must arrive with
// the headers, the body may not run past it, a server that sends nothing
// for the time limit ends the transfer, and so does one that has not sent
// the whole body within a time its length allows (a server trickling a byte
// now and then never falls silent for long). A redirect is followed only to
// the same scheme, host and port.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class QNetworkReply;

namespace clivora {

class HttpService;

class HttpTransfer : public QObject {
    Q_OBJECT

  public:
    enum class Result {
        Complete,     // the whole announced length arrived
        Unavailable,  // no answer, an error status, or no announced length
        Broken,       // the body broke off, ran past its length, or stalled
        Aborted,      // Abort() was called
    };
    Q_ENUM(Result)

    // The slowest transfer waited for: a file of n bytes gets the time limit
    // plus n / kMinBytesPerSecond seconds once its length is known.
    static constexpr qint64 kMinBytesPerSecond = 4096;

    // Starts the GET at once.
    HttpTransfer(HttpService& http, const QUrl& address, int timeoutMs, QObject* parent = nullptr);
    ~HttpTransfer() override;

    qint64 Length() const { return length_; }  // -1 until announced
    qint64 Received() const { return received_; }
    // Ends the transfer; `done` follows with Result::Aborted.
    void Abort();

  signals:
    void lengthKnown(qint64 length);
    void received(const QByteArray& block);
    void done(clivora::HttpTransfer::Result result);

  private:
    void HeadersArrived();
    void DataArrived();
    void Finished();
    void Redirected(const QUrl& target);
    void End(Result result);

    QPointer<QNetworkReply> reply_;
    QTimer silence_;
    QTimer deadline_;
    int timeoutMs_;
    qint64 length_ = -1;
    qint64 received_ = 0;
    bool ended_ = false;
};

// Fetches a short text, such as the manifest, waiting for it while events
// run. Nothing when it is unavailable, broken, or longer than `maxBytes`.
std::optional<QByteArray> FetchText(HttpService& http, const QUrl& address, int timeoutMs,
                                    qint64 maxBytes);

}  // namespace clivora
