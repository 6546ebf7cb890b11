// Zapwell, Clivora's uninstaller.
#include <QApplication>

#include "Prompts.h"
#include "UninstallWindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zapwell"));
    zapwell::DialogPrompts prompts;
    zapwell::MainWindow Form1(QCoreApplication::applicationFilePath().toStdString(), prompts);
    if (Form1.Aborted()) return 0;
    Form1.show();
    return QApplication::exec();
}
