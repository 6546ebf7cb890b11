#include "StartupChecks.h"

#include <SDL.h>

#include <QCoreApplication>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "DVDPlugIn.h"
#include "Settings.h"

namespace clivora {

QString InitFailedMessage(const QString& code) {
    return QCoreApplication::translate("StartupChecks", kInitFailedText) + code;
}

bool LibraryVersionUsable(unsigned builtAgainst, unsigned running) {
    return AV_VERSION_MAJOR(builtAgainst) == AV_VERSION_MAJOR(running) && running >= builtAgainst;
}

bool MediaLibrariesUsable() {
    if (!LibraryVersionUsable(LIBAVFORMAT_VERSION_INT, avformat_version()) ||
        !LibraryVersionUsable(LIBAVCODEC_VERSION_INT, avcodec_version()) ||
        !LibraryVersionUsable(LIBAVUTIL_VERSION_INT, avutil_version())) {
        return false;
    }
    // The DVD streams are MPEG program streams; every profile muxes at least
    // one of these.
    return av_find_input_format("mpeg") != nullptr && av_guess_format("mp4", nullptr, nullptr) &&
           avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO) != nullptr &&
           avcodec_find_encoder(AV_CODEC_ID_MPEG4) != nullptr;
}

bool StartSoundLibrary() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
    // Termination signals stay with the program (SDL would turn them into
    // its own quit events, which nothing here reads).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopSoundLibrary() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
}

// Loads the DVD plug-in beside the program; it stays loaded for the whole run,
// so "opendvd:" addresses open in the media engine.
DVDPlugIn& ProgramDvdPlugIn() {
    static DVDPlugIn plugIn;
    return plugIn;
}

bool LoadDvdPlugIn(const std::filesystem::path& programDir) {
    DVDPlugIn& plugIn = ProgramDvdPlugIn();
    return plugIn.Loaded() || plugIn.Load(programDir);
}

StartupChecks DefaultStartupChecks(const std::filesystem::path& programDir) {
    return {.mediaLibraries = MediaLibrariesUsable,
            .soundLibrary = StartSoundLibrary,
            .dvdPlugIn = [programDir] { return LoadDvdPlugIn(programDir); }};
}

}  // namespace clivora
