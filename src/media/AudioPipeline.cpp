/*
 * Takes decoded audio frames through a filter chain to the encoder. The constructor builds the
 * chain from the decoder's format to one the codec accepts, then sets up the encoder from what the
 * chain's sink settled on. For each decoded frame, Frame() sets its time, has Conform() bring it
 * to the format the chain was built for, and passes it to Filter(); Encode() shifts the filtered
 * frame to output time, clips unusable samples and sends it on. `nextInputPts_` and `nextPts_`
 * carry the time forward for frames that have none. When inputs are joined, StartInput() drops the
 * converter but keeps the chain.
 */
#include "AudioPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include "Input.h"
#include "TranscodeSupport.h"

namespace clivora::media {
namespace {

// Joins names in the form the aformat filter takes for a choice, such as "s16|fltp". An empty list
// gives an empty text, which AddFormat() takes as no restriction.
std::string JoinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : "|") + name;
    return text;
}

// A codec without a list gives no names. Otherwise the list runs up to AV_SAMPLE_FMT_NONE.
std::vector<std::string> SampleFormatNames(const AVCodec* codec) {
    std::vector<std::string> names;
    if (!codec->sample_fmts) return names;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        names.emplace_back(av_get_sample_fmt_name(*f));
    }
    return names;
}

// A wanted rate above 0 is used as it is, without a look at the codec's list. With 0, a codec that
// lists 48000 and 44100 gives "48000|44100", and the filter chooses.
std::string RatesText(const AVCodec* codec, int wanted) {
    if (wanted > 0) return std::to_string(wanted);
    std::vector<std::string> rates;
    if (codec->supported_samplerates) {
        for (const int* r = codec->supported_samplerates; *r; ++r)
            rates.push_back(std::to_string(*r));
    }
    return JoinedNames(rates);
}

// A wanted count becomes FFmpeg's usual layout for it, so 2 means stereo. With 0, the codec's own
// layouts are offered; that list ends at an entry with no channels.
std::string LayoutsText(const AVCodec* codec, int channels) {
    if (channels > 0) {
        AVChannelLayout wanted{};
        av_channel_layout_default(&wanted, channels);
        std::string text = LayoutText(wanted);
        av_channel_layout_uninit(&wanted);
        return text;
    }
    std::vector<std::string> layouts;
    if (codec->ch_layouts) {
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            layouts.push_back(LayoutText(*l));
        }
    }
    return JoinedNames(layouts);
}

}  // namespace

// The order matters: the source filter needs the opened decoder's format, and the encoder needs
// the format of the configured sink. The input's cut comes before the format conversion, the
// output's after it.
AudioPipeline::AudioPipeline(InputFile& input, AVStream* in, const AVCodec* codec,
                             const StreamContext& task)
    : EncodedStream(AVMEDIA_TYPE_AUDIO, in, task) {
    OpenDecoder(input);
    const OutputSettings& settings = task_.settings;
    // The rate becomes the divisor of the chain's time base, so it has to be above 0.
    if (dec_->sample_rate <= 0) Fail("The audio stream has no sample rate");
    if (settings.sampleRate < 0) Fail("Invalid sample rate " + std::to_string(settings.sampleRate));
    if (settings.channels < 0 || settings.channels > 64) {
        Fail("Invalid channel count " + std::to_string(settings.channels));
    }
    AVFilterContext* last = AddSource();
    // 256 stands for unchanged volume and needs no filter; 128 gives "0.500000", half the
    // amplitude.
    if (settings.volume != 256) {
        char volume[64];
        std::snprintf(volume, sizeof volume, "%f", settings.volume / 256.0);
        last = chain_.Add(last, "volume", volume);
    }
    if (const std::string trim = InputTrim(input); !trim.empty()) {
        last = chain_.Add(last, "atrim", trim);
    }
    last = AddFormat(last, codec, input);
    if (const std::string trim = OutputTrim(); !trim.empty()) {
        last = chain_.Add(last, "atrim", trim);
    }
    sink_ = chain_.Add(last, "abuffersink", "");
    // The sink knows its final format, rate and layout only once the chain is configured, and
    // SetUpEncoder() reads them.
    chain_.Configure("audio filters");
    SetUpEncoder(codec);
}

