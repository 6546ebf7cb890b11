// The last step of a downloaded update: the list for "Upgrade", the day count
// of the automatic check, and "Upgrade" started.
#pragma once

#include <QDate>
#include <QStringList>

#include "Settings.h"

namespace clivora {

// Starts "Upgrade" from the program folder. Tests put a recorder in its place.
class UpgradeLauncher {
  public:
    virtual ~UpgradeLauncher() = default;
    virtual bool Start(const ProgramLocation& location) = 0;
};

// The real "Upgrade", told which process to wait for (this one).
class ProcessUpgradeLauncher : public UpgradeLauncher {
  public:
    bool Start(const ProgramLocation& location) override;
};

// Writes "Update.dat" (the executable's file name, then the full path of each
// staged file), starts the day count again from today and starts "Upgrade".
// False when the list cannot be written or "Upgrade" does not start; then
// neither the list nor the staged files remain.
bool CompleteUpdate(const SettingsStore& settings, const QStringList& stagedFiles,
                    const QString& executableName, const QDate& today, UpgradeLauncher& upgrade);

}  // namespace clivora
