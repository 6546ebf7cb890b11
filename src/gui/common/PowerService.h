// Restarting or shutting down the computer after a batch. The real service
// asks systemd, forced (inhibitors ignored) and without a question, one
// second after the request; tests put a recorder in its place.
#pragma once

#include <QString>
#include <QStringList>

namespace clivora {

class PowerService {
  public:
    virtual ~PowerService() = default;
    // Failures are not reported: the program simply keeps running.
    virtual void ShutDown(bool restart) = 0;
};

class SystemdPowerService : public PowerService {
  public:
    void ShutDown(bool restart) override;
};

class RecordingPowerService : public PowerService {
  public:
    void ShutDown(bool restart) override { requests << (restart ? "reboot" : "poweroff"); }
    QStringList requests;
};

}  // namespace clivora
