/*
 * Turns the stored update settings into values ready for use: a manifest address, a timeout and an
 * interval in days. It also keeps a count of the days on which the program was started, from which
 * CountStartDay tells whether a check is due. The count and the date of the last counted start
 * live in the settings, and ResetStartDays writes both.
 */
#include "UpdateSettings.h"

#include <algorithm>

namespace clivora {

QUrl ManifestAddress(const QString& server) {
    QString base = server.trimmed();
    if (!base.contains(QLatin1String("://"))) base.prepend(QLatin1String("https://"));
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // StrictMode makes a malformed address invalid instead of repairing it, so a typing slip gives
    // the empty result below.
    QUrl url(base + QLatin1String(kManifestPath), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        return {};
    }
    return url;
}

QUrl ManifestAddress(const SettingsStore& settings) {
    return ManifestAddress(QString::fromStdString(settings.Read(keys::kUpdateServer)));
}

int TransferTimeoutMs(const SettingsStore& settings) {
    return std::max(1, settings.Read(keys::kUpdateTimeout)) * 1000;
}

int CheckIntervalDays(int intervalIndex) {
    switch (intervalIndex) {
        case 0:
            return 1;
        case 2:
            return 30;
        default:
            return 7;
    }
}

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

bool CountStartDay(const SettingsStore& settings, const QDate& today, int intervalIndex) {
    const SettingsView stored = settings.Open();
    const std::string todayText = DateText(today).toStdString();
    int count = stored.Read(keys::kStartDayCount);
    // Only a different date counts: from 0, with the weekly interval, starts on seven different
    // days bring the count to 7, which stores 0 and returns true.
    if (stored.Read(keys::kLastStartDate) != todayText) {
        ++count;
        settings.Write(keys::kStartDayCount, count);
        settings.Write(keys::kLastStartDate, todayText);
    }
    if (count < CheckIntervalDays(intervalIndex)) return false;
    settings.Write(keys::kStartDayCount, 0);
    return true;
}

void ResetStartDays(const SettingsStore& settings, const QDate& today) {
    settings.Write(keys::kStartDayCount, 0);
    settings.Write(keys::kLastStartDate, DateText(today).toStdString());
}

}  // namespace clivora
