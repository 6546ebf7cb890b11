// Opening files, folders, web pages and mail links with the desktop's
// default handler. Tests put a recorder in its place.
#pragma once

#include <QString>
#include <QStringList>

namespace clivora {

class ShellService {
  public:
    virtual ~ShellService() = default;
    // `target` is a local path, a web address or a "mailto:" link.
    virtual void Open(const QString& target) = 0;
};

class DesktopShellService : public ShellService {
  public:
    void Open(const QString& target) override;
};

class RecordingShellService : public ShellService {
  public:
    void Open(const QString& target) override { opened << target; }
    QStringList opened;
};

}  // namespace clivora
