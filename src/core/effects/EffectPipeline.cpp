#include "EffectPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Effects.h"
#include "Random.h"

namespace clivora::effects {

namespace {

// Rounds halves to even; values beyond any picture size are held at a
// billion, so that no conversion overflows.
int RoundEdge(double v) {
    const double r = std::nearbyint(v);
    if (!(r > -1e9)) return -1000000000;  // also NaN
    if (r > 1e9) return 1000000000;
    return static_cast<int>(r);
}

// Clears the flag when the call ends, however it ends.
class ProcessingScope {
  public:
    explicit ProcessingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~ProcessingScope() { flag_ = false; }
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

  private:
    bool& flag_;
};

// A view of the rectangle (left, top)-(right, bottom) of `bmp`, cut to it
// and at least one pixel wide and high; it reads the pixels where they are.
FastRGB Region(const FastRGB& bmp, int left, int top, int right, int bottom) {
    left = std::clamp(left, 0, bmp.Width - 1);
    top = std::clamp(top, 0, bmp.Height - 1);
    right = std::clamp(right, left + 1, bmp.Width);
    bottom = std::clamp(bottom, top + 1, bmp.Height);
    FastRGB view;
    view.Width = right - left;
    view.Height = bottom - top;
    view.RowPadding = bmp.RowPadding;
    view.RowStride = bmp.RowStride;
    view.ByteSize = bmp.RowStride * view.Height;
    view.RowStart.resize(static_cast<std::size_t>(view.Height));
    for (int y = 0; y < view.Height; ++y) {
        view.RowStart[static_cast<std::size_t>(y)] =
            bmp.RowStart[static_cast<std::size_t>(top + y)] + 3 * left;
    }
    view.PixelData = view.RowStart.front();
    return view;
}

ByteTable IdentityTable() {
    ByteTable t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return t;
}

}  // namespace

CropEdges ComputeCrop(const CropFrame& crop) {
    int left = RoundEdge(crop.BoxLeft), top = RoundEdge(crop.BoxTop);
    int right = RoundEdge(crop.BoxRight), bottom = RoundEdge(crop.BoxBottom);
    right = std::min(right, crop.ViewRight);
    bottom = std::min(bottom, crop.ViewBottom);
    left = std::max(left - crop.ViewLeft, 0);
    right = right - crop.ViewLeft;
    top = std::max(top - crop.ViewTop, 0);
    bottom = bottom - crop.ViewTop;
    CropEdges edges;
    edges.Left = RoundEdge(left * crop.ScaleX);
    edges.Right = RoundEdge(right * crop.ScaleX);
    edges.Top = RoundEdge(top * crop.ScaleY);
    edges.Bottom = RoundEdge(bottom * crop.ScaleY);
    return edges;
}

void ApplyEffectSettings(FastRGB& bmp, const EffectSettings& settings) {
    RandomSource random = RandomSource::Repeatable(RandSeed());
    ApplyEffectSettings(bmp, settings, random);
    SetRandSeed(random.Seed());
}

void ApplyEffectSettings(FastRGB& bmp, const EffectSettings& settings, RandomSource& random) {
    auto level = [&settings](EffectIndex index) {
        const EffectRange range = kEffectRanges[static_cast<std::size_t>(index)];
        return std::clamp(settings.Level(index), range.Low, range.High);
    };
    if (settings.Flip) FlipVertical(bmp);
    if (settings.Mirror) MirrorHorizontal(bmp);

    // Brightness, contrast and saturation follow each other: the two tables
    // are composed and run in one pass with the saturation.
    const int brightness = level(kBrightness), contrast = level(kContrast);
    const int saturation = level(kSaturation);
    if (brightness != 0 || contrast != 0 || saturation != 0) {
        ByteTable table = brightness != 0 ? BrightnessTable(brightness) : IdentityTable();
        if (contrast != 0) {
            const ByteTable second = ContrastTable(contrast);
            for (auto& v : table) v = second[v];
        }
        ApplyTableAndSaturation(bmp, table, saturation != 0, saturation + 255);
    }

    if (const int mosaic = level(kMosaic); mosaic != 0) ApplyMosaic(bmp, mosaic, mosaic);
    if (const int blur = level(kBlur); blur != 0) ApplyBlur(bmp, blur);
    if (const int sharpen = level(kSharpen); sharpen != 0) ApplySharpen(bmp, sharpen);
    if (level(kEmboss) != 0) ApplyEmboss(bmp);  // the value only switches it on
    if (const int noise = level(kNoise); noise != 0) ApplyNoise(bmp, noise, random);
    if (const int oldFilm = level(kOldFilm); oldFilm != 0) {
        ApplySaturation(bmp, std::max(0, 255 - 25 * oldFilm));
    }
    // The three offsets touch one channel each, so one call does all three.
    const int red = level(kRed), green = level(kGreen), blue = level(kBlue);
    if (red != 0 || green != 0 || blue != 0) ApplyColorOffsets(bmp, red, green, blue);
}

EffectPipeline::EffectPipeline() = default;
EffectPipeline::~EffectPipeline() = default;

bool EffectPipeline::OpenOverlay(const std::string& path) { return overlay_.Open(path); }

void EffectPipeline::RewindOverlay() {
    if (overlay_.IsOpen()) overlay_.Seek(0);
}

std::unique_ptr<ScratchLine> EffectPipeline::NewScratchLine(int frameWidth) {
    random_.Randomize();
    const int x = random_.Random(frameWidth);
    const int frames = 10 + random_.Random(90);
    const double speed = (random_.Random(10) - 5) / 5.0;
    return std::make_unique<ScratchLine>(x, frames, speed, ScratchLineColor{0, 0, 0});
}

void EffectPipeline::RebuildScratchLines(int oldFilm, int frameWidth) {
    scratchLines_.clear();
    const int count = std::max(oldFilm, 0) / 5 + 1;
    for (int i = 0; i < count; ++i) scratchLines_.push_back(NewScratchLine(frameWidth));
    scratchLevel_ = oldFilm;
}

bool EffectPipeline::AdvanceOverlay(bool forEncoder) {
    if (!overlay_.IsOpen()) return false;
    // Two pictures per frame; at the end of the clip it starts over.
    for (int round = 0; round < kOverlayRounds; ++round) {
        overlay_.DecodeNextPicture();
        if (overlay_.DecodeNextPicture()) return true;
        if (!forEncoder && Host.LetEventsRun) Host.LetEventsRun();
        if (overlay_.EndOfStream()) overlay_.Seek(0);
    }
    // A clip that keeps failing still serves with the last picture it gave;
    // one that never gave any ends the prepass.
    return overlay_.HasPicture();
}

void EffectPipeline::OldFilmPrepass(const FastRGB& frame, bool forEncoder) {
    const int w = frame.Width, h = frame.Height;
    work_.Assign(frame);

    // Scratch lines, each drawn once; an expired one makes room for a new
    // line at the end of the list, which is drawn in this call too. The
    // columns they cover are the only places where the working copy now
    // differs from the frame.
    drawnColumns_.assign(static_cast<std::size_t>(w), 0);
    for (std::size_t i = 0; i < scratchLines_.size();) {
        ScratchLine& line = *scratchLines_[i];
        const double column = std::nearbyint(line.X);
        if (column >= 0 && column < w) drawnColumns_[static_cast<std::size_t>(column)] = 1;
        line.Draw(work_);
        if (line.Expired) {
            scratchLines_.erase(scratchLines_.begin() + static_cast<std::ptrdiff_t>(i));
            scratchLines_.push_back(NewScratchLine(w));
        } else {
            ++i;
        }
    }

    // Break up the scratches: width x height bytes of the frame copied back
    // into the working copy at random places, the generator reseeded from
    // the clock for each. The places are byte offsets into the rows stored
    // bottom-up, so they never reach the last bytes of the top rows; an
    // offset in a row's padding copies nothing. A copy outside the drawn
    // columns would copy a byte onto its equal, so only those are made.
    const std::int64_t total =
        std::min<std::int64_t>(3LL * w * h, std::numeric_limits<std::int32_t>::max());
    const std::int64_t count = static_cast<std::int64_t>(w) * h;
    const std::int64_t stride = frame.RowStride, rowBytes = 3LL * w;
    // p div stride as a multiplication, corrected by one step either way.
    const std::uint64_t reciprocal = ((1ULL << 32) + static_cast<std::uint64_t>(stride) - 1) /
                                     static_cast<std::uint64_t>(stride);
    std::uint32_t seed = random_.Seed();
    for (std::int64_t n = 0; n < count; ++n) {
        seed = NextSeed(random_.ClockSeed());
        const std::int64_t p = RandomFromSeed(seed, static_cast<std::int32_t>(total));
        std::int64_t fromBottom =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(p) * reciprocal) >> 32);
        std::int64_t offset = p - fromBottom * stride;
        if (offset < 0) {
            --fromBottom;
            offset += stride;
        } else if (offset >= stride) {
            ++fromBottom;
            offset -= stride;
        }
        if (offset >= rowBytes || drawnColumns_[static_cast<std::size_t>(offset / 3)] == 0)
            continue;
        const std::size_t row = static_cast<std::size_t>(h - 1 - fromBottom);
        work_.RowStart[row][offset] = frame.RowStart[row][offset];
    }
    random_.SetSeed(seed);

    // The overlay's next picture, scaled to the frame and multiplied in.
    if (!AdvanceOverlay(forEncoder)) return;
    overlayPicture_.SetSize(overlay_.PictureWidth(), overlay_.PictureHeight());
    if (overlayPicture_.Width <= 0 || overlayPicture_.Height <= 0 ||
        !overlay_.CopyPictureTo(24, overlayPicture_.PixelData, overlayPicture_.RowStride)) {
        return;
    }
    overlayScaled_.SetSize(w, h);
    ScaleSmooth(overlayPicture_, overlayScaled_);
    blend_.SetSize(w, h);
    MultiplyBlend(blend_, work_, overlayScaled_, 255);
    std::swap(work_, blend_);
}

