// Effects during conversion: every frame of a task whose item has effects
// goes through the pipeline with that item's own stored levels. Installed as
// both frame hooks of an encoder; the command builder decides per task which
// of the two the engine calls, if any.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "EffectLevels.h"
#include "EffectPipeline.h"

namespace clivora::media {
class FFEncoder;
}

namespace clivora::effects {

class ConversionEffects {
  public:
    // With a pipeline of its own, which opens the Old Film clip at
    // `overlayPath` when a task first needs it.
    explicit ConversionEffects(std::string overlayPath);
    // With a pipeline the caller shares (the editor's), so that its scratch
    // lines and overlay position carry over; its own settings are left as
    // they were after every frame.
    explicit ConversionEffects(std::shared_ptr<EffectPipeline> pipeline);

    // The levels a task's frames get (the item's Effects, in their order).
    void SetTaskEffects(int task, const EffectLevels& levels);
    void ClearTasks();
    // The flip toggles for the whole batch; off unless set.
    void SetFlips(bool upsideDown, bool mirror);

    // The frame hook: changes a 24-bit BGR picture (rows top first, `stride`
    // bytes apart) in place. Frames of tasks without levels, or whose levels
    // are all 0 with both flips off, are left alone.
    void ProcessHookFrame(int task, std::uint8_t* bgr, int width, int height, int stride);

  private:
    std::mutex mutex_;  // one frame at a time, whichever encoder calls
    std::shared_ptr<EffectPipeline> pipeline_;
    std::string overlayPath_;
    bool overlayTried_ = false;
    std::map<int, EffectLevels> tasks_;
    bool flip_ = false, mirror_ = false;
    FastBMP copy_;  // for pictures whose rows are not laid out as FastBMP's
};

// Makes `effects` the encoder's video input and output hook.
void InstallEffects(media::FFEncoder& encoder, std::shared_ptr<ConversionEffects> effects);

}  // namespace clivora::effects
