// A small HTTP server on 127.0.0.1 with a random port, answering each path as
// a test scripts it: a normal file, a wrong length, no length, a body longer
// than announced, or a server that stops sending.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace clivora::testing {

struct Reply {
    QByteArray body;
    int status = 200;
    // The announced length: the body's size unless set; -2 announces none.
    std::optional<qint64> announced;
    // Bytes of the body sent before the server falls silent (-1: all of it).
    qint64 stallAfter = -1;
    // Silent before the headers.
    bool stallBeforeHeaders = false;
    // The body sent chunked, beside a length header (a body that runs long).
    bool chunked = false;
    // The body sent a byte at a time, one every so many milliseconds.
    int trickleMs = 0;
    // A redirect's target (with a 3xx status).
    QByteArray location;
};

class LocalHttpServer : public QObject {
  public:
    LocalHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            }
        });
    }

    void Set(const QString& path, Reply reply) { replies_[path] = std::move(reply); }
    QUrl Url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // The request lines and headers received, one request each.
    const QList<QByteArray>& Requests() const { return requests_; }

  private:
    void Read(QTcpSocket* socket) {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = pending.left(end);
        pending.clear();
        requests_ << head;
        const QByteArray path = head.split(' ').value(1);
        Answer(socket, replies_.value(QString::fromLatin1(path), Reply{"missing", 404}));
    }

    static void Answer(QTcpSocket* socket, const Reply& reply) {
        if (reply.stallBeforeHeaders) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        if (!reply.location.isEmpty()) head += "Location: " + reply.location + "\r\n";
        const qint64 announced = reply.announced.value_or(reply.body.size());
        if (announced >= 0) head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        if (reply.chunked) head += "Transfer-Encoding: chunked\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (reply.trickleMs > 0) {
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket, timer, body = reply.body]() mutable {
                if (body.isEmpty()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.left(1));
                body.remove(0, 1);
            });
            timer->start(reply.trickleMs);
            return;
        }
        const QByteArray body =
            reply.stallAfter >= 0 ? reply.body.left(reply.stallAfter) : reply.body;
        if (reply.chunked) {
            socket->write(QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n");
        } else {
            socket->write(body);
        }
        socket->flush();
        if (reply.stallAfter < 0) socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QString, Reply> replies_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> requests_;
};

// An address on 127.0.0.1 where nothing listens.
inline QUrl UnreachableUrl(const QString& path) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

}  // namespace clivora::testing
