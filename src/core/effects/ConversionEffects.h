// Effects during conversion: every frame of a task whose item has effects
// goes through an effect pipeline with that item's own stored levels. Each
// running task gets a pipeline of its own (its Old Film overlay position,
// scratch lines and random generator), made when the task starts and freed
// when it ends, so tasks with effects run at once without waiting for each
// other. Installed as the frame hooks of an encoder; the command builder
// decides per task which of the two the engine calls, if any. A task that
// runs in a worker process gets its effects as a description, the worker
// makes the same hooks from it.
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

// Everything the frame hooks of one task do.
struct TaskEffectSettings {
    EffectSettings settings;
    std::string overlayPath;            // the Old Film clip
    std::optional<std::uint32_t> seed;  // a repeatable random generator
    bool operator==(const TaskEffectSettings& other) const {
        return settings.Levels == other.settings.Levels && settings.Flip == other.settings.Flip &&
               settings.Mirror == other.settings.Mirror && overlayPath == other.overlayPath &&
               seed == other.seed;
    }
};

// The settings as text, and read back from it; reading throws
// std::runtime_error for a text that is no description.
std::string DescribeEffects(const TaskEffectSettings& effects);
TaskEffectSettings ReadEffectsDescription(const std::string& description);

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
    // Everything the hooks of a task do (levels, flips, the Old Film clip,
    // the random seed) as text; empty when MakeTaskHooks would make none.
    std::string DescribeTask(int task);

  private:
    std::mutex mutex_;  // the settings above, read when a task starts
    std::string overlayPath_;
    std::map<int, EffectLevels> tasks_;
    bool flip_ = false, mirror_ = false;
    std::optional<std::uint32_t> seed_;
};

// The frame hooks that a task's description (DescribeTask) asks for, each
// with its own pipeline; none for an empty text. Throws std::runtime_error
// for a text that is no description.
media::TaskHooks HooksFromDescription(int task, const std::string& description);

// Makes `effects` the maker of the encoder's frame hooks, and the describer
// of the hooks of tasks that run in worker processes.
void InstallEffects(media::FFEncoder& encoder, std::shared_ptr<ConversionEffects> effects);

}  // namespace clivora::effects