void EffectPipeline::ProcessFrame(FastBMP& frame, bool forEncoder) {
    if (!forEncoder && Host.EffectModeActive && Host.EffectModeActive() && Host.LetEventsRun) {
        Host.LetEventsRun();
    }
    ProcessingScope scope(processing_);
    if (frame.Width <= 0 || frame.Height <= 0) return;

    // The picture the rest of the call works on: the frame, or for the
    // editor its cropped part stretched to the crop's size.
    const FastRGB* source = &frame;
    if (!forEncoder) {
        lastCrop_ = ComputeCrop(Crop);
        const bool cropActive = Host.StoreCrop ? Host.StoreCrop(lastCrop_) : false;
        if (cropActive) {
            // At least one pixel; never more than the frame, whatever the
            // view's scale says.
            cropped_.SetSize(std::clamp(lastCrop_.Right - lastCrop_.Left, 1, frame.Width),
                             std::clamp(lastCrop_.Bottom - lastCrop_.Top, 1, frame.Height));
            ScaleNearest(
                Region(frame, lastCrop_.Left, lastCrop_.Top, lastCrop_.Right, lastCrop_.Bottom),
                cropped_);
            source = &cropped_;
        }
    }

    const bool oldFilm = Settings.Level(kOldFilm) != 0;
    if (oldFilm) OldFilmPrepass(*source, forEncoder);
    const FastRGB& picture = oldFilm ? static_cast<const FastRGB&>(work_) : *source;

    if (forEncoder) {
        // Without Old Film the effects work on the frame itself.
        if (oldFilm) {
            ApplyEffectSettings(work_, Settings, random_);
            work_.DrawTo(frame, 0, 0);
        } else {
            ApplyEffectSettings(frame, Settings, random_);
        }
        return;
    }
    // The editor's frame keeps its picture; the result is the preview.
    preview_.Assign(picture);
    ApplyEffectSettings(preview_, Settings, random_);
}

}  // namespace clivora::effects
