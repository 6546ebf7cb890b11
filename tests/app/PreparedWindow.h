// The main window as the start-up makes it (every library check passing), in
// a program folder of its own, with scripted messages and a recording shell.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "MainWindow.h"
#include "MessageService.h"
#include "ShellService.h"
#include "StartupChecks.h"

namespace clivora {

inline StartupChecks AllPass() {
    return {.mediaLibraries = [] { return true; },
            .soundLibrary = [] { return true; },
            .dvdPlugIn = [] { return true; }};
}

// Runs events until `busy` no longer holds, waking at each `ended` signal
// of the window; false when `ms` milliseconds pass first.
template <typename Signal>
bool EventsUntilDone(MainWindow& form, bool (MainWindow::*busy)() const, Signal ended, int ms) {
    if (!(form.*busy)()) return true;
    QEventLoop loop;
    QObject::connect(&form, ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return !(form.*busy)();
}

// Until every file of the window's adds has joined the list.
inline bool AddsEnded(MainWindow& form, int ms = 60000) {
    return EventsUntilDone(form, &MainWindow::Adding, &MainWindow::filesAdded, ms);
}

// Until the window's DVD load has ended.
inline bool DvdLoadEnded(MainWindow& form, int ms = 60000) {
    return EventsUntilDone(form, &MainWindow::LoadingDvd, &MainWindow::dvdLoadEnded, ms);
}

// Until the start of the window's run has ended (its tasks run, or nothing
// was started).
inline bool RunPrepared(MainWindow& form, int ms = 60000) {
    return EventsUntilDone(form, &MainWindow::Preparing, &MainWindow::runPrepared, ms);
}

// A program folder of its own with the real catalogue and the Old Film clip
// the editor reads when it is made.
struct ProgramFolder {
    QTemporaryDir dir;
    ProgramLocation location;
    ProgramFolder() {
        namespace fs = std::filesystem;
        const fs::path root = dir.path().toStdString();
        fs::copy_file(fs::path(CLIVORA_PROGRAM_DIR) / "format.dat", root / "format.dat");
        fs::create_directories(root / "Data");
        fs::copy_file(fs::path(CLIVORA_PROGRAM_DIR) / "Data" / "oldfilm.dat",
                      root / "Data" / "oldfilm.dat");
        location = ProgramLocation::SelfContained(root);
    }
};

struct PreparedWindow {
    QTemporaryDir dir;
    ScriptedMessageService messages;
    RecordingShellService shell;
    std::unique_ptr<MainWindow> form;

    // `catalogue` is the text of "format.dat"; empty for the shipped one.
    explicit PreparedWindow(const std::string& catalogue = {}) {
        const std::filesystem::path folder = dir.path().toStdString();
        if (catalogue.empty()) {
            std::filesystem::copy_file(std::filesystem::path(CLIVORA_PROGRAM_DIR) / "format.dat",
                                       folder / "format.dat");
        } else {
            std::ofstream(folder / "format.dat") << catalogue;
        }
        form =
            std::make_unique<MainWindow>(ProgramLocation::SelfContained(folder), messages, shell);
        EXPECT_FALSE(form->Prepare(AllPass()).has_value());
    }
    SourceItemList& list() { return form->Sources(); }
};

#ifdef CLIVORA_FIXTURES
// A clip of the media fixtures.
inline QString Clip(const char* name) {
    return QString::fromStdString((std::filesystem::path(CLIVORA_FIXTURES) / name).string());
}
#endif

}  // namespace clivora