// Reports the total, after Encode() has warned at the first case. The name was saved there, so the
// encoder is not needed here.
AudioPipeline::~AudioPipeline() {
    if (clippedSamples_ > 0) {
        av_log(nullptr, AV_LOG_WARNING,
               "%s: %lld sound samples that were not numbers or far out of range were clipped\n",
               encoderName_.c_str(), static_cast<long long>(clippedSamples_));
    }
    av_channel_layout_uninit(&srcLayout_);
}

// Records the format the chain is built for. Conform() later holds each frame against these
// fields, so they must stay as the source filter got them.
AVFilterContext* AudioPipeline::AddSource() {
    const AVCodecContext* dec = dec_.get();
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&srcLayout_, dec->ch_layout.nb_channels);
    } else {
        av_channel_layout_copy(&srcLayout_, &dec->ch_layout);
    }
    srcSampleRate_ = dec->sample_rate;
    srcSampleFormat_ = dec->sample_fmt;
    // The time base is one sample: at 48000 Hz, a time of 48000 is one second.
    const std::string args = "time_base=1/" + std::to_string(dec->sample_rate) +
                             ":sample_rate=" + std::to_string(dec->sample_rate) +
                             ":sample_fmt=" + av_get_sample_fmt_name(dec->sample_fmt) +
                             ":channel_layout=" + LayoutText(srcLayout_);
    src_ = chain_.Add(nullptr, "abuffer", args);
    return src_;
}

// Limits the chain's end to what the codec and the settings allow, for example
// "sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo". Parts without a value are left
// out, and with none at all no filter is added.
AVFilterContext* AudioPipeline::AddFormat(AVFilterContext* last, const AVCodec* codec,
                                          const InputFile& input) {
    const OutputSettings& settings = task_.settings;
    // Without -ac, a DVD title's audio takes the channel count of its address.
    int channels = settings.channels;
    if (const DvdOptions* dvd = DvdOptionsOf(input.ctx.get()); dvd && channels == 0) {
        // A negative count is taken as 0, which leaves the layout to the codec's list.
        channels = std::max(dvd->audioChannels, 0);
    }
    std::string aformat;
    for (const auto& [key, value] :
         {std::pair<const char*, std::string>{"sample_fmts", JoinedNames(SampleFormatNames(codec))},
          {"sample_rates", RatesText(codec, settings.sampleRate)},
          {"channel_layouts", LayoutsText(codec, channels)}}) {
        if (value.empty()) continue;
        if (!aformat.empty()) aformat += ':';
        aformat.append(key).append("=").append(value);
    }
    return aformat.empty() ? last : chain_.Add(last, "aformat", aformat);
}

void AudioPipeline::SetUpEncoder(const AVCodec* codec) {
    enc_ = NewCodecContext(codec);
    AVCodecContext* enc = enc_.get();
    enc->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(sink_));
    enc->sample_rate = av_buffersink_get_sample_rate(sink_);
    Check(av_buffersink_get_ch_layout(sink_, &enc->ch_layout), "Cannot read the channel layout");
    enc->time_base = AVRational{1, enc->sample_rate};
    OpenEncoder(codec, 'a');
    // A codec with a fixed frame size needs its frames cut to that size, and the sink does this.
    // The size is known only after the encoder is opened, so this cannot move up.
    if (!(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0) {
        av_buffersink_set_frame_size(sink_, static_cast<unsigned>(enc->frame_size));
    }
}

// The source format fields keep describing the chain, so a later input with another format is
// converted to them.
void AudioPipeline::StartInput(AVStream* next, InputFile& input) {
    resample_.reset();  // made anew for this input's audio format
    EncodedStream::StartInput(next, input);
}

