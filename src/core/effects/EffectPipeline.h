// The per-frame effect pipeline: turns a decoded frame into the frame the
// user asked for. The editor runs every preview frame through it (with its
// crop); the encoder's frame hooks run every frame of a task with effects
// through it (without crop, written back at the same size).
//
// One pipeline is used by one thread at a time. It keeps the Old Film state
// (the scratch lines and the overlay clip, which is played in a loop and
// multiplied into the frame: white leaves the frame as it is) and the random
// generator of its noise and scratches; pipelines share nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Decoder.h"
#include "EffectLevels.h"
#include "FastBMP.h"
#include "OLDLine.h"
#include "Random.h"

namespace clivora::effects {

// The editor's crop frame over its left preview, in view pixels, and the
// picture pixels per view pixel.
struct CropFrame {
    double BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0;  // CropBox
    std::int32_t ViewLeft = 0, ViewTop = 0, ViewRight = 0, ViewBottom = 0;
    double ScaleX = 1, ScaleY = 1;
};

// The crop box in picture pixels (CropLeft, CropRight, CropTop, CropBottom).
CropEdges ComputeCrop(const CropFrame& crop);

// What the editor window lends the pipeline for its own calls.
struct PipelineHost {
    // Whether the effect page is the active page.
    std::function<bool()> EffectModeActive;
    // Lets pending window events of the calling thread run.
    std::function<void()> LetEventsRun;
    // Shows the crop in the crop fields and stores it into the current item;
    // returns the item's CropActive afterwards.
    std::function<bool(const CropEdges& crop)> StoreCrop;
};

class EffectPipeline {
  public:
    // How many rounds of two overlay decodes one frame may take before the
    // prepass gives up on the overlay (a clip that yields no picture at all
    // would otherwise be retried without end).
    static constexpr int kOverlayRounds = 4;

    EffectPipeline();
    ~EffectPipeline();
    EffectPipeline(const EffectPipeline&) = delete;
    EffectPipeline& operator=(const EffectPipeline&) = delete;

    // The values in force, filled by the editor from its controls (or by the
    // conversion from an item).
    EffectSettings Settings;
    // The editor's crop working values, set whenever it loads a frame.
    CropFrame Crop;
    PipelineHost Host;

    // Opens the Old Film overlay clip; false (with the decoder's reason in
    // OverlayError()) when it cannot be opened.
    bool OpenOverlay(const std::string& path);
    bool OverlayOpen() const { return overlay_.IsOpen(); }
    const std::string& OverlayError() const { return overlay_.ErrorText(); }
    void RewindOverlay();

    // Releases every scratch line and makes oldFilm div 5 + 1 new ones with
    // positions across `frameWidth`.
    void RebuildScratchLines(int oldFilm, int frameWidth);
    const std::vector<std::unique_ptr<ScratchLine>>& ScratchLines() const { return scratchLines_; }
    // The Old Film level the scratch lines were last made for.
    int ScratchLevel() const { return scratchLevel_; }

    // Runs the pipeline on `frame`. For the encoder (forEncoder true) the
    // result replaces the frame's pixels at the same size. For the editor the
    // result goes to Preview() and the frame keeps its uncropped picture.
    void ProcessFrame(FastBMP& frame, bool forEncoder);

    // The generator of the scratch lines and the noise.
    RandomSource& Random() { return random_; }

    // The right-hand preview picture of the last editor call.
    const FastBMP& Preview() const { return preview_; }
    // The last crop computed for an editor call, in picture pixels.
    const CropEdges& LastCrop() const { return lastCrop_; }
    // Set while a call runs, so that the editor's timer can skip its tick
    // while the call lets events run.
    bool Processing() const { return processing_; }

  private:
    void OldFilmPrepass(const FastRGB& frame, bool forEncoder);
    bool AdvanceOverlay(bool forEncoder);
    std::unique_ptr<ScratchLine> NewScratchLine(int frameWidth);

    RandomSource random_;
    std::vector<std::unique_ptr<ScratchLine>> scratchLines_;
    int scratchLevel_ = 0;
    media::FFDecoder overlay_;
    CropEdges lastCrop_;
    bool processing_ = false;
    // Working buffers, kept between calls so that frames of one size reuse
    // their memory.
    FastBMP cropped_, work_, overlayPicture_, overlayScaled_, blend_, preview_;
    std::vector<std::uint8_t> drawnColumns_;
};

// The effects of the settings, in the pipeline's order: flip, mirror,
// brightness, contrast, saturation, mosaic, blur, sharpen, emboss, noise,
// Old Film grey, red, green, blue; each only when its value is non-zero (or
// its toggle on). Levels outside their slider ranges are first brought into
// them.
void ApplyEffectSettings(FastRGB& bmp, const EffectSettings& settings, RandomSource& random);
// The same with the process-wide generator.
void ApplyEffectSettings(FastRGB& bmp, const EffectSettings& settings);

}  // namespace clivora::effects
