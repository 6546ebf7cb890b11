#include "ConversionEffects.h"

#include <cstring>
#include <exception>
#include <memory>

#include "EffectPipeline.h"
#include "Encoder.h"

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
            if (oldFilm != pipeline_.ScratchLevel()) {
                pipeline_.RebuildScratchLines(oldFilm, width);
            }
            if (!overlayTried_) {
                overlayTried_ = true;
                pipeline_.OpenOverlay(overlayPath_);  // without it, Old Film has no texture
            }
        }
        try {
            if (stride == FastRowStride(width)) {
                FastBMP frame = FastBMP::Wrap(bgr, width, height);
                pipeline_.ProcessFrame(frame, true);
            } else {
                copy_ = FastBMP::CreateFromPixels(bgr, width, height, stride);
                pipeline_.ProcessFrame(copy_, true);
                for (int y = 0; y < height; ++y) {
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

media::TaskHooks ConversionEffects::MakeTaskHooks(int task) {
    std::unique_lock lock(mutex_);
    const auto found = tasks_.find(task);
    if (found == tasks_.end()) return {};
    const EffectSettings settings{found->second, flip_, mirror_};
    if (!settings.AnyOn()) return {};
    auto state = std::make_shared<TaskEffects>(settings, overlayPath_, seed_);
    lock.unlock();
    // The input and the output hook of a task share its state; the engine
    // calls them on the task's thread only.
    const auto hook = [state](int, std::uint8_t* bgr, int width, int height, int stride) {
        state->Process(bgr, width, height, stride);
    };
    return media::TaskHooks{hook, hook, task};
}

void InstallEffects(media::FFEncoder& encoder, std::shared_ptr<ConversionEffects> effects) {
    encoder.SetFrameHooks([effects](int task) { return effects->MakeTaskHooks(task); });
}

}  // namespace clivora::effects
