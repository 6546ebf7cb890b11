#include "HttpService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace clivora {

namespace {

class SystemProxyFactory : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

}  // namespace

QtHttpService::QtHttpService(Proxy proxy) {
    if (proxy == Proxy::System) {
        manager_.setProxyFactory(new SystemProxyFactory);  // the manager owns it
    } else {
        manager_.setProxy(QNetworkProxy::NoProxy);
    }
}

QNetworkReply* QtHttpService::Get(const QUrl& address) {
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    request.setRawHeader("Accept-Encoding", "identity");
    // Every redirect is shown to the transfer, which allows only those to
    // the same server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    return manager_.get(request);
}

OfflineHttpService::OfflineHttpService() { manager_.setProxy(QNetworkProxy::NoProxy); }

QNetworkReply* OfflineHttpService::Get(const QUrl&) {
    // A scheme no backend serves: the reply fails without touching the network.
    return manager_.get(QNetworkRequest(QUrl(QStringLiteral("offline:nothing"))));
}

}  // namespace clivora
