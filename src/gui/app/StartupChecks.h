// The library checks the main window runs while it is prepared. Each one
// answers whether its part of the program can work; a failure ends the start
// with "Initialization failed, please reinstall! Code=<code>".
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

namespace clivora {

inline constexpr const char* kInitFailedText =
    QT_TRANSLATE_NOOP("StartupChecks", "Initialization failed, please reinstall! Code=");
inline constexpr const char* kCodeDvdPlugIn = "001";
inline constexpr const char* kCodeMediaLibraries = "002";
inline constexpr const char* kCodeSound = "002-1";
inline constexpr const char* kCodeCatalogue = "003";

QString InitFailedMessage(const QString& code);

struct StartupChecks {
    std::function<bool()> mediaLibraries;  // Code=002
    std::function<bool()> soundLibrary;    // Code=002-1
    // Code=001. Hook for the DVD plug-in binding (Data/libdvddec.so): until it
    // is wired in, an empty function counts as a plug-in that loaded.
    std::function<bool()> dvdPlugIn;
};

// A library found at run time can be used when it has the major version the
// program was built against and is not older than that build.
bool LibraryVersionUsable(unsigned builtAgainst, unsigned running);

// The FFmpeg libraries in use match the ones built against and know the
// formats and codecs the program cannot work without.
bool MediaLibrariesUsable();

// Starts SDL's audio. A machine without a sound device still starts: SDL then
// runs on its "dummy" driver and nothing is heard.
bool StartSoundLibrary();
void StopSoundLibrary();

class DVDPlugIn;
// The program's DVD plug-in; loaded by the start-up check, then used for
// loading DVDs.
DVDPlugIn& ProgramDvdPlugIn();

// The checks of a normal start of the program in `programDir`.
StartupChecks DefaultStartupChecks(const std::filesystem::path& programDir);

}  // namespace clivora
