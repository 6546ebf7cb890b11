#include "PlayerAudio.h"

#include <cstring>
#include <mutex>

namespace clivora::media {
namespace {

std::mutex sdlMutex;

bool StartSdlAudio(const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    // Termination signals stay with the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Moves SDL's audio to the dummy driver: nothing can be heard without a
// device, but the sound still runs at its own pace and keeps the clock.
bool SwitchToDummyDriver() {
    while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return StartSdlAudio("dummy");
}

bool OnDummyDriver() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "dummy") == 0;
}

}  // namespace

bool AudioDevice::Open(int rate, int channels, Fill fill, std::string& error) {
    Close();
    std::lock_guard lock(sdlMutex);
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && !StartSdlAudio(nullptr) && !StartSdlAudio("dummy")) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return false;
    }
    fill_ = std::move(fill);
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    // About 20 ms a buffer keeps the sound clock fine-grained.
    wanted.samples = rate > 24000 ? 1024 : 512;
    wanted.callback = &AudioDevice::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0 && !OnDummyDriver() && SwitchToDummyDriver()) {
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    }
    if (device_ == 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        fill_ = nullptr;
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    // A real device plays one more buffer than the one being filled.
    extraLatencyBytes_ = OnDummyDriver() ? 0 : static_cast<int>(obtained.size);
    return true;
}

void AudioDevice::Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    fill_ = nullptr;
}

void AudioDevice::Pause(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Callback(void* self, Uint8* stream, int length) {
    auto* device = static_cast<AudioDevice*>(self);
    if (device->fill_) {
        device->fill_(stream, length);
    } else {
        std::memset(stream, 0, static_cast<std::size_t>(length));
    }
}

}  // namespace clivora::media
