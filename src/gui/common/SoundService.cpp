/*
 * Plays one WAV file at a time by queueing all its samples on a newly opened SDL device; a new
 * sound cuts off the previous one.
 */
#include "SoundService.h"

#include <SDL.h>

#include <QApplication>

namespace clivora {

SdlSoundService::~SdlSoundService() { CloseDevice(); }

void SdlSoundService::CloseDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlSoundService::PlayAsync(const QString& file) {
    CloseDevice();
    SDL_AudioSpec format{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 ||
        SDL_LoadWAV(file.toUtf8().constData(), &format, &samples, &length) == nullptr) {
        QApplication::beep();
        return;
    }
    device_ = SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
    if (device_ != 0) {
        // The queued samples play on SDL's own audio thread.
        SDL_QueueAudio(device_, samples, length);
        // SDL opens devices paused, so playback begins only here.
        SDL_PauseAudioDevice(device_, 0);
    }
    // SDL_QueueAudio has copied the samples, so they can be freed while the sound still plays.
    SDL_FreeWAV(samples);
}

bool SdlSoundService::Playing() const {
    return device_ != 0 && SDL_GetQueuedAudioSize(device_) > 0;
}

}  // namespace clivora
