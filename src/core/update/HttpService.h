// HTTP GET for the update check, behind a service that tests can replace.
#pragma once

#include <QNetworkAccessManager>
#include <QUrl>

class QNetworkReply;

namespace clivora {

class HttpService {
  public:
    virtual ~HttpService() = default;
    // Starts a GET of `address`. The caller owns the reply (deleteLater).
    virtual QNetworkReply* Get(const QUrl& address) = 0;
};

// HTTP/1.1 over Qt's sockets (see StreamedHttpReply.h) with the desktop's
// proxy settings (or none, for a server on this machine), the executable's
// name as the agent, and no content encoding so that the announced length
// is the length of the file.
class QtHttpService : public HttpService {
  public:
    enum class Proxy { System, None };
    explicit QtHttpService(Proxy proxy = Proxy::System);
    QNetworkReply* Get(const QUrl& address) override;

  private:
    Proxy proxy_;
};

// Reaches no server: every request fails at once. For runs of the whole
// program in tests and benchmarks, which must not go out to the network.
class OfflineHttpService : public HttpService {
  public:
    OfflineHttpService();
    QNetworkReply* Get(const QUrl& address) override;

  private:
    QNetworkAccessManager manager_;
};

}  // namespace clivora
