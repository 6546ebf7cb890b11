/*
 * Supplies the replies behind HttpService. The networked service gives each GET a
 * StreamedHttpReply of its own, while the offline one has its manager fail a request for a scheme
 * without a backend.
 */
#include "HttpService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <optional>

#include "StreamedHttpReply.h"

namespace clivora {

QtHttpService::QtHttpService(Proxy proxy) : proxy_(proxy) {}

QNetworkReply* QtHttpService::Get(const QUrl& address) {
    // Left empty, it makes StreamedHttpReply look up the desktop's proxy for each address it
    // connects to.
    std::optional<QNetworkProxy> proxy;
    if (proxy_ == Proxy::None) proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    return new StreamedHttpReply(
        address, QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8(), proxy);
}

OfflineHttpService::OfflineHttpService() { manager_.setProxy(QNetworkProxy::NoProxy); }

QNetworkReply* OfflineHttpService::Get(const QUrl&) {
    // A scheme no backend serves: the reply fails without touching the network.
    return manager_.get(QNetworkRequest(QUrl(QStringLiteral("offline:nothing"))));
}

}  // namespace clivora
