// Zapwell, Clivora's uninstaller.
#include <QApplication>

#include "Prompts.h"
#include "UninstallWindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zapwell"));
    zapwell::DialogPrompts prompts;
    zapwell::UninstallWindow window(QCoreApplication::applicationFilePath().toStdString(), prompts);
    if (window.Aborted()) return 0;
    window.show();
    return QApplication::exec();
}
