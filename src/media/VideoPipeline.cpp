#include "VideoPipeline.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include "Input.h"
#include "SourceLook.h"
#include "TranscodeSupport.h"

namespace clivora::media {
VideoPipeline::VideoPipeline(InputFile& input, AVStream* in, const AVCodec* codec,
                             const StreamContext& task, VideoHooks hooks)
    : EncodedStream(AVMEDIA_TYPE_VIDEO, in, task), hooks_(std::move(hooks)) {
    OpenDecoder(input);
    chain_.Graph()->scale_sws_opts = av_strdup("flags=bicubic");
    // Slice threads of the filters (and of the scaler) start with the first
    // filter added, so their number is set before it.
    chain_.Graph()->nb_threads = FilterThreads(task_.settings);
    AVFilterContext* last = AddSource(input);
    if (const DvdOptions* dvd = DvdOptionsOf(input.ctx.get()); dvd && dvd->deinterlace) {
        last = chain_.Add(last, "yadif", "");
    }
    // Pictures recorded sideways are turned upright before anything else
    // looks at them, as the FFmpeg tools do unless told not to.
    const std::string turn = LookOfStream(in).turnFilters;
    if (input.settings.autorotate && !turn.empty()) last = chain_.AddText(last, turn);
    if (const std::string trim = InputTrim(input); !trim.empty()) {
        last = chain_.Add(last, "trim", trim);
    }
    const AVRational rate = OutputFrameRate(codec, dec_->framerate);
    sink_ = chain_.Add(AddOutputFilters(last, codec), "buffersink", "");
    chain_.Configure("video filters");
    ChooseSync(input);
    SetUpEncoder(codec, rate);
    SetDisplayMatrix(input);
}

// Pictures left as stored keep the display matrix that turns them for
// display; turned ones carry none, so that nothing turns them again. A
// rotate given for the output replaces the source's.
void VideoPipeline::SetDisplayMatrix(const InputFile& input) {
    const std::optional<int>& rotation = task_.settings.videoRotation;
    if (rotation) {
        if (*rotation % 360 == 0) return;
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(out_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!matrix) Fail("Out of memory");
        av_display_rotation_set(matrix, -*rotation);
        return;
    }
    if (input.settings.autorotate) return;
    std::size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(in_, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size == 0) return;
    std::uint8_t* copy = av_stream_new_side_data(out_, AV_PKT_DATA_DISPLAYMATRIX, size);
    if (!copy) Fail("Out of memory");
    std::memcpy(copy, matrix, size);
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

AVFilterContext* VideoPipeline::AddOutputFilters(AVFilterContext* last, const AVCodec* codec) {
    const OutputSettings& settings = task_.settings;
    if (!settings.videoFilters.empty()) last = chain_.AddText(last, settings.videoFilters);
    if (settings.width > 0 && settings.height > 0) {
        last = chain_.Add(last, "scale",
                          std::to_string(settings.width) + ":" + std::to_string(settings.height));
    }
    std::string formats = settings.pixelFormat;
    if (formats.empty() && codec->pix_fmts) {
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
            if (!formats.empty()) formats += '|';
            formats += av_get_pix_fmt_name(*p);
        }
    }
    if (!formats.empty()) last = chain_.Add(last, "format", "pix_fmts=" + formats);
    // The rate is converted after the cut, when the pictures are timed for
    // the encoder (see Repeats), as the tools do.
    if (const std::string trim = OutputTrim(); !trim.empty()) last = chain_.Add(last, "trim", trim);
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
        rate =
            codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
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
    if (settings.colorPrimaries) enc->color_primaries = *settings.colorPrimaries;
    if (settings.colorTransfer) enc->color_trc = *settings.colorTransfer;
    if (settings.colorSpace) enc->colorspace = *settings.colorSpace;
    enc->chroma_sample_location = dec_->chroma_sample_location;
    OpenEncoder(codec, 'v');
    out_->avg_frame_rate = rate;
    out_->sample_aspect_ratio = enc->sample_aspect_ratio;
    encTimeBase_ = enc->time_base;
    inTimeBase_ = in_->time_base;
    last_ = MakeFrame();
    if (!last_) Fail("Out of memory");
    encAspect_ = enc->sample_aspect_ratio;
    encQuality_ = enc->global_quality;
}

namespace {

// A queue closed under a thread that still had work: it just ends.
struct Closed {};

}  // namespace

VideoPipeline::~VideoPipeline() { Abandon(); }

void VideoPipeline::StartEncoder() {
    if (encoder_.joinable()) return;
    encoder_ = std::thread([this] { RunEncoder(); });
    // Named, so that a look at the process's threads tells them apart.
    pthread_setname_np(encoder_.native_handle(), "video-encoder");
}

void VideoPipeline::RunEncoder() {
    try {
        FramePtr frame;
        while (toEncoder_.Pop(frame)) {
            SendToEncoder(frame.get());
            if (!frame) return;
        }
    } catch (...) {
        Abort(std::current_exception());
    }
}

void VideoPipeline::Abort(std::exception_ptr error) {
    {
        std::lock_guard lock(errorMutex_);
        if (!error_) error_ = std::move(error);
    }
    toEncoder_.Close();
}

void VideoPipeline::Join() {
    if (encoder_.joinable()) encoder_.join();
}

// A queue refused a frame: another thread failed (its error goes on) or the
// task is being abandoned.
void VideoPipeline::ThrowClosed() {
    std::lock_guard lock(errorMutex_);
    if (error_) std::rethrow_exception(error_);
    throw Closed{};
}

void VideoPipeline::EndInput(InputFile& input) {
    EncodedStream::EndInput(input);
    ReleaseHeld(true);
}

void VideoPipeline::Flush(InputFile& input) {
    try {
        if (!Finished()) Decode(nullptr, input);
        ReleaseHeld(true);
        StartEncoder();
        if (!Finished()) EndFilters();
    } catch (const Closed&) {
    }
    Join();
    finished_ = true;
    std::lock_guard lock(errorMutex_);
    if (error_) std::rethrow_exception(error_);
}

void VideoPipeline::Abandon() {
    toEncoder_.Close();
    Join();
}

void VideoPipeline::Frame(AVFrame* frame, InputFile& input) {
    if (frame->pts != AV_NOPTS_VALUE && HoldsForSubpictures(input)) {
        FramePtr copy(av_frame_clone(frame));
        if (!copy) Fail("Out of memory");
        held_.push_back(
            {std::move(copy), &input, av_rescale_q(frame->pts, in_->time_base, AV_TIME_BASE_Q)});
        ReleaseHeld(false);
        return;
    }
    ReleaseHeld(true);
    Pass(frame, input);
}

bool VideoPipeline::HoldsForSubpictures(const InputFile& input) const {
    return input.burner && (DvdOptionsOf(input.ctx.get()) != nullptr ||
                            (input.ctx->iformat->flags & AVFMT_TS_DISCONT) != 0);
}

void VideoPipeline::ReleaseHeld(bool all) {
    constexpr std::int64_t kLongestLeadUs = 1'000'000;
    while (!held_.empty()) {
        const HeldPicture& first = held_.front();
        const bool ready = all || first.input->burner->FedUpToUs() > first.timeUs ||
                           held_.back().timeUs - first.timeUs >= kLongestLeadUs;
        if (!ready) return;
        HeldPicture picture = std::move(held_.front());
        held_.pop_front();
        Pass(picture.frame.get(), *picture.input);
    }
}

void VideoPipeline::Pass(AVFrame* frame, InputFile& input) {
    if (!Stamp(frame, input)) return;
    StartEncoder();
    try {
        if (!Finished()) FilterPicture(frame);
    } catch (const Closed&) {
        // Abandoned: the task is being stopped.
    }
}

void VideoPipeline::FilterPicture(AVFrame* frame) {
    AVFrame* picture = Conform(frame);
    if (!picture) return;
    if (hooks_.input) picture = hooks_.input.Apply(picture);
    Filter(picture);
}

void VideoPipeline::Submit(AVFrame* frame) {
    FramePtr copy;
    if (frame) {
        copy.reset(av_frame_clone(frame));
        if (!copy) Fail("Out of memory");
    }
    if (!toEncoder_.Push(std::move(copy))) ThrowClosed();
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
    conform_.reset(sws_getCachedContext(
        conform_.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        srcWidth_, srcHeight_, srcFormat_, SWS_BICUBIC, nullptr, nullptr, nullptr));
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
    if (Finished()) return;
    if (hooks_.output) frame = hooks_.output.Apply(frame);
    const Repeat repeat = Repeats(frame);
    for (long long i = 0; i < repeat.count && !Finished(); ++i) {
        // A gap before this picture is filled with the one before it.
        AVFrame* picture = i < repeat.previous && last_->buf[0] ? last_.get() : frame;
        picture->pts = syncOpts_;
        if (PastTheEnd()) return;
        picture->pict_type = AV_PICTURE_TYPE_NONE;
        picture->quality = encQuality_;  // -qscale reaches the encoder through each frame
        picture->sample_aspect_ratio = encAspect_;
        Submit(picture);
        ++syncOpts_;
        ++framesOut_;
    }
    av_frame_unref(last_.get());
    if (av_frame_ref(last_.get(), frame) < 0) Fail("Out of memory");
}

// The output's -t counts encoded frames, not the pictures that were cut:
// the stream ends with the first frame that would start at or after it.
bool VideoPipeline::PastTheEnd() {
    const auto& duration = task_.settings.durationUs;
    if (task_.joined || !duration) return false;
    if (av_compare_ts(syncOpts_, encTimeBase_, *duration, AV_TIME_BASE_Q) < 0) return false;
    if (!finished_.exchange(true)) Submit(nullptr);
    return true;
}

// The picture's time in output frames, with a few more bits than the frame
// count has, nudged off exact halves so that rounding goes one way.
double VideoPipeline::OutputTime(const AVFrame* frame) const {
    if (frame->pts == AV_NOPTS_VALUE) return static_cast<double>(syncOpts_);
    const AVRational filterTb = av_buffersink_get_time_base(sink_);
    AVRational fine = encTimeBase_;
    const int extraBits = av_clip(29 - av_log2(static_cast<unsigned>(fine.den)), 0, 16);
    fine.den <<= extraBits;
    double time =
        static_cast<double>(av_rescale_q(frame->pts, filterTb, fine) -
                            av_rescale_q(task_.settings.startUs.value_or(0), AV_TIME_BASE_Q, fine));
    time /= 1 << extraBits;
    return time + (time > 0 ? 1.0 : time < 0 ? -1.0 : 0.0) / (1 << 17);
}

// How long a picture lasts in output frames: what the filters' rate gives,
// at most one frame; without a -vf chain, the length the source states.
double VideoPipeline::FrameLength(const AVFrame* frame) const {
    // Joined inputs have rates of their own: each picture counts as one.
    if (task_.joined) return 1.0;
    double length = 0;
    const AVRational filterRate = av_buffersink_get_frame_rate(sink_);
    if (filterRate.num > 0 && filterRate.den > 0) {
        length = std::min(1.0, 1.0 / (av_q2d(filterRate) * av_q2d(encTimeBase_)));
    }
    if (task_.settings.videoFilters.empty() && frame->pkt_duration > 0) {
        const long stated =
            std::lrint(frame->pkt_duration * av_q2d(inTimeBase_) / av_q2d(encTimeBase_));
        if (stated > 0) length = static_cast<double>(stated);
    }
    return length;
}

VideoPipeline::Repeat VideoPipeline::Repeats(const AVFrame* frame) {
    double syncIpts = OutputTime(frame);
    double duration = FrameLength(frame);
    double delta0 = syncIpts - static_cast<double>(syncOpts_);
    double delta = delta0 + duration;
    if (delta0 < 0 && delta > 0 && sync_ != VideoSync::Passthrough) {
        syncIpts = static_cast<double>(syncOpts_);
        duration += delta0;
        delta0 = 0;
    }
    switch (sync_) {
        case VideoSync::StartCfr:
            if (framesOut_ == 0 && delta0 >= 0.5) {
                delta = duration;
                delta0 = 0;
                syncOpts_ = std::llrint(syncIpts);
            }
            [[fallthrough]];
        case VideoSync::Cfr:
            if (delta < -1.1) return {0, 0};
            if (delta <= 1.1) return {1, 0};
            return {std::lrint(delta), delta0 > 1.1 ? std::llrint(delta0 - 0.6) : 0};
        case VideoSync::Vfr:
            if (delta <= -0.6) return {0, 0};
            if (delta > 0.6) syncOpts_ = std::llrint(syncIpts);
            return {1, 0};
        case VideoSync::Passthrough:
            syncOpts_ = std::llrint(syncIpts);
            return {1, 0};
    }
    return {1, 0};
}

}  // namespace clivora::media
