// A GET over HTTP/1.1 that hands on every byte the server sends until it
// closes the connection. Qt's own HTTP reader stops at the announced length
// and quietly drops whatever follows, so a body longer than announced would
// pass as complete; here the extra bytes arrive like the rest and the
// transfer that watches the length refuses them. The request asks the
// server to close the connection after its answer (a server that keeps it
// open is waited for a moment once the announced length is in). A redirect
// is offered through redirected() and followed only on redirectAllowed().
#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace clivora {

class StreamedHttpReply : public QNetworkReply {
    Q_OBJECT

  public:
    // `proxy`: the proxy to go through; nothing for the desktop's setting.
    StreamedHttpReply(const QUrl& address, QByteArray agent, std::optional<QNetworkProxy> proxy,
                      QObject* parent = nullptr);
    ~StreamedHttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;

  private:
    void Connect(const QUrl& address);
    void SendRequest();
    void Read();
    // Reads the status line and headers; false when no body follows (a
    // redirect, or a failure).
    bool ParseHead();
    void SocketError(QAbstractSocket::SocketError error);
    void Closed();
    void FollowRedirect();
    void Fail(NetworkError code, const QString& text);
    void Finish();
    void DropSocket();

    QByteArray agent_;
    std::optional<QNetworkProxy> proxy_;
    QPointer<QTcpSocket> socket_;
    QByteArray head_;
    bool headDone_ = false;
    bool redirecting_ = false;
    QUrl redirectTarget_;
    int redirects_ = 0;
    QByteArray body_;  // received, not read yet
    qint64 announced_ = -1;
    qint64 bodyReceived_ = 0;
    bool done_ = false;
    // Once the announced length is in: how long a server that does not close
    // the connection is given to send more.
    QTimer closeWait_;
};

}  // namespace clivora
