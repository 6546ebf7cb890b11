// The settings of the update check: the server, how long a silent server is
// waited for, and the day counter of the automatic check.
#pragma once

#include <QDate>
#include <QString>
#include <QUrl>

#include "Settings.h"
#include "UpdateManifest.h"

namespace clivora {

namespace keys {
// The update server: scheme, host and port. Plain http only when written so.
inline constexpr StringKey kUpdateServer{"Setup", "UpdateServer", "https://update.clivora.example"};
// Seconds a server may send nothing before the transfer fails.
inline constexpr IntKey kUpdateTimeout{"Setup", "UpdateTimeout", 30};
}  // namespace keys

// The manifest's address on the configured server; empty when the setting is
// not an http or https server address. A server without a scheme is https.
QUrl ManifestAddress(const QString& server);
QUrl ManifestAddress(const SettingsStore& settings);

// The silent-server limit in milliseconds (at least one second).
int TransferTimeoutMs(const SettingsStore& settings);

// Days between automatic checks for the interval choice "Every Day",
// "Every Week", "Every Month".
int CheckIntervalDays(int intervalIndex);

// The dates in the settings are "YYYY-MM-DD".
QString DateText(const QDate& date);

// One start of the program: counts the start day when it differs from the
// stored "Date", and when the count has reached the interval sets it back to 0
// and returns true (the check is due when automatic checks are on).
bool CountStartDay(const SettingsStore& settings, const QDate& today, int intervalIndex);

// After a complete download: the day count starts again from today.
void ResetStartDays(const SettingsStore& settings, const QDate& today);

}  // namespace clivora
