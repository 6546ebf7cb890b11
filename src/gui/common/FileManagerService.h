// Showing a file in the desktop's file manager with the file selected.
#pragma once

#include <QString>
#include <QStringList>

namespace clivora {

class FileManagerService {
  public:
    virtual ~FileManagerService() = default;
    // Opens a file-manager window on the file's folder with the file
    // selected; false when no file manager took the request.
    virtual bool ShowFile(const QString& file) = 0;
};

// The freedesktop org.freedesktop.FileManager1.ShowItems call on the
// session bus.
class DBusFileManagerService : public FileManagerService {
  public:
    bool ShowFile(const QString& file) override;
};

class RecordingFileManagerService : public FileManagerService {
  public:
    bool ShowFile(const QString& file) override {
        shown << file;
        return answer;
    }
    QStringList shown;
    bool answer = true;
};

}  // namespace clivora
