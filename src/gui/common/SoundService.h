// Playing the completion sound. The real service plays a WAV file through
// SDL's audio without waiting for it; tests put a recorder in its place.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace clivora {

class SoundService {
  public:
    virtual ~SoundService() = default;
    // Starts playing `file` and returns at once. A file that cannot be
    // played gives the desktop's plain alert sound instead.
    virtual void PlayAsync(const QString& file) = 0;
};

// SDL2 audio (started at program start-up). Each sound gets its own device,
// which is closed when the next sound starts or the service ends.
class SdlSoundService : public SoundService {
  public:
    SdlSoundService() = default;
    ~SdlSoundService() override;
    SdlSoundService(const SdlSoundService&) = delete;
    SdlSoundService& operator=(const SdlSoundService&) = delete;
    void PlayAsync(const QString& file) override;
    // Samples of the last sound are still waiting to be played.
    bool Playing() const;

  private:
    void CloseDevice();
    std::uint32_t device_ = 0;
};

class RecordingSoundService : public SoundService {
  public:
    void PlayAsync(const QString& file) override { played << file; }
    QStringList played;
};

}  // namespace clivora
