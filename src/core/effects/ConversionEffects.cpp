/*
 * Turns the effect levels stored per task into the frame hooks an encoder calls, always by way of
 * a text description. DescribeTask reads the settings under the lock and writes them out;
 * HooksFromDescription parses that text and builds one TaskEffects, whose pipeline both returned
 * hooks feed. A worker process given the same text therefore works with the same settings.
 * Changing levels, flips or seed later leaves hooks already made as they were.
 */
#include "ConversionEffects.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "EffectPipeline.h"
#include "Encoder.h"
#include "TaskMessage.h"

namespace clivora::effects {
namespace {

// The effect state of one running task.
class TaskEffects {
  public:
    TaskEffects(const EffectSettings& settings, const std::string& overlayPath,
                std::optional<std::uint32_t> seed)
        : overlayPath_(overlayPath) {
        pipeline_.Settings = settings;
        if (seed) pipeline_.Random() = RandomSource::Repeatable(*seed);
    }

    void Process(std::uint8_t* bgr, int width, int height, int stride) {
        if (bgr == nullptr || width <= 0 || height <= 0) return;
        const int oldFilm = pipeline_.Settings.Level(kOldFilm);
        if (oldFilm != 0) {
            // RebuildScratchLines records the level it built for, so the lines keep their state
            // from frame to frame instead of starting anew. Level 12 gives 12 / 5 + 1 = 3 lines.
            if (oldFilm != pipeline_.ScratchLevel()) {
                pipeline_.RebuildScratchLines(oldFilm, width);
            }
            if (!overlayTried_) {
                // Set before the attempt, so a clip that fails to open is not tried again on every
                // frame.
                overlayTried_ = true;
                pipeline_.OpenOverlay(overlayPath_);  // without it, Old Film has no texture
            }
        }
        try {
            // Nothing is copied back in this branch: the wrapper has to refer to the caller's own
            // pixels.
            if (stride == FastRowStride(width)) {
                FastBMP frame = FastBMP::Wrap(bgr, width, height);
                pipeline_.ProcessFrame(frame, true);
            } else {
                copy_ = FastBMP::CreateFromPixels(bgr, width, height, stride);
                pipeline_.ProcessFrame(copy_, true);
                for (int y = 0; y < height; ++y) {
                    // Only the picture bytes of a row go back, 15 for a width of 5, so the
                    // caller's padding stays untouched. The row offset is computed as ptrdiff_t to
                    // keep large pictures from overflowing an int.
                    std::memcpy(bgr + static_cast<std::ptrdiff_t>(y) * stride, copy_.Pixel(0, y),
                                static_cast<std::size_t>(3 * width));
                }
            }
        } catch (const std::bad_alloc&) {
            // Out of memory for a working buffer: the frame goes on as it is.
        }
    }

  private:
    EffectPipeline pipeline_;
    std::string overlayPath_;
    bool overlayTried_ = false;
    FastBMP copy_;  // for pictures whose rows are not laid out as FastBMP's
};

}  // namespace

ConversionEffects::ConversionEffects(std::string overlayPath)
    : overlayPath_(std::move(overlayPath)) {}

void ConversionEffects::SetTaskEffects(int task, const EffectLevels& levels) {
    std::lock_guard lock(mutex_);
    tasks_[task] = levels;
}

void ConversionEffects::ClearTasks() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

void ConversionEffects::SetFlips(bool upsideDown, bool mirror) {
    std::lock_guard lock(mutex_);
    flip_ = upsideDown;
    mirror_ = mirror;
}

void ConversionEffects::SetRepeatableRandom(std::uint32_t seed) {
    std::lock_guard lock(mutex_);
    seed_ = seed;
}

// The lock is held only inside DescribeTask, so parsing and building the pipeline do not hold up
// other tasks.
media::TaskHooks ConversionEffects::MakeTaskHooks(int task) {
    return HooksFromDescription(task, DescribeTask(task));
}

std::string ConversionEffects::DescribeTask(int task) {
    std::lock_guard lock(mutex_);
    const auto found = tasks_.find(task);
    // The batch flips reach only tasks that have an entry, even if its levels are all 0.
    if (found == tasks_.end()) return {};
    const TaskEffectSettings effects{{found->second, flip_, mirror_}, overlayPath_, seed_};
    return effects.settings.AnyOn() ? DescribeEffects(effects) : std::string();
}

namespace {

// Accepts a number only if it fills the whole text: "12x" stops early, and a leading blank, a plus
// sign or an overflow fails too.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Expects exactly one number per level with single blanks between. The last level takes all the
// remaining text, so a surplus number fails on the blank before it. Ranges are not checked here;
// ApplyEffectSettings clamps them. On failure, the levels read so far stay written.
bool ParseLevels(std::string_view text, EffectLevels& levels) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::size_t blank = i + 1 < levels.size() ? text.find(' ') : text.size();
        if (blank == std::string_view::npos || !ParseNumber(text.substr(0, blank), levels[i])) {
            return false;
        }
        // After the last level there is no blank to skip, and blank + 1 would run past the end.
        text.remove_prefix(std::min(text.size(), blank + 1));
    }
    return true;
}

}  // namespace

