/*
 * Decodes picture subtitles into timed YUV rectangles and blends them into frames. Feed opens the
 * decoder on first use, turns each bitmap's palette colours into alpha, luma and chroma planes and
 * queues them in shown_ with a start and an end; Burn searches that queue by time. The colour
 * conversion is thus done once per subpicture, not once per frame. Burn discards what has ended,
 * so its times must not run backwards, and a packet has to be fed before the frames it covers are
 * burned. Both methods use shown_ without a lock, so they belong on one thread.
 */
#include "SubpictureBurner.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdio>
#include <string>

namespace clivora::media {
namespace {

// A subpicture that names no end and is never replaced stays this long.
constexpr std::int64_t kLongestShowUs = 10LL * 60 * AV_TIME_BASE;

// Adding 0.5 before the cast, which truncates, rounds to nearest; the clamp comes first because
// casting an out-of-range double to a byte is undefined.
std::uint8_t Clip(double value) {
    return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

}  // namespace

// streamIndex_ stays -1 here, which is what makes Burns go by codec instead of by index.
SubpictureBurner::SubpictureBurner(const DvdOptions& options) : options_(options) {}

// The index must not be negative, or Burns would treat the burner as one for a DVD title.
SubpictureBurner::SubpictureBurner(int streamIndex) : streamIndex_(streamIndex) {}

bool SubpictureBurner::IsSubpictureStream(const AVStream* stream) {
    return stream && stream->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE;
}

bool SubpictureBurner::Burns(const AVStream* stream) const {
    if (streamIndex_ < 0) return IsSubpictureStream(stream);
    return stream && stream->index == streamIndex_;
}

bool SubpictureBurner::OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return false;
    // Lets the decoder interpret packet times and durations in the stream's own units.
    decoder->pkt_timebase = stream->time_base;
    AVDictionary* opts = nullptr;
    if (options_.hasPalette) {
        // The disc's colours; without them the decoder would guess grey levels.
        std::string palette;
        // Builds a comma-separated list of six-digit hex colours, such as "0000ff,ffffff". The
        // mask drops the top byte, so an entry is at most a comma, six digits and the terminator,
        // which fits in 16 bytes.
        for (const std::uint32_t rgb : options_.palette) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "%s%06x", palette.empty() ? "" : ",",
                          rgb & 0xFFFFFF);
            palette += entry;
        }
        av_dict_set(&opts, "palette", palette.c_str(), 0);
    }
    const int rc = avcodec_open2(decoder.get(), codec, &opts);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not opening worked.
    av_dict_free(&opts);
    if (rc < 0) return false;
    // Stored only once it is open, so a non-null decoder_ can be used without further checks.
    decoder_ = std::move(decoder);
    return true;
}

