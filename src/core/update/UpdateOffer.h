// The update check without its window: fetch the manifest from the configured
// server and say what it offers.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include "Settings.h"
#include "UpdateManifest.h"

namespace clivora {

class HttpService;

// Manifests are a few lines; anything longer is not read.
inline constexpr qint64 kManifestMaxBytes = 64 * 1024;

struct UpdateOffer {
    enum class Kind {
        Unavailable,  // no manifest (no server, no answer, no length, too long)
        NotNewer,
        NoDownload,
        Unreadable,  // the manifest offers something that cannot be used
        Link,
        Files,
    };
    Kind kind = Kind::Unavailable;
    QString message;
    QUrl link;
    QList<ManifestFile> files;
    QUrl manifestAddress;
};

// What a fetched manifest offers. A link is only followed when it is a web
// page (http or https).
UpdateOffer ReadOffer(const QByteArray& manifest, const QUrl& manifestAddress,
                      const QString& localVersion);

// Fetches the manifest while events run and reads it.
UpdateOffer CheckForUpdate(HttpService& http, const SettingsStore& settings,
                           const QString& localVersion);

}  // namespace clivora
