/*
 * Gathers how a picture must be turned, mirrored, deinterlaced or tone-mapped, and runs pictures
 * through a matching FFmpeg filter chain. Facts come first from the stream, then a decoded picture
 * fills in what the stream left open, and the result becomes the text of a chain. The filter class
 * builds its graph from that text only when a picture arrives, since the graph needs its size and
 * pixel format, and builds it again when these change. A null picture drains the graph. Where no
 * graph can be built, pictures pass through unfiltered.
 */
#include "SourceLook.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/display.h>
#include <libavutil/mastering_display_metadata.h>
}

#include <cmath>

#include "TextFormats.h"

namespace clivora::media {
namespace {

// The picture's turn for display in clockwise degrees, 0 <= theta < 360, as
// the FFmpeg tools read a display matrix.
double ClockwiseTurn(const std::int32_t* matrix) {
    double theta = -std::round(av_display_rotation_get(matrix));
    // Brings the angle into range: FFmpeg's counterclockwise 90 arrives here as -90, the floor
    // gives -1, and the result is 270. A singular matrix gives NaN, which passes through for the
    // caller to test.
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    return theta;
}

// The filters that undo `matrix`; false for a matrix that is no quarter turn.
bool TurnOf(const std::int32_t* matrix, SourceLook& look) {
    const double theta = ClockwiseTurn(matrix);
    if (std::isnan(theta)) return false;
    // The angle is already rounded to whole degrees, so 90.4 counts as a quarter turn and 91 does
    // not.
    if (std::fabs(theta - 90) < 1.0) {
        look.rotation = 90;
        // The angle comes from the matrix's first row alone and cannot tell a turn from a mirrored
        // turn; the sign of matrix[3] can. A plain clockwise quarter turn has it negative.
        look.turnFilters = matrix[3] > 0 ? "transpose=cclock_flip" : "transpose=clock";
    } else if (std::fabs(theta - 180) < 1.0) {
        look.rotation = 180;
        std::string filters;
        // A half turn has both signs negative and gives "hflip,vflip". A matrix that only mirrors
        // left to right also reads as 180 degrees, but gets "hflip" alone.
        if (matrix[0] < 0) filters = "hflip";
        if (matrix[4] < 0) filters += std::string(filters.empty() ? "" : ",") + "vflip";
        look.turnFilters = filters;
    } else if (std::fabs(theta - 270) < 1.0) {
        look.rotation = 270;
        look.turnFilters = matrix[3] < 0 ? "transpose=clock_flip" : "transpose=cclock";
    } else if (std::fabs(theta) < 1.0 || std::fabs(theta - 360) < 1.0) {
        // Upright, perhaps mirrored upside down.
        if (matrix[4] < 0) look.turnFilters = "vflip";
    } else {
        return false;
    }
    return true;
}

}  // namespace

SourceLook LookOfStream(const AVStream* stream) {
    SourceLook look;
    if (!stream) return look;
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data && size >= 9 * sizeof(std::int32_t)) {
        const auto* matrix = reinterpret_cast<const std::int32_t*>(data);
        if (!TurnOf(matrix, look)) {
            look = SourceLook{};
            av_log(nullptr, AV_LOG_WARNING,
                   "Stream #%d: its display matrix is no quarter turn (%.1f degrees); the "
                   "picture is left as it is stored\n",
                   stream->index, ClockwiseTurn(matrix));
        }
    }
    const AVCodecParameters* par = stream->codecpar;
    // An unknown field order counts as progressive here; a decoded picture may still set the flag
    // later.
    look.interlaced =
        par->field_order != AV_FIELD_UNKNOWN && par->field_order != AV_FIELD_PROGRESSIVE;
    if (par->color_trc == AVCOL_TRC_SMPTE2084) look.hdr = HdrKind::Pq;
    if (par->color_trc == AVCOL_TRC_ARIB_STD_B67) look.hdr = HdrKind::Hlg;
    const std::uint8_t* mastering =
        av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
    if (mastering && size >= sizeof(AVMasteringDisplayMetadata)) {
        const auto* m = reinterpret_cast<const AVMasteringDisplayMetadata*>(mastering);
        if (m->has_luminance && m->max_luminance.den > 0) {
            look.peakNits = av_q2d(m->max_luminance);
        }
    }
    return look;
}

