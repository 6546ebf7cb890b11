#include "HttpTransfer.h"

#include <QEventLoop>
#include <QNetworkReply>

#include "HttpService.h"

namespace clivora {

HttpTransfer::HttpTransfer(HttpService& http, const QUrl& address, int timeoutMs, QObject* parent)
    : QObject(parent), reply_(http.Get(address)) {
    silence_.setSingleShot(true);
    silence_.setInterval(timeoutMs);
    connect(&silence_, &QTimer::timeout, this,
            [this] { End(length_ < 0 ? Result::Unavailable : Result::Broken); });
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpTransfer::HeadersArrived);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpTransfer::DataArrived);
    connect(reply_, &QNetworkReply::finished, this, &HttpTransfer::Finished);
    silence_.start();
}

HttpTransfer::~HttpTransfer() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void HttpTransfer::Abort() { End(Result::Aborted); }

void HttpTransfer::HeadersArrived() {
    if (ended_ || length_ >= 0) return;
    silence_.start();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 || (status >= 300 && status < 400)) return;  // a redirect follows
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (status < 200 || status >= 300 || !length.isValid() || length.toLongLong() < 0) {
        End(Result::Unavailable);
        return;
    }
    length_ = length.toLongLong();
    emit lengthKnown(length_);
}

void HttpTransfer::DataArrived() {
    if (ended_) return;
    if (length_ < 0) HeadersArrived();
    if (ended_ || length_ < 0) return;
    silence_.start();
    const QByteArray block = reply_->readAll();
    received_ += block.size();
    if (received_ > length_) {
        End(Result::Broken);
        return;
    }
    if (!block.isEmpty()) emit received(block);
}

void HttpTransfer::Finished() {
    if (ended_) return;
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
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_.clear();
    }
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
        if (length > maxBytes) transfer.Abort();
    });
    QObject::connect(&transfer, &HttpTransfer::received, &loop,
                     [&](const QByteArray& block) { text += block; });
    QObject::connect(&transfer, &HttpTransfer::done, &loop, [&](HttpTransfer::Result r) {
        result = r;
        ended = true;
        loop.quit();
    });
    if (!ended) loop.exec();
    if (result != HttpTransfer::Result::Complete) return std::nullopt;
    return text;
}

}  // namespace clivora
