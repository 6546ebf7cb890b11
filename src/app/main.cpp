// Clivora's entry point.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Clivora");
    QWidget mainWindow;
    mainWindow.setWindowTitle("Clivora");
    mainWindow.setFixedSize(877, 516);
    mainWindow.show();
    return app.exec();
}