// Only adds to `look`: a transfer curve or peak brightness found in the stream wins over the
// picture's, and the interlaced flag is never cleared.
void AddPictureFacts(SourceLook& look, const AVFrame* picture) {
    if (!picture) return;
    if (picture->interlaced_frame) look.interlaced = true;
    if (look.hdr == HdrKind::None) {
        if (picture->color_trc == AVCOL_TRC_SMPTE2084) look.hdr = HdrKind::Pq;
        if (picture->color_trc == AVCOL_TRC_ARIB_STD_B67) look.hdr = HdrKind::Hlg;
    }
    if (look.peakNits <= 0) {
        if (const AVFrameSideData* sd =
                av_frame_get_side_data(picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
            const auto* m = reinterpret_cast<const AVMasteringDisplayMetadata*>(sd->data);
            if (m->has_luminance && m->max_luminance.den > 0) {
                look.peakNits = av_q2d(m->max_luminance);
            }
        }
    }
}

std::string ToneMapFilters(double peakNits) {
    // Written as a negation so that NaN, too, falls back to the default. A peak of 1000 nits
    // becomes peak=10 below.
    if (!(peakNits > 0) || !std::isfinite(peakNits)) peakNits = kDefaultHdrPeakNits;
    // Linear light with 100 nits as 1.0, so the tone map's peak is in
    // hundreds of nits; its result goes to BT.709 at TV range, 8 bits.
    return "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:"
           "desat=0:peak=" +
           DecimalText(peakNits / 100) + ",zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
}

// The order matters: yadif needs the lines as they were stored, so it runs before a transpose
// makes columns of them. `look.interlaced` is not read here; the caller decides through
// `deinterlace`. An upright SDR picture gives an empty chain.
std::string LookFilters(const SourceLook& look, bool deinterlace) {
    std::string chain;
    const auto add = [&](const std::string& filters) {
        if (!filters.empty()) chain += (chain.empty() ? "" : ",") + filters;
    };
    if (deinterlace) add("yadif");
    add(look.turnFilters);
    if (look.hdr != HdrKind::None) add(ToneMapFilters(look.peakNits));
    return chain;
}

// An unchanged chain keeps the running graph and the pictures it holds. A new one drops the graph,
// and the next picture builds another.
void PictureFilter::SetChain(std::string chain) {
    if (chain == chain_) return;
    chain_ = std::move(chain);
    graph_.reset();
    failed_ = false;
}

bool PictureFilter::Build(const AVFrame* frame, AVRational timeBase) {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) return false;
    // Stored before anything can fail, so that Push recognises a picture like the one the setup
    // failed for.
    width_ = frame->width;
    height_ = frame->height;
    format_ = frame->format;
    const AVRational sar =
        frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : AVRational{1, 1};
    const std::string args =
        "video_size=" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
        ":pix_fmt=" + std::to_string(frame->format) + ":time_base=" + std::to_string(timeBase.num) +
        "/" + std::to_string(timeBase.den) + ":pixel_aspect=" + std::to_string(sar.num) + "/" +
        std::to_string(sar.den);
    // Named from outside the chain: `outputs` is the open end of the source, which feeds the
    // chain, and `inputs` is the sink, which takes its result.
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    bool ok = outputs && inputs &&
              avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                           args.c_str(), nullptr, graph_.get()) >= 0 &&
              avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph_.get()) >= 0;
    if (ok) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        ok = avfilter_graph_parse_ptr(graph_.get(), chain_.c_str(), &inputs, &outputs, nullptr) >=
                 0 &&
             avfilter_graph_config(graph_.get(), nullptr) >= 0;
    }
    // Parsing updates both pointers to whatever stayed unlinked, so they are freed on success and
    // failure alike.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!ok) {
        graph_.reset();
        failed_ = true;
        av_log(nullptr, AV_LOG_WARNING, "Cannot set up the picture filters \"%s\"\n",
               chain_.c_str());
    }
    return ok;
}

// Appends to `out` whatever the chain yields for this picture, which may be nothing or several
// pictures. A null `frame` ends the stream and brings out those held back.
void PictureFilter::Push(const AVFrame* frame, AVRational timeBase, std::vector<FramePtr>& out) {
    if (chain_.empty()) {
        if (frame) out.emplace_back(av_frame_clone(frame));
        return;
    }
    if (frame && (!graph_ || frame->width != width_ || frame->height != height_ ||
                  frame->format != format_)) {
        // A setup that failed is not tried again for the same size and format, which would repeat
        // the warning for each picture.
        if ((failed_ && frame->width == width_ && frame->height == height_ &&
             frame->format == format_) ||
            !Build(frame, timeBase)) {
            out.emplace_back(av_frame_clone(frame));
            return;
        }
    }
    if (!graph_) return;
    // The flag makes the graph take its own reference, so the caller's frame stays intact despite
    // the cast.
    if (av_buffersrc_add_frame_flags(source_, const_cast<AVFrame*>(frame),
                                     AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
        if (frame) out.emplace_back(av_frame_clone(frame));
        return;
    }
    while (true) {
        FramePtr filtered = MakeFrame();
        if (!filtered || av_buffersink_get_frame(sink_, filtered.get()) < 0) break;
        out.push_back(std::move(filtered));
    }
    // A graph that was told of the end takes no more pictures; the next one needs a new graph.
    if (!frame) graph_.reset();
}

FramePtr PictureFilter::Apply(const AVFrame* frame, AVRational timeBase) {
    std::vector<FramePtr> out;
    Push(frame, timeBase, out);
    // A filter that holds a picture back (yadif waits for the next one)
    // gives it at the end of its stream; a still has no next picture.
    if (out.empty() && graph_) Push(nullptr, timeBase, out);
    if (out.empty()) return nullptr;
    return std::move(out.back());
}

}  // namespace clivora::media
