/*
 * Watches one GET and reduces it to a single result. Signals of the reply lead from the headers,
 * which must announce a length, to the body blocks, which are counted against it. One timer
 * restarts with arriving headers and data, and another is set once from the length. Failure,
 * completion and Abort() meet in End(), which acts only once, and FetchText waits for that in a
 * local event loop.
 */
#include "HttpTransfer.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <algorithm>
#include <limits>

#include "HttpService.h"

namespace clivora {

HttpTransfer::HttpTransfer(HttpService& http, const QUrl& address, int timeoutMs, QObject* parent)
    : QObject(parent), reply_(http.Get(address)), timeoutMs_(timeoutMs) {
    silence_.setSingleShot(true);
    silence_.setInterval(timeoutMs);
    // Silence before the length is known means there was no usable answer; after that it means the
    // body stalled.
    connect(&silence_, &QTimer::timeout, this,
            [this] { End(length_ < 0 ? Result::Unavailable : Result::Broken); });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { End(Result::Broken); });
    connect(reply_, &QNetworkReply::redirected, this, &HttpTransfer::Redirected);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpTransfer::HeadersArrived);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpTransfer::DataArrived);
    connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::Finished);
    silence_.start();
}

HttpTransfer::~HttpTransfer() {
    if (reply_) {
        // Disconnecting first keeps the signals of abort() away from an object that is being
        // destroyed, so no `done` is emitted here.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void HttpTransfer::Abort() { End(Result::Aborted); }

void HttpTransfer::HeadersArrived() {
    // The first accepted length stands, and a later header signal cannot restart the timers.
    if (ended_ || length_ >= 0) return;
    silence_.start();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // toInt() gives 0 when no status has been set, which leaves the decision to a later signal or
    // the silence timer.
    if (status == 0 || (status >= 300 && status < 400)) return;  // a redirect follows
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (status < 200 || status >= 300 || !length.isValid() || length.toLongLong() < 0) {
        End(Result::Unavailable);
        return;
    }
    length_ = length.toLongLong();
    // With a limit of 10000 ms and 4096000 bytes this allows 10000 + 1000000 = 1010000 ms.
    // Multiplying before dividing keeps the fractions of a second.
    const qint64 allowedMs = timeoutMs_ + length_ * 1000 / kMinBytesPerSecond;
    deadline_.start(static_cast<int>(std::min<qint64>(allowedMs, std::numeric_limits<int>::max())));
    emit lengthKnown(length_);
}

// Another host could be anyone's; the request was made to ours.
void HttpTransfer::Redirected(const QUrl& target) {
    if (ended_) return;
    const QUrl from = reply_->url();
    // A port that is not written reads as -1, so an address that spells out its default port does
    // not match one that omits it.
    const bool sameServer = target.host().compare(from.host(), Qt::CaseInsensitive) == 0 &&
                            target.port(-1) == from.port(-1) &&
                            target.scheme().compare(from.scheme(), Qt::CaseInsensitive) == 0;
    if (!sameServer) {
        End(Result::Unavailable);
        return;
    }
    // StreamedHttpReply connects to the target only after this signal.
    emit reply_->redirectAllowed();
}

void HttpTransfer::DataArrived() {
    if (ended_) return;
    // Data can be seen before the header signal, so the length is settled first. If it is still
    // unknown, the bytes stay in the reply.
    if (length_ < 0) HeadersArrived();
    if (ended_ || length_ < 0) return;
    silence_.start();
    const QByteArray block = reply_->readAll();
    received_ += block.size();
    // Checked before the block is passed on, so receivers get no more than the announced length.
    if (received_ > length_) {
        End(Result::Broken);
        return;
    }
    if (!block.isEmpty()) emit received(block);
}

void HttpTransfer::Finished() {
    if (ended_) return;
    // Takes what is still buffered in the reply before the count is compared.
    DataArrived();
    if (ended_) return;
    if (length_ < 0) {
        End(Result::Unavailable);
    } else if (reply_->error() != QNetworkReply::NoError || received_ != length_) {
        End(Result::Broken);
    } else {
        End(Result::Complete);
    }
}

void HttpTransfer::End(Result result) {
    if (ended_) return;
    ended_ = true;
    silence_.stop();
    deadline_.stop();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_.clear();
    }
    // Emitted last, with the timers stopped and the reply released, so that slots see the final
    // state.
    emit done(result);
}

std::optional<QByteArray> FetchText(HttpService& http, const QUrl& address, int timeoutMs,
                                    qint64 maxBytes) {
    QEventLoop loop;
    HttpTransfer transfer(http, address, timeoutMs);
    QByteArray text;
    HttpTransfer::Result result = HttpTransfer::Result::Aborted;
    bool ended = false;
    QObject::connect(&transfer, &HttpTransfer::lengthKnown, &loop, [&](qint64 length) {
        // Checking the announced length is enough to bound the text, since DataArrived passes on
        // nothing beyond it.
        if (length > maxBytes) transfer.Abort();
    });
    QObject::connect(&transfer, &HttpTransfer::received, &loop,
                     [&](const QByteArray& block) { text += block; });
    QObject::connect(&transfer, &HttpTransfer::done, &loop, [&](HttpTransfer::Result r) {
        result = r;
        ended = true;
        loop.quit();
    });
    // quit() has no effect on a loop that is not running yet, so a transfer that has already ended
    // must not enter it.
    if (!ended) loop.exec();
    if (result != HttpTransfer::Result::Complete) return std::nullopt;
    return text;
}

}  // namespace clivora
