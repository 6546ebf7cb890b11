// The player's sound output: one SDL playback device of 16-bit interleaved
// samples fed by a callback on SDL's audio thread.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

namespace clivora::media {

class AudioDevice {
  public:
    // Fills `length` bytes of `stream`; runs on SDL's audio thread.
    using Fill = std::function<void(std::uint8_t* stream, int length)>;

    AudioDevice() = default;
    ~AudioDevice() { Close(); }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens a device for `rate` Hz and `channels` channels, paused. SDL's
    // audio is started when nobody has started it; when no real device can
    // be opened, SDL's "dummy" driver plays in its place, in real time.
    bool Open(int rate, int channels, Fill fill, std::string& error);
    void Close();
    void Pause(bool paused);
    bool IsOpen() const { return device_ != 0; }
    int BytesPerSecond() const { return rate_ * channels_ * 2; }
    // Sound the driver holds beyond the buffer being filled, in bytes.
    int ExtraLatencyBytes() const { return extraLatencyBytes_; }

  private:
    static void Callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    Fill fill_;
    int rate_ = 0;
    int channels_ = 0;
    int extraLatencyBytes_ = 0;
};

}  // namespace clivora::media