// Sets the frame's time in samples of its own rate, since a joined input may differ from the rate
// of the chain. Conform() rescales from that.
void AudioPipeline::Frame(AVFrame* frame, InputFile& input) {
    const AVRational tb{1, frame->sample_rate};
    if (frame->pts != AV_NOPTS_VALUE) {
        frame->pts = av_rescale_q(frame->pts, in_->time_base, tb) + input.OffsetIn(tb);
    } else {
        // A frame without a time starts where the last one ended. `nextInputPts_` counts at the
        // chain's rate, so 96000 at 48000 Hz becomes 88200 for a frame at 44100 Hz. The input's
        // offset is already in it.
        frame->pts = av_rescale_q(nextInputPts_, AVRational{1, srcSampleRate_}, tb);
    }
    const std::int64_t startUs = av_rescale_q(frame->pts, tb, AV_TIME_BASE_Q);
    const std::int64_t endUs = av_rescale_q(frame->pts + frame->nb_samples, tb, AV_TIME_BASE_Q);
    AVFrame* samples = Conform(frame);
    if (!samples) return;
    // Moved on before the cuts below, so that frames dropped there still take up their time.
    nextInputPts_ = samples->pts + samples->nb_samples;
    if (task_.joined) {
        // Each joined input is cut to its own -ss and -t here.
        if (startUs < input.beginUs) return;
        // Whole frames are kept or dropped by their start. With a duration of 10 s, a frame of
        // 1024 samples at 48000 Hz that starts at 9.99 s is kept, though it ends at about 10.011
        // s. Without a duration there is no end.
        const auto& duration = input.settings.durationUs;
        if (duration && startUs - input.beginUs >= *duration) return;
        endUs_ = std::max(endUs_, endUs);
    }
    Filter(samples);
}

// Returns the frame itself when it already fits, `resampled_` after a conversion, or null when
// there is nothing to pass on. `resampled_` is reused, so the next conversion replaces what it
// holds.
AVFrame* AudioPipeline::Conform(AVFrame* in) {
    if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        // A decoder that names no layout gets the usual one for its channels,
        // as the filters were set up with.
        const int channels = in->ch_layout.nb_channels;
        av_channel_layout_uninit(&in->ch_layout);
        av_channel_layout_default(&in->ch_layout, channels);
    }
    if (in->sample_rate == srcSampleRate_ && in->format == srcSampleFormat_ &&
        av_channel_layout_compare(&in->ch_layout, &srcLayout_) == 0) {
        return in;
    }
    if (!resample_) {
        SwrContext* raw = nullptr;
        const int rc = swr_alloc_set_opts2(&raw, &srcLayout_, srcSampleFormat_, srcSampleRate_,
                                           &in->ch_layout, static_cast<AVSampleFormat>(in->format),
                                           in->sample_rate, 0, nullptr);
        // The converter is owned before the result is checked, so it is freed if Fail() leaves by
        // an exception.
        resample_.reset(raw);
        if (rc < 0 || swr_init(resample_.get()) < 0)
            Fail("Cannot convert the audio of a joined input");
        resampled_ = MakeFrame();
        if (!resampled_) Fail("Out of memory");
    }
    // Clearing the frame also clears its format, so the fields are set again each time.
    // swr_convert_frame reads them and allocates the buffer for an empty frame.
    av_frame_unref(resampled_.get());
    AVFrame* out = resampled_.get();
    out->sample_rate = srcSampleRate_;
    out->format = srcSampleFormat_;
    av_channel_layout_copy(&out->ch_layout, &srcLayout_);
    if (swr_convert_frame(resample_.get(), out, in) < 0) return nullptr;
    // The converter may hold back its first samples, so a call can succeed and still give none.
    if (out->nb_samples == 0) return nullptr;
    out->pts = av_rescale_q(in->pts, AVRational{1, in->sample_rate}, AVRational{1, srcSampleRate_});
    return out;
}

