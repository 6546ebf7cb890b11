// Settings that depend on the encoder the build ends up with and on the
// profile's features: constant quality, the encoders' speed presets, the
// H.265 tag of MP4 files, the pixel format and the MP4/MOV index.
#include <algorithm>
#include <array>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include "BuildState.h"
#include "Catalogue.h"
#include "TextFormats.h"

namespace clivora::build {
namespace {

// An encoder with a constant-quality mode. `crf` is the quality of VBR's
// "Highest", "Medium" and "Lowest"; `qualityExtra` what that mode needs
// besides -crf; `preset` paces the encoder for a desktop machine: a few
// frames per second of 1080p on two cores, files close to the slower presets.
struct QualityEncoder {
    const char* name;
    std::array<int, 3> crf;
    const char* qualityExtra;
    const char* preset;
};

// x264's own "medium" preset already suits a desktop, so it gets none.
// libvpx-vp9 holds its rate at -b:v unless that is 0; its default speed (1)
// is many times slower than the others, and it uses one core without row-mt.
constexpr QualityEncoder kQualityEncoders[] = {
    {"libx264", {18, 23, 28}, "", ""},
    {"libx265", {22, 27, 32}, "", "-preset fast"},
    {"libsvtav1", {28, 35, 42}, "", "-preset 8"},
    {"libvpx-vp9", {24, 32, 40}, "-b:v 0", "-deadline good -cpu-used 4 -row-mt 1"},
};

const QualityEncoder* QualityEncoderNamed(const std::string& name) {
    const auto* found = std::find_if(std::begin(kQualityEncoders), std::end(kQualityEncoders),
                                     [&](const QualityEncoder& e) { return name == e.name; });
    return found == std::end(kQualityEncoders) ? nullptr : found;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// MP4-family files (also "_psp.mp4" and the like).
bool Mp4Family(const std::string& ext) {
    return EndsWith(ext, ".mp4") || EndsWith(ext, ".mov") || EndsWith(ext, ".m4v");
}

// Whether the pictures go to the encoder as 8-bit 4:2:0: the profile asks
// for it, or the source is stored with more (10-bit, 4:2:2, 4:4:4), which
// the encoder would otherwise keep (H.264 High 10, which phones cannot
// play), and the profile does not ask to keep that. Only for encoders that
// can write 8-bit 4:2:0 at all.
bool WantsYuv420(const SourceItem& item, const std::string& encoder) {
    if (encoder == "copy") return false;
    if (HasFeature(item.OutFeatures, kFeatureYuv420)) return true;
    if (HasFeature(item.OutFeatures, kFeatureSourceDepth)) return false;
    const AVPixFmtDescriptor* source =
        av_pix_fmt_desc_get(av_get_pix_fmt(item.SourcePixelFormat.c_str()));
    if (!source) return false;
    const bool more =
        source->comp[0].depth > 8 ||
        (source->nb_components >= 3 && (source->log2_chroma_w != 1 || source->log2_chroma_h != 1));
    if (!more) return false;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (!codec || !codec->pix_fmts) return false;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == AV_PIX_FMT_YUV420P) return true;
    }
    return false;
}

}  // namespace

std::string VideoEncoderOf(const BuildState& b) {
    return b.videoCodec.empty() ? b.defaultVideoCodec : b.videoCodec;
}

void InsertVbrQuality(BuildState& b, int level) {
    if (b.vbrAt == std::string::npos) return;
    const int index = std::clamp(level, 0, 2);
    std::string text;
    if (const QualityEncoder* encoder = QualityEncoderNamed(VideoEncoderOf(b))) {
        text = " -crf " + std::to_string(encoder->crf[static_cast<std::size_t>(index)]);
        if (*encoder->qualityExtra) text += std::string(" ") + encoder->qualityExtra;
    } else {
        // A fixed quantiser, with the blank after it that this option has
        // always had.
        const double q = index == 1 ? 4 : index == 2 ? 100 : 0.01;
        text = " -qscale " + DecimalText(q) + " ";
    }
    b.options.insert(b.vbrAt, text);
}

void AppendEncoderSettings(const SourceItem& item, bool hasPicture, BuildState& b) {
    const std::string encoder = VideoEncoderOf(b);
    if (hasPicture) {
        if (const QualityEncoder* e = QualityEncoderNamed(encoder); e && *e->preset) {
            b.Append(e->preset);
        }
        // Apple's players take H.265 in MP4 only under the tag "hvc1"; the
        // muxer's own choice is "hev1".
        const bool hevc = encoder == "libx265" ||
                          (encoder == "copy" && Contains(Lower(item.SourceVideoCodec), "hevc"));
        if (hevc && Mp4Family(b.ext)) b.Append("-tag:v hvc1");
        if (WantsYuv420(item, encoder)) b.Append("-pix_fmt yuv420p");
    }
    if (Mp4Family(b.ext) && HasFeature(item.OutFeatures, kFeatureFastStart)) {
        b.Append("-movflags +faststart");
    }
}

}  // namespace clivora::build
