#include "ConversionEffects.h"

#include <cstring>
#include <exception>

#include "Encoder.h"

namespace clivora::effects {

ConversionEffects::ConversionEffects(std::string overlayPath)
    : pipeline_(std::make_shared<EffectPipeline>()), overlayPath_(std::move(overlayPath)) {}

ConversionEffects::ConversionEffects(std::shared_ptr<EffectPipeline> pipeline)
    : pipeline_(std::move(pipeline)), overlayTried_(true) {}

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

void ConversionEffects::ProcessHookFrame(int task, std::uint8_t* bgr, int width, int height,
                                         int stride) {
    if (bgr == nullptr || width <= 0 || height <= 0) return;
    std::lock_guard lock(mutex_);
    const auto found = tasks_.find(task);
    if (found == tasks_.end()) return;
    EffectSettings settings{found->second, flip_, mirror_};
    if (!settings.AnyOn()) return;

    EffectPipeline& pipeline = *pipeline_;
    const int oldFilm = settings.Level(kOldFilm);
    if (oldFilm != 0) {
        // Loading an item's level into the Old Film control remakes the
        // scratch lines; a task with another level than the last does too.
        if (oldFilm != pipeline.ScratchLevel()) {
            pipeline.RebuildScratchLines(oldFilm, width);
        }
        if (!overlayTried_) {
            overlayTried_ = true;
            pipeline.OpenOverlay(overlayPath_);  // without it, Old Film has no texture
        }
    }

    const EffectSettings saved = pipeline.Settings;
    pipeline.Settings = settings;
    try {
        if (stride == FastRowStride(width)) {
            FastBMP frame = FastBMP::Wrap(bgr, width, height);
            pipeline.ProcessFrame(frame, true);
        } else {
            copy_ = FastBMP::CreateFromPixels(bgr, width, height, stride);
            pipeline.ProcessFrame(copy_, true);
            for (int y = 0; y < height; ++y) {
                std::memcpy(bgr + static_cast<std::ptrdiff_t>(y) * stride, copy_.Pixel(0, y),
                            static_cast<std::size_t>(3 * width));
            }
        }
    } catch (const std::exception&) {
        // Out of memory for a working buffer: the frame goes on as it is.
    }
    pipeline.Settings = saved;
}

void InstallEffects(media::FFEncoder& encoder, std::shared_ptr<ConversionEffects> effects) {
    auto hook = [effects](int task, std::uint8_t* bgr, int width, int height, int stride) {
        effects->ProcessHookFrame(task, bgr, width, height, stride);
    };
    encoder.SetVideoInputHook(hook);
    encoder.SetVideoOutputHook(hook);
}

}  // namespace clivora::effects
