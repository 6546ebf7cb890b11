/*
 * Speaks HTTP/1.1 over a plain or TLS socket and presents the exchange as a QNetworkReply.
 * Connect() opens the socket, SendRequest() writes the GET, and Read() collects the head for
 * ParseHead(), then buffers the body that readData() hands out. A redirect halts this until
 * redirectAllowed arrives and Connect() starts over with the new address. Errors, a closed
 * connection and the close timer lead to Finish(), which emits `finished` once; body bytes not yet
 * read remain readable afterwards.
 */
#include "StreamedHttpReply.h"

#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QSslSocket>
#include <algorithm>
#include <cstring>

namespace clivora {

namespace {

// Bounds the memory spent on an answer whose headers do not end.
constexpr int kMaxHeadBytes = 64 * 1024;
constexpr int kMaxRedirects = 10;
// How long a server may keep the connection open after the whole announced body before the reply
// finishes without waiting for the close.
constexpr int kCloseWaitMs = 1000;

// The desktop's proxy for `address`, when a plain connection can go through it.
QNetworkProxy SystemProxyFor(const QUrl& address) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(address));
    for (const QNetworkProxy& proxy : proxies) {
        // The list is in order of preference, so the first usable type wins. Caching proxies are
        // passed over because they cannot carry a raw socket connection.
        if (proxy.type() == QNetworkProxy::HttpProxy ||
            proxy.type() == QNetworkProxy::Socks5Proxy || proxy.type() == QNetworkProxy::NoProxy) {
            return proxy;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

int DefaultPort(const QUrl& address) {
    return address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

QNetworkReply::NetworkError ReplyError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
            return QNetworkReply::SslHandshakeFailedError;
        case QAbstractSocket::ProxyConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionClosedError:
        case QAbstractSocket::ProxyNotFoundError:
        case QAbstractSocket::ProxyProtocolError:
            return QNetworkReply::ProxyConnectionRefusedError;
        // Other socket errors share one code; SocketError() passes the socket's own text along,
        // which keeps the detail.
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

}  // namespace

StreamedHttpReply::StreamedHttpReply(const QUrl& address, QByteArray agent,
                                     std::optional<QNetworkProxy> proxy, QObject* parent)
    : QNetworkReply(parent), agent_(std::move(agent)), proxy_(std::move(proxy)) {
    setOperation(QNetworkAccessManager::GetOperation);
    setRequest(QNetworkRequest(address));
    setUrl(address);
    // QIODevice hands out data only while it is open for reading.
    open(QIODevice::ReadOnly);
    closeWait_.setSingleShot(true);
    closeWait_.setInterval(kCloseWaitMs);
    connect(&closeWait_, &QTimer::timeout, this, &StreamedHttpReply::Finish);
    connect(this, &QNetworkReply::redirectAllowed, this, &StreamedHttpReply::FollowRedirect);
    // Nothing is told before the caller has had a chance to connect.
    QTimer::singleShot(0, this, [this, address] { Connect(address); });
}

StreamedHttpReply::~StreamedHttpReply() { DropSocket(); }

void StreamedHttpReply::Connect(const QUrl& address) {
    if (done_) return;
    DropSocket();
    // Each hop starts with fresh head state. redirects_ is left alone so that the limit counts the
    // whole chain.
    head_.clear();
    headDone_ = false;
    redirecting_ = false;
    announced_ = -1;
    bodyReceived_ = 0;
    const QString scheme = address.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        address.host().isEmpty()) {
        Fail(ProtocolUnknownError, QStringLiteral("Not an http or https address"));
        return;
    }
    const bool tls = scheme == QLatin1String("https");
    if (tls && !QSslSocket::supportsSsl()) {
        Fail(SslHandshakeFailedError, QStringLiteral("No TLS support"));
        return;
    }
    QTcpSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    socket_ = socket;
    // The proxy must be set before connecting. The system's choice can depend on the address, so
    // it is looked up again for each hop.
    socket->setProxy(proxy_ ? *proxy_ : SystemProxyFor(address));
    connect(socket, &QTcpSocket::readyRead, this, &StreamedHttpReply::Read);
    connect(socket, &QTcpSocket::disconnected, this, &StreamedHttpReply::Closed);
    connect(socket, &QTcpSocket::errorOccurred, this, &StreamedHttpReply::SocketError);
    const quint16 port = static_cast<quint16>(address.port(DefaultPort(address)));
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        // For TLS the request waits for `encrypted` rather than `connected`, so it is written once
        // the handshake has succeeded.
        connect(ssl, &QSslSocket::encrypted, this, &StreamedHttpReply::SendRequest);
        ssl->connectToHostEncrypted(address.host(), port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &StreamedHttpReply::SendRequest);
        socket->connectToHost(address.host(), port);
    }
}

void StreamedHttpReply::SendRequest() {
    // FollowRedirect() updates url() before it connects, so this is the address of the current
    // hop.
    const QUrl address = url();
    QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (address.hasQuery()) target += "?" + address.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 host needs brackets to keep its colons apart from the one before the port.
    if (host.contains(':')) host = "[" + host + "]";
    if (address.port() != -1) host += ":" + QByteArray::number(address.port());
    // "Connection: close" asks the server to hang up after the answer, and Closed() takes that as
    // the end of the body.
    socket_->write("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + agent_ +
                   "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

void StreamedHttpReply::Read() {
    if (done_ || !socket_) return;
    QByteArray data = socket_->readAll();
    if (redirecting_) return;  // the body of a redirect is not wanted
    if (!headDone_) {
        head_ += data;
        // The search runs over all head bytes so far, so a blank line split between two reads is
        // still found.
        const qsizetype end = head_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (head_.size() > kMaxHeadBytes) {
                Fail(ProtocolFailure, QStringLiteral("Headers too long"));
            }
            return;
        }
        // Bytes after the four of the blank line already belong to the body and go on below as its
        // first block.
        data = head_.mid(end + 4);
        head_.truncate(end);
        headDone_ = true;
        if (!ParseHead()) return;
    }
    if (data.isEmpty()) return;
    body_ += data;
    bodyReceived_ += data.size();
    emit readyRead();
    // A slot may have aborted the reply during the signal.
    if (done_) return;
    emit downloadProgress(bodyReceived_, announced_);
    // Finishing waits for the close or the timer instead of happening at once. Bytes that arrive
    // meanwhile are still passed on, which lets HttpTransfer notice a body that runs past its
    // length. Later reads do not restart the timer.
    if (announced_ >= 0 && bodyReceived_ >= announced_ && !closeWait_.isActive()) {
        closeWait_.start();
    }
}

bool StreamedHttpReply::ParseHead() {
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = head_.split('\n');
    // value() gives an empty entry where one is missing, so a short status line fails the check
    // below instead of being read past its end.
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int code = status.value(1).toInt(&ok);
    if (!status.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
        Fail(ProtocolFailure, QStringLiteral("Not an HTTP answer"));
        return false;
    }
    QByteArray location;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool valid = false;
            const qint64 length = value.toLongLong(&valid);
            // A repeated length passes only when it agrees with the first: 100 twice is accepted,
            // 100 and then 200 is not, since the end of the body would be unclear.
            if (!valid || length < 0 || (announced_ >= 0 && announced_ != length)) {
                Fail(ProtocolFailure, QStringLiteral("Unreadable length"));
                return false;
            }
            announced_ = length;
        } else if (name == "location") {
            location = value;
        }
        setRawHeader(line.left(colon).trimmed(), value);
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
    // Rejoins a phrase of several words: "HTTP/1.1 404 Not Found" gives "Not Found".
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 lines.value(0).trimmed().split(' ').mid(2).join(' '));
    if (announced_ >= 0) setHeader(QNetworkRequest::ContentLengthHeader, announced_);
    // A 3xx answer without a location is reported like an ordinary one.
    if (code >= 300 && code < 400 && !location.isEmpty()) {
        // Counted before it is offered: the redirect that brings the count to 11 fails.
        if (++redirects_ > kMaxRedirects) {
            Fail(TooManyRedirectsError, QStringLiteral("Too many redirects"));
            return false;
        }
        // The flag and the target must be set before the signal, because a slot may allow the
        // redirect at once and so run Connect() from inside it. Returning false then stops Read()
        // from handling the old answer any further.
        redirecting_ = true;
        // The location may be relative, so it is resolved against the current address.
        redirectTarget_ = url().resolved(QUrl::fromEncoded(location));
        emit redirected(redirectTarget_);
        return false;
    }
    emit metaDataChanged();
    // A slot may end the reply on seeing the headers, as HttpTransfer does for an error status;
    // Read() must then deliver no body.
    return !done_;
}

