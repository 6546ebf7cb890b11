// Opening files, folders, web pages and mail links with the desktop's
// default handler. Tests put a recorder in its place.
#pragma once

#include <QString>
#include <QStringList>

namespace clivora {

class ShellService {
  public:
    virtual ~ShellService() = default;
    // `target` is a local path, a web address or a "mailto:" link. Returns
    // whether a program took it.
    virtual bool Open(const QString& target) = 0;
};

// The desktop's handler, and xdg-open when the desktop has none.
class DesktopShellService : public ShellService {
  public:
    bool Open(const QString& target) override;
};

class RecordingShellService : public ShellService {
  public:
    bool Open(const QString& target) override {
        opened << target;
        return answers;
    }
    QStringList opened;
    bool answers = true;  // false: as if no program took it
};

}  // namespace clivora
