#include "media/VideoPipeline.h"

#include <cmath>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/pixdesc.h>
}

#include "media/Input.h"
#include "media/TranscodeSupport.h"

namespace clivora::media {

VideoPipeline::VideoPipeline(InputFile& input, AVStream* in, const AVCodec* codec,
                             const StreamContext& task, VideoHooks hooks)
    : EncodedStream(AVMEDIA_TYPE_VIDEO, in, task), hooks_(std::move(hooks)) {
    OpenDecoder(input);
    chain_.Graph()->scale_sws_opts = av_strdup("flags=bicubic");
    AVFilterContext* last = AddSource(input);
    if (const DvdOptions* dvd = DvdOptionsOf(input.ctx.get()); dvd && dvd->deinterlace) {
        last = chain_.Add(last, "yadif", "");
    }
    if (const std::string trim = InputTrim(input); !trim.empty()) {
        last = chain_.Add(last, "trim", trim);
    }
    const AVRational rate = OutputFrameRate(codec, dec_->framerate);
    sink_ = chain_.Add(AddOutputFilters(last, codec, rate), "buffersink", "");
    chain_.Configure("video filters");
    ChooseSync(input);
    SetUpEncoder(codec, rate);
}

AVFilterContext* VideoPipeline::AddSource(const InputFile& input) {
    const AVCodecParameters* par = in_->codecpar;
    // Joined inputs have time bases of their own: their pictures are timed
    // in microseconds.
    srcTimeBase_ = task_.joined ? AV_TIME_BASE_Q : in_->time_base;
    srcWidth_ = par->width;
    srcHeight_ = par->height;
    srcFormat_ = par->format == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P
                                                : static_cast<AVPixelFormat>(par->format);
    if (srcWidth_ <= 0 || srcHeight_ <= 0) Fail("The video stream has no picture size");
    AVRational sar = av_guess_sample_aspect_ratio(input.ctx.get(), in_, nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = AVRational{0, 1};
    const AVRational inRate = dec_->framerate;
    std::string args = "video_size=" + std::to_string(srcWidth_) + "x" +
                       std::to_string(srcHeight_) + ":pix_fmt=" + std::to_string(srcFormat_) +
                       ":time_base=" + RationalText(srcTimeBase_) +
                       ":pixel_aspect=" + RationalText(sar);
    if (inRate.num > 0 && inRate.den > 0) args += ":frame_rate=" + RationalText(inRate);
    src_ = chain_.Add(nullptr, "buffer", args);
    return src_;
}

AVFilterContext* VideoPipeline::AddOutputFilters(AVFilterContext* last, const AVCodec* codec,
                                                 AVRational rate) {
    const OutputSettings& settings = task_.settings;
    if (!settings.videoFilters.empty()) last = chain_.AddText(last, settings.videoFilters);
    if (settings.width > 0 && settings.height > 0) {
        last = chain_.Add(last, "scale",
                          std::to_string(settings.width) + ":" + std::to_string(settings.height));
    }
    std::string formats = settings.pixelFormat;
    if (formats.empty() && codec->pix_fmts) {
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
            formats += (formats.empty() ? "" : "|") + std::string(av_get_pix_fmt_name(*p));
        }
    }
    if (!formats.empty()) last = chain_.Add(last, "format", "pix_fmts=" + formats);
    if (const std::string trim = OutputTrim(); !trim.empty()) last = chain_.Add(last, "trim", trim);
    // A rate change keeps the pictures nearest to each output time; it comes
    // after the cut, as the tools convert the rate of what was kept.
    const AVRational inRate = dec_->framerate;
    if (inRate.num <= 0 || av_cmp_q(rate, inRate) != 0) {
        last = chain_.Add(last, "fps", RationalText(rate));
    }
    return last;
}

// Output frame rate: -r, else the source's; then the nearest one the encoder
// can take.
AVRational VideoPipeline::OutputFrameRate(const AVCodec* codec, AVRational inRate) const {
    AVRational rate{0, 1};
    if (task_.settings.frameRate) rate = *task_.settings.frameRate;
    if (rate.num <= 0) rate = inRate;
    if (rate.num <= 0) rate = in_->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    if (codec->supported_framerates) {
        rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    }
    if (codec->id == AV_CODEC_ID_MPEG4) av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    return rate;
}

void VideoPipeline::ChooseSync(const InputFile& input) {
    const AVOutputFormat* of = task_.muxer.Format();
    if (std::string(of->name) == "avi") {
        sync_ = VideoSync::Vfr;
    } else if (of->flags & AVFMT_VARIABLE_FPS) {
        sync_ = (of->flags & AVFMT_NOTIMESTAMPS) ? VideoSync::Passthrough : VideoSync::Vfr;
    } else {
        sync_ = input.ctx->nb_streams == 1 ? VideoSync::StartCfr : VideoSync::Cfr;
    }
}

void VideoPipeline::SetUpEncoder(const AVCodec* codec, AVRational rate) {
    const OutputSettings& settings = task_.settings;
    enc_ = NewCodecContext(codec);
    AVCodecContext* enc = enc_.get();
    enc->width = av_buffersink_get_w(sink_);
    enc->height = av_buffersink_get_h(sink_);
    enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink_));
    enc->sample_aspect_ratio = settings.aspect
                                   ? av_mul_q(*settings.aspect, AVRational{enc->height, enc->width})
                                   : av_buffersink_get_sample_aspect_ratio(sink_);
    enc->time_base = av_inv_q(rate);
    enc->framerate = rate;
    if (settings.qscale && *settings.qscale >= 0) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * *settings.qscale);
    }
    if (settings.videoTag) enc->codec_tag = *settings.videoTag;
    enc->color_range = dec_->color_range;
    enc->chroma_sample_location = dec_->chroma_sample_location;
    OpenEncoder(codec, 'v');
    out_->avg_frame_rate = rate;
    out_->sample_aspect_ratio = enc->sample_aspect_ratio;
    encTimeBase_ = enc->time_base;
    encAspect_ = enc->sample_aspect_ratio;
    encQuality_ = enc->global_quality;
}