void StreamedHttpReply::FollowRedirect() {
    // Permission counts only while a redirect is waiting, so a second signal does nothing.
    if (done_ || !redirecting_) return;
    // Must come before Connect(), since SendRequest() builds the request from url().
    setUrl(redirectTarget_);
    setRequest(QNetworkRequest(redirectTarget_));
    Connect(redirectTarget_);
}

void StreamedHttpReply::SocketError(QAbstractSocket::SocketError error) {
    // The end of the answer comes as `disconnected`.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    Fail(ReplyError(error), socket_ ? socket_->errorString() : QString());
}

void StreamedHttpReply::Closed() {
    if (done_) return;
    // Bytes can still be waiting in the socket when it closes, and they may complete the head or
    // the body.
    Read();
    if (done_ || redirecting_) return;  // a redirect waits to be allowed or refused
    if (!headDone_) {
        Fail(RemoteHostClosedError, QStringLiteral("Closed before an answer"));
        return;
    }
    // The body's size is not compared with the announced length here; HttpTransfer does that.
    Finish();
}

void StreamedHttpReply::Fail(NetworkError code, const QString& text) {
    if (done_) return;
    // The error is stored before the signal so that slots can already read it.
    setError(code, text);
    emit errorOccurred(code);
    Finish();
}

void StreamedHttpReply::Finish() {
    if (done_) return;
    done_ = true;
    closeWait_.stop();
    DropSocket();
    // Set before the signal so that isFinished() is true for its slots.
    setFinished(true);
    emit finished();
}

void StreamedHttpReply::abort() {
    if (done_) return;
    Fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void StreamedHttpReply::DropSocket() {
    if (!socket_) return;
    QTcpSocket* socket = socket_;
    socket_.clear();
    // abort() can emit `disconnected`, which would lead back into Closed(), so the connections go
    // first. The socket is deleted later because this may run inside one of its own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

qint64 StreamedHttpReply::bytesAvailable() const {
    // The base class adds the bytes QIODevice has already moved into its own buffer.
    return body_.size() + QNetworkReply::bytesAvailable();
}

qint64 StreamedHttpReply::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, body_.size());
    if (n > 0) {
        std::memcpy(data, body_.constData(), static_cast<std::size_t>(n));
        body_.remove(0, n);
    }
    // 0 means nothing yet, while -1 tells the reader that the reply has finished and no more will
    // come.
    return n == 0 && done_ ? -1 : n;
}

}  // namespace clivora
