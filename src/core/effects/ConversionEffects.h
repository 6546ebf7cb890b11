// Effects during conversion: every frame of a task whose item has effects
// goes through an effect pipeline with that item's own stored levels. Each
// running task gets a pipeline of its own (its Old Film overlay position,
// scratch lines and random generator), made when the task starts and freed
// when it ends, so tasks with effects run at once without waiting for each
// other. Installed as the frame hooks of an encoder; the command builder
// decides per task which of the two the engine calls, if any.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "EffectLevels.h"
#include "Transcoder.h"

namespace clivora::media {
class FFEncoder;
}

namespace clivora::effects {

class ConversionEffects {
  public:
    // Pipelines open the Old Film clip at `overlayPath` when they need it.
    explicit ConversionEffects(std::string overlayPath);

    // The levels a task's frames get (the item's Effects, in their order).
    void SetTaskEffects(int task, const EffectLevels& levels);
    void ClearTasks();
    // The flip toggles for the whole batch; off unless set.
    void SetFlips(bool upsideDown, bool mirror);
    // Every task's generator starts from `seed` and never reads the clock,
    // so that a task's pictures repeat from run to run (tests, benchmarks).
    void SetRepeatableRandom(std::uint32_t seed);

    // The frame hooks of a task as it starts, holding the task's pipeline;
    // both empty for a task without levels, or whose levels are all 0 with
    // both flips off. Each hook changes a 24-bit BGR picture (rows top
    // first, `stride` bytes apart) in place.
    media::TaskHooks MakeTaskHooks(int task);

  private:
    std::mutex mutex_;  // the settings above, read when a task starts
    std::string overlayPath_;
    std::map<int, EffectLevels> tasks_;
    bool flip_ = false, mirror_ = false;
    std::optional<std::uint32_t> seed_;
};

// Makes `effects` the maker of the encoder's frame hooks.
void InstallEffects(media::FFEncoder& encoder, std::shared_ptr<ConversionEffects> effects);

}  // namespace clivora::effects