void VideoPipeline::Frame(AVFrame* frame, InputFile& input) {
    if (!Stamp(frame, input)) return;
    AVFrame* picture = Conform(frame);
    if (!picture) return;
    if (hooks_.input) picture = hooks_.input.Apply(picture);
    Filter(picture);
}

bool VideoPipeline::Stamp(AVFrame* frame, InputFile& input) {
    if (frame->pts == AV_NOPTS_VALUE) frame->pts = 0;
    if (input.burner) {
        input.burner->Burn(frame, av_rescale_q(frame->pts, in_->time_base, AV_TIME_BASE_Q));
    }
    frame->pts += input.OffsetIn(in_->time_base);
    if (in_->sample_aspect_ratio.num) frame->sample_aspect_ratio = in_->sample_aspect_ratio;
    const std::int64_t startUs = av_rescale_q(frame->pts, in_->time_base, AV_TIME_BASE_Q);
    frame->pts = av_rescale_q(frame->pts, in_->time_base, srcTimeBase_);
    if (!task_.joined) return true;
    // Each joined input is cut to its own -ss and -t here.
    const AVRational rate = dec_->framerate;
    const std::int64_t endUs =
        startUs + (rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : 40000);
    if (startUs < input.beginUs) return false;
    const auto& duration = input.settings.durationUs;
    if (duration && startUs - input.beginUs >= *duration) return false;
    endUs_ = std::max(endUs_, endUs);
    return true;
}

// The filters were set up for the first picture format; later pictures (and
// joined inputs) are brought to it.
AVFrame* VideoPipeline::Conform(AVFrame* frame) {
    if (frame->width == srcWidth_ && frame->height == srcHeight_ && frame->format == srcFormat_) {
        return frame;
    }
    conform_.reset(sws_getCachedContext(conform_.release(), frame->width, frame->height,
                                        static_cast<AVPixelFormat>(frame->format), srcWidth_,
                                        srcHeight_, srcFormat_, SWS_BICUBIC, nullptr, nullptr,
                                        nullptr));
    if (!conform_) return nullptr;
    if (!conformed_) conformed_ = MakeFrame();
    if (!conformed_) Fail("Out of memory");
    av_frame_unref(conformed_.get());
    conformed_->width = srcWidth_;
    conformed_->height = srcHeight_;
    conformed_->format = srcFormat_;
    if (av_frame_get_buffer(conformed_.get(), 0) < 0) return nullptr;
    sws_scale(conform_.get(), frame->data, frame->linesize, 0, frame->height, conformed_->data,
              conformed_->linesize);
    av_frame_copy_props(conformed_.get(), frame);
    return conformed_.get();
}

void VideoPipeline::Encode(AVFrame* frame) {
    if (hooks_.output) frame = hooks_.output.Apply(frame);
    const long long repeats = Repeats(frame);
    for (long long i = 0; i < repeats; ++i) {
        frame->pts = syncOpts_;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->quality = encQuality_;  // -qscale reaches the encoder through each frame
        frame->sample_aspect_ratio = encAspect_;
        SendToEncoder(frame);
        ++syncOpts_;
        ++framesOut_;
    }
}

long long VideoPipeline::Repeats(AVFrame* frame) {
    const AVRational filterTb = av_buffersink_get_time_base(sink_);
    const std::int64_t startUs = task_.settings.startUs.value_or(0);
    double syncIpts = frame->pts == AV_NOPTS_VALUE
                          ? static_cast<double>(syncOpts_)
                          : (frame->pts * av_q2d(filterTb) - startUs / 1e6) / av_q2d(encTimeBase_);
    const AVRational filterRate = av_buffersink_get_frame_rate(sink_);
    // A frame lasts one output frame, or less when the filters give a higher rate.
    // (Joined inputs have rates of their own: each picture counts as one.)
    double duration = 1.0;
    if (!task_.joined && filterRate.num > 0 && filterRate.den > 0) {
        duration = 1.0 / (av_q2d(filterRate) * av_q2d(encTimeBase_));
    }
    double delta0 = syncIpts - static_cast<double>(syncOpts_);
    double delta = delta0 + duration;
    if (delta0 < 0 && delta > 0 && sync_ != VideoSync::Passthrough) {
        if (delta0 >= -0.6) syncIpts = static_cast<double>(syncOpts_);
        duration += delta0;
        delta0 = 0;
    }
    switch (sync_) {
        case VideoSync::StartCfr:
            if (framesOut_ == 0 && delta0 >= 0.5) {
                delta = duration;
                syncOpts_ = std::llround(syncIpts);
            }
            [[fallthrough]];
        case VideoSync::Cfr:
            if (delta < -1.1) return 0;
            return delta > 1.1 ? std::lrint(delta) : 1;
        case VideoSync::Vfr:
            if (delta <= -0.6) return 0;
            if (delta > 0.6) syncOpts_ = std::llrint(syncIpts);
            return 1;
        case VideoSync::Passthrough:
            syncOpts_ = std::llrint(syncIpts);
            return 1;
    }
    return 1;
}

}  // namespace clivora::media