void SubpictureBurner::Feed(const AVStream* stream, const AVPacket* packet) {
    if (!decoder_) {
        if (decoderFailed_) return;
        if (!OpenDecoder(stream)) {
            // Remembered so that a stream without a usable decoder costs one attempt, not one per
            // packet.
            decoderFailed_ = true;
            return;
        }
    }
    // Without a time the subpicture cannot be placed, so the packet is not even decoded.
    if (packet->pts == AV_NOPTS_VALUE) return;
    // Advances before decoding, so a packet that is damaged or yields no subpicture still counts
    // as fed. The maximum keeps the value from going back when packet times do.
    fedUpToUs_ = std::max(fedUpToUs_, av_rescale_q(packet->pts, stream->time_base, AV_TIME_BASE_Q));
    AVSubtitle sub{};
    int got = 0;
    // The decoder does not change the packet; the API just is not const.
    if (avcodec_decode_subtitle2(decoder_.get(), &sub, &got, const_cast<AVPacket*>(packet)) < 0 ||
        !got) {
        return;
    }
    const std::int64_t packetUs = av_rescale_q(packet->pts, stream->time_base, AV_TIME_BASE_Q);
    Shown shown;
    // Display times are milliseconds relative to the packet. A packet at 10 s with start 500 and
    // end 3000 shows from 10.5 s to 13 s; with end 0 it gets the ten-minute limit, as does an end
    // of ten minutes or more.
    shown.startUs = packetUs + std::int64_t{sub.start_display_time} * 1000;
    if (sub.end_display_time > sub.start_display_time &&
        std::int64_t{sub.end_display_time} * 1000 < kLongestShowUs) {
        shown.endUs = packetUs + std::int64_t{sub.end_display_time} * 1000;
    } else {
        shown.endUs = shown.startUs + kLongestShowUs;
    }
    // A subpicture whose rectangles are all skipped, or that has none, is still queued with no
    // areas: it ends the one before it, and Burn then draws nothing.
    for (unsigned i = 0; i < sub.num_rects; ++i) {
        const AVSubtitleRect* rect = sub.rects[i];
        if (rect->type != SUBTITLE_BITMAP || rect->w <= 0 || rect->h <= 0 || !rect->data[0] ||
            !rect->data[1]) {
            continue;
        }
        Area area;
        area.x = rect->x;
        area.y = rect->y;
        area.width = rect->w;
        area.height = rect->h;
        const std::size_t pixels = static_cast<std::size_t>(rect->w) * rect->h;
        area.alpha.resize(pixels);
        area.luma.resize(pixels);
        area.cb.resize(pixels);
        area.cr.resize(pixels);
        const auto* colours = reinterpret_cast<const std::uint32_t*>(rect->data[1]);
        for (int row = 0; row < rect->h; ++row) {
            for (int column = 0; column < rect->w; ++column) {
                const int index = rect->data[0][row * rect->linesize[0] + column];
                // An index beyond the palette becomes 0, which is fully transparent, and avoids a
                // read past the colour table.
                const std::uint32_t argb = index < rect->nb_colors ? colours[index] : 0;
                const double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
                const std::size_t at = static_cast<std::size_t>(row) * rect->w + column;
                // BT.601, limited range, as DVD video is coded.
                area.alpha[at] = static_cast<std::uint8_t>(argb >> 24);
                // White (255, 255, 255) gives 16 + 219 = 235 and black gives 16, the ends of the
                // limited range; greys give 128 in both chroma planes.
                area.luma[at] = Clip(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256);
                area.cb[at] = Clip(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
                area.cr[at] = Clip(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
            }
        }
        shown.areas.push_back(std::move(area));
    }
    avsubtitle_free(&sub);
    // A new subpicture replaces the one on show.
    for (Shown& earlier : shown_) earlier.endUs = std::min(earlier.endUs, shown.startUs);
    shown_.push_back(std::move(shown));
}

// Works on the frame in place; when nothing is on show it returns before making the frame
// writable, which may copy the whole picture.
void SubpictureBurner::Burn(AVFrame* frame, std::int64_t timeUs) {
    while (!shown_.empty() && shown_.front().endUs <= timeUs) shown_.pop_front();
    const Shown* current = nullptr;
    for (const Shown& shown : shown_) {
        // No break here: if several entries match, the one queued last wins.
        if (shown.startUs <= timeUs && timeUs < shown.endUs) current = &shown;
    }
    if (!current || current->areas.empty()) return;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!desc || desc->nb_components != 3 || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL)) ||
        desc->comp[0].depth != 8) {
        return;
    }
    // Decoded pictures are often still references of the decoder.
    if (av_frame_make_writable(frame) < 0) return;
    const int sx = desc->log2_chroma_w, sy = desc->log2_chroma_h;
    const auto blend = [](std::uint8_t& dst, std::uint8_t src, int alpha) {
        // The 127 rounds to nearest: source 235 over 16 at alpha 128 gives 32239 / 255 = 126.
        // Alpha 255 yields exactly the source value.
        dst = static_cast<std::uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
    };
    for (const Area& area : current->areas) {
        // Only the loop bounds are clipped to the picture. The index into the area still counts
        // from its unclipped corner, so an area at x = -10 starts with its column 10.
        const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
        const int x1 = std::min(area.x + area.width, frame->width);
        const int y1 = std::min(area.y + area.height, frame->height);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* luma =
                frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            // With 4:2:0 both shifts are 1, so chroma is blended at even rows and columns only,
            // once per chroma sample.
            const bool chromaRow = (y & ((1 << sy) - 1)) == 0;
            std::uint8_t* cb =
                frame->data[1] + static_cast<std::ptrdiff_t>(y >> sy) * frame->linesize[1];
            std::uint8_t* cr =
                frame->data[2] + static_cast<std::ptrdiff_t>(y >> sy) * frame->linesize[2];
            for (int x = x0; x < x1; ++x) {
                const std::size_t at =
                    static_cast<std::size_t>(y - area.y) * area.width + (x - area.x);
                const int alpha = area.alpha[at];
                if (alpha == 0) continue;
                blend(luma[x], area.luma[at], alpha);
                // Each chroma sample takes the subpicture pixel at its top left corner.
                if (chromaRow && (x & ((1 << sx) - 1)) == 0) {
                    blend(cb[x >> sx], area.cb[at], alpha);
                    blend(cr[x >> sx], area.cr[at], alpha);
                }
            }
        }
    }
}

}  // namespace clivora::media
