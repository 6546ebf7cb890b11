/*
 * Fetches the manifest and turns it into an offer that a caller can act on. CheckForUpdate() gets
 * the text and passes it to ReadOffer(), which needs no network and tests a link before offering
 * it. Without an address or a text the result is a default offer, whose kind is Unavailable.
 */
#include "UpdateOffer.h"

#include "HttpTransfer.h"
#include "UpdateSettings.h"

namespace clivora {

namespace {

bool IsWebPage(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

UpdateOffer ReadOffer(const QByteArray& manifest, const QUrl& manifestAddress,
                      const QString& localVersion) {
    const UpdateManifest parsed = ParseManifest(QString::fromUtf8(manifest), localVersion);
    UpdateOffer offer;
    offer.manifestAddress = manifestAddress;
    offer.message = parsed.message;
    switch (parsed.kind) {
        case UpdateManifest::Kind::NotNewer:
            offer.kind = UpdateOffer::Kind::NotNewer;
            break;
        case UpdateManifest::Kind::NoDownload:
            offer.kind = UpdateOffer::Kind::NoDownload;
            break;
        case UpdateManifest::Kind::Link:
            // A carriage return left at the end of the link would make the strict parse fail, so
            // it is trimmed first.
            offer.link = QUrl(parsed.link.trimmed(), QUrl::StrictMode);
            // A refused link still stands in offer.link, so callers have to go by the kind.
            offer.kind =
                IsWebPage(offer.link) ? UpdateOffer::Kind::Link : UpdateOffer::Kind::Unreadable;
            break;
        case UpdateManifest::Kind::Files:
            offer.kind = UpdateOffer::Kind::Files;
            // Passed on unchecked; PlanDownloads() judges the addresses against manifestAddress.
            offer.files = parsed.files;
            break;
    }
    return offer;
}

UpdateOffer CheckForUpdate(HttpService& http, const SettingsStore& settings,
                           const QString& localVersion) {
    const QUrl address = ManifestAddress(settings);
    if (address.isEmpty()) return {};
    const auto text = FetchText(http, address, TransferTimeoutMs(settings), kManifestMaxBytes);
    if (!text) return {};
    return ReadOffer(*text, address, localVersion);
}

}  // namespace clivora
