// Zapwell, Clivora's uninstaller. `Zapwell --yes` answers its question and
// its closing message by itself, for scripts; without a display it then runs
// on Qt's offscreen platform.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "DarkLook.h"
#include "Prompts.h"
#include "Remover.h"
#include "Translations.h"
#include "UninstallWindow.h"

namespace {

// Says Yes (or Ok) to every message and prints its text.
class AnsweringPrompts : public zapwell::Prompts {
  public:
    QMessageBox::StandardButton Show(const QString&, const QString& text, QMessageBox::Icon,
                                     QMessageBox::StandardButtons buttons) override {
        std::cout << text.toStdString() << "\n";
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
};

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The desktop menu forgets the removed entry.
void RefreshDesktopDatabase(const std::filesystem::path& dataHome) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    const QString folder = QString::fromStdString((dataHome / "applications").string());
    if (!tool.isEmpty() && QDir(folder).exists()) {
        QProcess::execute(tool, {QStringLiteral("-q"), folder});
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    bool yes = false;
    for (int i = 1; i < argc; ++i) yes = yes || std::strcmp(argv[i], "--yes") == 0;
    if (yes && !HasDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zapwell"));
    clivora::look::ApplyDarkLook();
    // Under --yes the texts go to standard output for scripts: they stay English.
    // Clivora's translation file beside the program holds Zapwell's texts too.
    if (!yes) {
        clivora::InstallTranslations(app, QCoreApplication::applicationDirPath() +
                                              QLatin1Char('/') +
                                              QString::fromLatin1(clivora::kTranslationsFolder));
    }
    zapwell::DialogPrompts dialogs;
    AnsweringPrompts answers;
    zapwell::Prompts& prompts = yes ? static_cast<zapwell::Prompts&>(answers) : dialogs;
    const std::filesystem::path executable = QCoreApplication::applicationFilePath().toStdString();
    zapwell::UninstallWindow window(executable, prompts);
    // Under --yes only an error stops it.
    if (window.Aborted()) return yes ? 1 : 0;
    window.show();
    const int status = QApplication::exec();
    RefreshDesktopDatabase(zapwell::Places::FromEnvironment(executable.parent_path()).dataHome);
    // A removal the user stopped leaves part of the installation.
    return window.Stopped() ? 1 : status;
}