// Gives the frame its output time by taking off the start setting: with a start of 2 s and a 48000
// Hz encoder, a frame at 3 s gets 144000 - 96000 = 48000. `nextPts_` is already in output time, so
// nothing is taken off it.
void AudioPipeline::Encode(AVFrame* frame) {
    const AVRational filterTb = av_buffersink_get_time_base(sink_);
    if (frame->pts != AV_NOPTS_VALUE) {
        frame->pts =
            av_rescale_q(frame->pts, filterTb, enc_->time_base) -
            av_rescale_q(task_.settings.startUs.value_or(0), AV_TIME_BASE_Q, enc_->time_base);
    } else {
        frame->pts = nextPts_;
    }
    nextPts_ = frame->pts + frame->nb_samples;
    if (const std::int64_t clipped = ClipWildSamples(frame); clipped > 0) {
        // Warns once per pipeline, as a damaged stream could otherwise fill the log with a line
        // for each frame.
        if (clippedSamples_ == 0) {
            encoderName_ = enc_->codec ? enc_->codec->name : "audio";
            av_log(nullptr, AV_LOG_WARNING,
                   "%s: the sound holds samples that are not numbers or far out of range; they "
                   "are clipped\n",
                   encoderName_.c_str());
        }
        clippedSamples_ += clipped;
    }
    SendToEncoder(frame);
}

namespace {

// The NaN test is needed because every comparison with NaN is false. Infinities are caught by the
// limit, and a sample exactly at the limit passes.
bool Wild(double sample) { return std::isnan(sample) || std::fabs(sample) > kSampleLimit; }

template <typename Sample>
bool AnyWild(const Sample* samples, std::size_t count) {
    return std::any_of(samples, samples + count, [](Sample s) { return Wild(s); });
}

template <typename Sample>
std::int64_t Clip(Sample* samples, std::size_t count) {
    std::int64_t clipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Sample& s = samples[i];
        if (!Wild(s)) continue;
        const auto limit = static_cast<Sample>(kSampleLimit);
        // NaN becomes silence and has to be sorted out first, since clamp would return it
        // unchanged. Infinities end at the limit with their sign kept.
        s = std::isnan(s) ? Sample(0) : std::clamp<Sample>(s, -limit, limit);
        ++clipped;
    }
    return clipped;
}

// Looks through the samples first and writes only if one needs it, so an ordinary frame is neither
// copied nor changed.
template <typename Sample>
std::int64_t ClipPlanes(AVFrame* frame) {
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
    const int channels = frame->ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    // Planar stereo of 1024 samples has two planes of 1024 values; packed stereo has one plane of
    // 2048.
    const std::size_t perPlane = static_cast<std::size_t>(frame->nb_samples) *
                                 static_cast<std::size_t>(planar ? 1 : channels);
    // `extended_data` reaches every plane, where `data` ends after eight. It is read anew on each
    // call because making the frame writable can replace its buffers.
    const auto plane = [&](int p) { return reinterpret_cast<Sample*>(frame->extended_data[p]); };
    bool any = false;
    for (int p = 0; p < planes && !any; ++p) any = AnyWild(plane(p), perPlane);
    // A frame whose buffers are shared is copied here, so that other holders keep their samples.
    // If that fails, the frame stays as it is and the count is 0.
    if (!any || av_frame_make_writable(frame) < 0) return 0;
    std::int64_t clipped = 0;
    for (int p = 0; p < planes; ++p) clipped += Clip(plane(p), perPlane);
    return clipped;
}

}  // namespace

// Returns how many values were changed, counting each channel's separately. Integer formats can
// hold neither NaN nor infinity and pass untouched, as do null and empty frames.
std::int64_t ClipWildSamples(AVFrame* frame) {
    if (!frame || frame->nb_samples <= 0 || !frame->extended_data) return 0;
    switch (static_cast<AVSampleFormat>(frame->format)) {
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
            return ClipPlanes<float>(frame);
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP:
            return ClipPlanes<double>(frame);
        default:
            return 0;
    }
}

}  // namespace clivora::media