std::string DescribeEffects(const TaskEffectSettings& effects) {
    std::string levels;
    for (const std::int32_t level : effects.settings.Levels) {
        if (!levels.empty()) levels += ' ';
        levels += std::to_string(level);
    }
    std::string text = media::EncodeField("levels", levels);
    text += media::EncodeField("flip", effects.settings.Flip ? "1" : "0");
    text += media::EncodeField("mirror", effects.settings.Mirror ? "1" : "0");
    text += media::EncodeField("overlay", effects.overlayPath);
    // Left out when unset, so that reading the text back also gives no seed rather than seed 0.
    if (effects.seed) text += media::EncodeField("seed", std::to_string(*effects.seed));
    return text;
}

// Fields may come in any order and only the levels are required; absent ones keep their defaults.
// An unknown key makes the whole text invalid, so a new field must be added here and in
// DescribeEffects together.
TaskEffectSettings ReadEffectsDescription(const std::string& description) {
    media::FieldReader reader;
    reader.Feed(description);
    TaskEffectSettings effects;
    bool valid = true, hasLevels = false;
    while (auto field = reader.Next()) {
        if (field->key == "levels") {
            hasLevels = ParseLevels(field->value, effects.settings.Levels);
            // Once false, it stays false, even if a later field parses.
            valid = valid && hasLevels;
        } else if (field->key == "flip") {
            effects.settings.Flip = field->value == "1";
        } else if (field->key == "mirror") {
            effects.settings.Mirror = field->value == "1";
        } else if (field->key == "overlay") {
            effects.overlayPath = std::move(field->value);
        } else if (field->key == "seed") {
            effects.seed.emplace();
            valid = valid && ParseNumber(field->value, *effects.seed);
        } else {
            valid = false;
        }
    }
    if (!valid || !hasLevels || reader.Broken() || reader.Pending()) {
        throw std::runtime_error("The effects of the task cannot be read");
    }
    return effects;
}

media::TaskHooks HooksFromDescription(int task, const std::string& description) {
    if (description.empty()) return {};
    const TaskEffectSettings effects = ReadEffectsDescription(description);
    if (!effects.settings.AnyOn()) return {};
    // Each copy of a hook holds a share of this state, which is freed with the last of them.
    auto state = std::make_shared<TaskEffects>(effects.settings, effects.overlayPath, effects.seed);
    // The input and the output hook of a task share its state; the engine
    // calls them on the task's thread only.
    const auto hook = [state](int, std::uint8_t* bgr, int width, int height, int stride) {
        state->Process(bgr, width, height, stride);
    };
    return media::TaskHooks{hook, hook, task};
}

void InstallEffects(media::FFEncoder& encoder, std::shared_ptr<ConversionEffects> effects) {
    // Both callbacks share ownership of the effects and read the settings when called, so levels
    // set after this installation still count.
    encoder.SetFrameHooks([effects](int task) { return effects->MakeTaskHooks(task); });
    encoder.SetHookDescriber([effects](int task) { return effects->DescribeTask(task); });
}

}  // namespace clivora::effects
