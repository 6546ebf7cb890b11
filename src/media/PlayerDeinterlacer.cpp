/*
 * Runs decoded pictures through a buffer, yadif and buffersink chain, built on the first picture
 * and again when the size or pixel format changes. Each push feeds the chain and then empties its
 * sink; a null picture flushes the chain and drops it, so the next picture builds a new one. The
 * source and sink contexts belong to the graph and may be used only while it lives.
 */
#include "PlayerDeinterlacer.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <string>

namespace clivora::media {

bool PlayerDeinterlacer::Build(const AVFrame* frame, AVRational timeBase) {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) return false;
    const AVRational sar =
        frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : AVRational{1, 1};
    const std::string args =
        "video_size=" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
        ":pix_fmt=" + std::to_string(frame->format) + ":time_base=" + std::to_string(timeBase.num) +
        "/" + std::to_string(timeBase.den) + ":pixel_aspect=" + std::to_string(sar.num) + "/" +
        std::to_string(sar.den);
    AVFilterContext* yadif = nullptr;
    const bool ok =
        avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", args.c_str(),
                                     nullptr, graph_.get()) >= 0 &&
        avfilter_graph_create_filter(&yadif, avfilter_get_by_name("yadif"), "deinterlace",
                                     "mode=send_frame:parity=auto:deint=all", nullptr,
                                     graph_.get()) >= 0 &&
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph_.get()) >= 0 &&
        avfilter_link(source_, 0, yadif, 0) >= 0 && avfilter_link(yadif, 0, sink_, 0) >= 0 &&
        avfilter_graph_config(graph_.get(), nullptr) >= 0;
    // A half-built graph is dropped, so Push passes this picture on unchanged and tries to build
    // again with the next one.
    if (!ok) {
        graph_.reset();
        return false;
    }
    width_ = frame->width;
    height_ = frame->height;
    format_ = frame->format;
    return true;
}

void PlayerDeinterlacer::Push(const AVFrame* frame, AVRational timeBase,
                              std::vector<FramePtr>& out) {
    if (frame && (!graph_ || frame->width != width_ || frame->height != height_ ||
                  frame->format != format_)) {
        if (!Build(frame, timeBase)) {
            out.emplace_back(av_frame_clone(frame));
            return;
        }
    }
    if (!graph_) return;
    // KEEP_REF leaves the caller's reference alone; without it the buffer source would take over a
    // frame that is const here.
    if (av_buffersrc_add_frame_flags(source_, const_cast<AVFrame*>(frame),
                                     AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
        if (frame) out.emplace_back(av_frame_clone(frame));
        return;
    }
    // yadif looks at the following picture too, so a push may yield nothing until the next one
    // arrives.
    while (true) {
        FramePtr filtered = MakeFrame();
        if (av_buffersink_get_frame(sink_, filtered.get()) < 0) break;
        out.push_back(std::move(filtered));
    }
    if (!frame) graph_.reset();
}

}  // namespace clivora::media
