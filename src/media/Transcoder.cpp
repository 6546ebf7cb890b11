#include "Transcoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "EncoderOptions.h"
#include "FFmpegPtr.h"
#include "Input.h"
#include "SubpictureBurner.h"

namespace clivora::media {
namespace {

[[noreturn]] void Fail(const std::string& text) { throw TranscodeError(text); }

void Check(int rc, const std::string& what) {
    if (rc < 0) Fail(what + ": " + ErrorText(rc));
}

struct DictionaryDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
using Dictionary = std::unique_ptr<AVDictionary, DictionaryDeleter>;

Dictionary MakeDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    AVDictionary* d = nullptr;
    for (const auto& [key, value] : entries) av_dict_set(&d, key.c_str(), value.c_str(), 0);
    return Dictionary(d);
}

struct OutputFormatDeleter {
    void operator()(AVFormatContext* ctx) const {
        if (ctx->pb && !(ctx->oformat->flags & AVFMT_NOFILE)) avio_closep(&ctx->pb);
        avformat_free_context(ctx);
    }
};
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;

// How encoded video frames are timed against the output frame rate.
enum class VideoSync { Cfr, StartCfr, Vfr, Passthrough };

struct InputFile {
    InputFormatPtr ctx;
    InputSettings settings;
    std::int64_t tsOffsetUs = 0;  // added to every time stamp (AV_TIME_BASE units)
    std::int64_t beginUs = 0;     // where this input starts in the output's time line
    // The subpictures of a DVD title that are burned into its pictures.
    std::unique_ptr<SubpictureBurner> burner;
};

// The stream a conversion takes from an input: the largest picture, or the
// most audio channels.
int BestStream(const AVFormatContext* ic, AVMediaType type) {
    int best = -1;
    std::int64_t bestScore = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type != type) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        const std::int64_t score = type == AVMEDIA_TYPE_VIDEO
                                       ? std::int64_t(st->codecpar->width) * st->codecpar->height
                                       : st->codecpar->ch_layout.nb_channels;
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

struct OutStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVStream* in = nullptr;
    AVStream* out = nullptr;
    bool copy = false;
    bool finished = false;

    CodecContextPtr dec;
    CodecContextPtr enc;
    FilterGraphPtr graph;
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;

    // What the filter graph's source was set up for; frames that differ are
    // converted to it first.
    int srcWidth = 0, srcHeight = 0;
    AVRational srcTimeBase{1, 1};
    AVPixelFormat srcFormat = AV_PIX_FMT_NONE;
    SwsPtr conform;
    FramePtr conformed;
    // Audio the graph's source was set up for, and the converter for inputs
    // joined later that differ.
    int srcSampleRate = 0;
    AVSampleFormat srcSampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout srcLayout{};
    SwrPtr resample;
    FramePtr resampled;
    // Frame hooks: converters to and from the hook's BGR picture.
    SwsPtr toHook, fromHook;
    std::vector<std::uint8_t> hookPicture;
    FramePtr hooked;
    // End of the last picture or samples given to the filters, output time.
    std::int64_t endUs = 0;

    // Video timing.
    AVRational frameRate{0, 1};
    VideoSync sync = VideoSync::Cfr;
    std::int64_t syncOpts = 0;
    std::int64_t framesOut = 0;
    // Audio timing: next sample position when a frame has no time stamp.
    std::int64_t nextAudioPts = 0;

    // Stream copy: the first packet written, and the end.
    bool copyStarted = false;
    std::int64_t lastPositionUs = 0;
    // Decoding time of the last packet written, output time base.
    std::int64_t lastMuxDts = AV_NOPTS_VALUE;
};

std::string RationalText(AVRational q) {
    return std::to_string(q.num) + "/" + std::to_string(q.den);
}

std::string LayoutText(const AVChannelLayout& layout) {
    char buffer[128] = {};
    av_channel_layout_describe(&layout, buffer, sizeof buffer);
    return buffer;
}

// The norm the FFmpeg tools assume for a -target without prefix: taken from
// the time base of the first video stream that tells.
TvNorm GuessNorm(const std::vector<InputFile>& inputs) {
    for (const auto& input : inputs) {
        for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
            const AVStream* st = input.ctx->streams[i];
            if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || st->time_base.num == 0) continue;
            const std::int64_t fr = st->time_base.den * 1000LL / st->time_base.num;
            if (fr == 25000) return TvNorm::Pal;
            if (fr == 29970 || fr == 23976) return TvNorm::Ntsc;
        }
    }
    return TvNorm::Unknown;
}

}  // namespace

struct Transcoder::State {
    std::vector<InputFile> inputs;
    std::size_t current = 0;  // the input being read
    bool joined = false;      // several inputs, one after another
    TaskOutput output;
    TaskHooks hooks;
    std::vector<std::string> inputNames;
    bool outputCreated = false;
    OutputSettings settings;
    std::string outputName;
    OutputFormatPtr out;
    std::vector<OutStream> streams;
    std::int64_t totalUs = 0;
    bool stopped = false;
    PacketPtr packet = MakePacket();
    FramePtr frame = MakeFrame();
    FramePtr filtered = MakeFrame();
    PacketPtr encoded = MakePacket();
    std::int64_t positionUs = 0;

    void OpenInputs(const std::vector<TaskInput>& list);
    void SetUpOutput();
    void AddStream(InputFile& input, int index, AVMediaType type, const std::string& codecName);
    void SetUpCopy(OutStream& s);
    void SetUpVideo(OutStream& s, const AVCodec* codec, const InputFile& input);
    AVRational OutputFrameRate(const OutStream& s, const AVCodec* codec, AVRational inRate) const;
    void SetUpAudio(OutStream& s, const AVCodec* codec, const InputFile& input);
    void SetUpSubtitles(OutStream& s, const AVCodec* codec);
    void OpenEncoder(AVCodecContext* enc, const AVCodec* codec, char kind) const;
    std::string OutputTrim() const;
    void ConvertSubtitle(OutStream& s, AVPacket* pkt);
    AVFilterContext* LinkTrims(OutStream& s, AVFilterContext* last, const InputFile& input,
                               bool video);
    AVFilterContext* AddFilter(OutStream& s, AVFilterContext* last, const char* name,
                               const std::string& args);
    void OpenDecoder(OutStream& s, const InputFile& input);
    void WriteHeader();
    bool NextInput();
    static void KeepSubpictures(InputFile& input);
    void Hook(OutStream& s, AVFrame*& frame, const FrameHook& hook);
    AVFrame* ConformAudio(OutStream& s, AVFrame* in);

    OutStream* StreamFor(const AVPacket* pkt);
    void CopyPacket(OutStream& s, AVPacket* pkt);
    void Decode(OutStream& s, const AVPacket* pkt);
    void PushFrame(OutStream& s, AVFrame* frame);
    void PullFiltered(OutStream& s);
    void EncodeVideo(OutStream& s, AVFrame* frame);
    void EncodeAudio(OutStream& s, AVFrame* frame);
    void SendToEncoder(OutStream& s, AVFrame* frame);
    void Mux(OutStream& s, AVPacket* pkt, AVRational fromTimeBase);
    void KeepDtsRising(OutStream& s, AVPacket* pkt) const;
    void Flush(OutStream& s);
    bool AllFinished() const;
};

void Transcoder::State::OpenInputs(const std::vector<TaskInput>& list) {
    if (list.empty()) Fail("No input");
    if (list.size() > 1 && !output.join) Fail("Several inputs need the join flag");
    joined = list.size() > 1;
    for (const auto& item : list) {
        InputFile input;
        try {
            input.settings = ParseInputOptions(item.options);
        } catch (const OptionError& e) {
            Fail(e.what());
        }
        std::string error;
        input.ctx = OpenInput(item.name, error);
        if (!input.ctx) Fail(error);
        AVFormatContext* ic = input.ctx.get();
        std::int64_t timestamp = input.settings.startUs.value_or(0);
        if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
        // A start at the beginning needs no seek. A seek the demuxer cannot
        // make leaves it wherever probing stopped (an FLV file without an
        // index lost its first 1.7 s that way), so the input is read again
        // from the beginning and the trim drops what comes before the start.
        if (input.settings.startUs && *input.settings.startUs > 0) {
            std::int64_t seekTo = timestamp;
            if (!(ic->iformat->flags & AVFMT_SEEK_TO_PTS)) {
                for (unsigned i = 0; i < ic->nb_streams; ++i) {
                    if (ic->streams[i]->codecpar->video_delay) {
                        seekTo -= 3 * AV_TIME_BASE / 23;
                        break;
                    }
                }
            }
            if (avformat_seek_file(ic, -1, INT64_MIN, seekTo, seekTo, 0) < 0) {
                input.ctx = OpenInput(item.name, error);
                if (!input.ctx) Fail(error);
                ic = input.ctx.get();
            }
        }
        input.tsOffsetUs = -timestamp;
        if (const DvdOptions* dvd = DvdOptionsOf(ic); dvd && dvd->burnSubtitles) {
            input.burner = std::make_unique<SubpictureBurner>(*dvd);
        }
        inputs.push_back(std::move(input));
        inputNames.push_back(item.name);
    }
}

void Transcoder::State::SetUpOutput() {
    const InputFile& input = inputs.front();
    const AVOutputFormat* format =
        av_guess_format(settings.format.empty() ? nullptr : settings.format.c_str(),
                        outputName.c_str(), nullptr);
    if (!format) Fail("Unable to find a suitable output format for '" + outputName + "'");
    if (format->flags & AVFMT_NOFILE) {
        // Such muxers write files of their own naming (image sequences,
        // playlists with segments): only the named file may be written.
        Fail("The output format '" + std::string(format->name) + "' writes more than one file");
    }
    AVFormatContext* raw = nullptr;
    Check(avformat_alloc_output_context2(&raw, format, nullptr, ("file:" + outputName).c_str()),
          "Cannot create the output");
    out.reset(raw);
    out->max_delay = 700000;
    av_dict_copy(&out->metadata, input.ctx->metadata, AV_DICT_DONT_OVERWRITE);

    AVFormatContext* ic = input.ctx.get();
    const std::string name = outputName;
    // Video: the stream with the largest picture; audio: the most channels.
    if (!settings.noVideo && !input.settings.noVideo &&
        (!settings.videoCodec.empty() ||
         av_guess_codec(format, nullptr, name.c_str(), nullptr, AVMEDIA_TYPE_VIDEO) !=
             AV_CODEC_ID_NONE)) {
        const int best = BestStream(ic, AVMEDIA_TYPE_VIDEO);
        if (best >= 0) AddStream(inputs.front(), best, AVMEDIA_TYPE_VIDEO, settings.videoCodec);
    }
    if (!settings.audioCodec.empty() ||
        av_guess_codec(format, nullptr, name.c_str(), nullptr, AVMEDIA_TYPE_AUDIO) !=
            AV_CODEC_ID_NONE) {
        const int best = BestStream(ic, AVMEDIA_TYPE_AUDIO);
        if (best >= 0) AddStream(inputs.front(), best, AVMEDIA_TYPE_AUDIO, settings.audioCodec);
    }
    // A DVD title's subpictures are burned into the picture or left out.
    if (!settings.noSubtitles && !input.settings.noSubtitles && !DvdOptionsOf(ic)) {
        // The first subtitle stream: copied when asked and the container takes
        // it; otherwise converted to the container's own subtitle codec when
        // both are text or both are pictures.
        const AVCodec* subtitleEncoder = avcodec_find_encoder(format->subtitle_codec);
        const auto kinds = [](AVCodecID id) {
            const AVCodecDescriptor* d = avcodec_descriptor_get(id);
            return d ? d->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB) : 0;
        };
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            const AVStream* st = ic->streams[i];
            if (st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
            if (settings.copySubtitles) {
                if (avformat_query_codec(format, st->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0) {
                    continue;
                }
                AddStream(inputs.front(), static_cast<int>(i), AVMEDIA_TYPE_SUBTITLE, "copy");
                break;
            }
            if (!subtitleEncoder || !avcodec_find_decoder(st->codecpar->codec_id)) break;
            const int in = kinds(st->codecpar->codec_id);
            const int outKinds = kinds(subtitleEncoder->id);
            if ((in & outKinds) || !in || !outKinds) {
                AddStream(inputs.front(), static_cast<int>(i), AVMEDIA_TYPE_SUBTITLE,
                          subtitleEncoder->name);
            }
            break;
        }
    }
    if (streams.empty()) Fail("Output file does not contain any stream");
}

void Transcoder::State::AddStream(InputFile& input, int index, AVMediaType type,
                                  const std::string& codecName) {
    OutStream s;
    s.type = type;
    s.in = input.ctx->streams[index];
    s.out = avformat_new_stream(out.get(), nullptr);
    if (!s.out) Fail("Cannot add an output stream");
    av_dict_copy(&s.out->metadata, s.in->metadata, AV_DICT_DONT_OVERWRITE);
    s.in->discard = AVDISCARD_DEFAULT;

    if (codecName == "copy") {
        s.copy = true;
        SetUpCopy(s);
        streams.push_back(std::move(s));
        return;
    }
    const AVCodec* codec = nullptr;
    if (codecName.empty()) {
        const AVCodecID id =
            av_guess_codec(out->oformat, nullptr, outputName.c_str(), nullptr, type);
        codec = avcodec_find_encoder(id);
        if (!codec) {
            Fail(std::string("No encoder for the default ") + av_get_media_type_string(type) +
                 " codec " + avcodec_get_name(id));
        }
    } else {
        codec = avcodec_find_encoder_by_name(codecName.c_str());
        if (!codec) Fail("Unknown encoder '" + codecName + "'");
    }
    OpenDecoder(s, input);
    if (type == AVMEDIA_TYPE_VIDEO) {
        SetUpVideo(s, codec, input);
    } else if (type == AVMEDIA_TYPE_AUDIO) {
        SetUpAudio(s, codec, input);
    } else {
        SetUpSubtitles(s, codec);
    }
    streams.push_back(std::move(s));
}

void Transcoder::State::SetUpCopy(OutStream& s) {
    const AVCodecParameters* par = s.in->codecpar;
    Check(avcodec_parameters_copy(s.out->codecpar, par), "Cannot copy the stream");
    // Keep the source's codec tag only where the muxer agrees with it.
    unsigned int tag = 0;
    const auto* tags = out->oformat->codec_tag;
    if (!tags || av_codec_get_id(tags, par->codec_tag) == par->codec_id ||
        !av_codec_get_tag2(tags, par->codec_id, &tag)) {
        s.out->codecpar->codec_tag = par->codec_tag;
    } else {
        s.out->codecpar->codec_tag = 0;
    }
    s.out->time_base = s.in->time_base;
    if (s.type == AVMEDIA_TYPE_VIDEO) {
        s.out->avg_frame_rate = s.in->avg_frame_rate;
        s.out->r_frame_rate = s.in->r_frame_rate;
        AVRational sar = av_guess_sample_aspect_ratio(inputs.front().ctx.get(), s.in, nullptr);
        if (settings.aspect) {
            sar = av_mul_q(*settings.aspect, AVRational{par->height, par->width});
        }
        s.out->sample_aspect_ratio = sar;
        s.out->codecpar->sample_aspect_ratio = sar;
    }
    s.out->disposition = s.in->disposition;
}

void Transcoder::State::OpenDecoder(OutStream& s, const InputFile& input) {
    const AVCodec* decoder = avcodec_find_decoder(s.in->codecpar->codec_id);
    if (!decoder) Fail(std::string("No decoder for ") + avcodec_get_name(s.in->codecpar->codec_id));
    s.dec.reset(avcodec_alloc_context3(decoder));
    if (!s.dec) Fail("Out of memory");
    Check(avcodec_parameters_to_context(s.dec.get(), s.in->codecpar), "Cannot set up the decoder");
    s.dec->pkt_timebase = s.in->time_base;
    s.dec->framerate = av_guess_frame_rate(input.ctx.get(), s.in, nullptr);
    Dictionary opts = MakeDictionary({{"threads", input.settings.threads.value_or("auto")}});
    AVDictionary* raw = opts.release();
    const int rc = avcodec_open2(s.dec.get(), decoder, &raw);
    opts.reset(raw);
    Check(rc, std::string("Cannot open the ") + decoder->name + " decoder");
}

AVFilterContext* Transcoder::State::AddFilter(OutStream& s, AVFilterContext* last,
                                              const char* name, const std::string& args) {
    AVFilterContext* ctx = nullptr;
    const AVFilter* filter = avfilter_get_by_name(name);
    if (!filter) Fail(std::string("Filter ") + name + " is missing");
    const std::string label = std::string(name) + std::to_string(s.graph->nb_filters);
    Check(avfilter_graph_create_filter(&ctx, filter, label.c_str(),
                                       args.empty() ? nullptr : args.c_str(), nullptr,
                                       s.graph.get()),
          std::string("Cannot set up filter ") + name);
    if (last) Check(avfilter_link(last, 0, ctx, 0), std::string("Cannot link filter ") + name);
    return ctx;
}

// The input side of a graph drops what comes before an input's -ss (the
// accurate seek) and after its -t.
AVFilterContext* Transcoder::State::LinkTrims(OutStream& s, AVFilterContext* last,
                                              const InputFile& input, bool video) {
    const InputSettings& in = input.settings;
    if (joined || (!in.startUs && !in.durationUs)) return last;
    std::string args;
    if (in.startUs) args = "starti=0";
    if (in.durationUs) args += (args.empty() ? "" : ":") + std::string("durationi=") + std::to_string(*in.durationUs) + "us";
    return AddFilter(s, last, video ? "trim" : "atrim", args);
}

// Output frame rate: -r, else the source's; then the nearest one the encoder
// can take.
AVRational Transcoder::State::OutputFrameRate(const OutStream& s, const AVCodec* codec,
                                              AVRational inRate) const {
    AVRational rate{0, 1};
    if (settings.frameRate) rate = *settings.frameRate;
    if (rate.num <= 0) rate = inRate;
    if (rate.num <= 0) rate = s.in->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    if (codec->supported_framerates) {
        rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    }
    if (codec->id == AV_CODEC_ID_MPEG4) av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    return rate;
}

void Transcoder::State::SetUpVideo(OutStream& s, const AVCodec* codec, const InputFile& input) {
    s.graph.reset(avfilter_graph_alloc());
    if (!s.graph) Fail("Out of memory");
    s.graph->scale_sws_opts = av_strdup("flags=bicubic");

    const AVCodecParameters* par = s.in->codecpar;
    // Joined inputs have time bases of their own: their pictures are timed
    // in microseconds.
    s.srcTimeBase = joined ? AV_TIME_BASE_Q : s.in->time_base;
    s.srcWidth = par->width;
    s.srcHeight = par->height;
    s.srcFormat = par->format == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P
                                                  : static_cast<AVPixelFormat>(par->format);
    if (s.srcWidth <= 0 || s.srcHeight <= 0) Fail("The video stream has no picture size");
    AVRational sar = av_guess_sample_aspect_ratio(input.ctx.get(), s.in, nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = AVRational{0, 1};
    const AVRational inRate = s.dec->framerate;
    std::string args = "video_size=" + std::to_string(s.srcWidth) + "x" +
                       std::to_string(s.srcHeight) + ":pix_fmt=" + std::to_string(s.srcFormat) +
                       ":time_base=" + RationalText(s.srcTimeBase) +
                       ":pixel_aspect=" + RationalText(sar);
    if (inRate.num > 0 && inRate.den > 0) args += ":frame_rate=" + RationalText(inRate);
    s.src = AddFilter(s, nullptr, "buffer", args);
    AVFilterContext* last = s.src;
    if (const DvdOptions* dvd = DvdOptionsOf(input.ctx.get()); dvd && dvd->deinterlace) {
        last = AddFilter(s, last, "yadif", "");
    }
    last = LinkTrims(s, last, input, true);

    if (!settings.videoFilters.empty()) {
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputsIo = avfilter_inout_alloc();
        if (!outputs || !inputsIo) Fail("Out of memory");
        // A null filter gives the user's chain a fixed place to end.
        AVFilterContext* end = AddFilter(s, nullptr, "null", "");
        outputs->name = av_strdup("in");
        outputs->filter_ctx = last;
        outputs->pad_idx = 0;
        inputsIo->name = av_strdup("out");
        inputsIo->filter_ctx = end;
        inputsIo->pad_idx = 0;
        const int rc =
            avfilter_graph_parse_ptr(s.graph.get(), settings.videoFilters.c_str(), &inputsIo,
                                     &outputs, nullptr);
        avfilter_inout_free(&inputsIo);
        avfilter_inout_free(&outputs);
        Check(rc, "Invalid video filter chain \"" + settings.videoFilters + "\"");
        last = end;
    }
    if (settings.width > 0 && settings.height > 0) {
        last = AddFilter(s, last, "scale",
                         std::to_string(settings.width) + ":" + std::to_string(settings.height));
    }
    std::string formats;
    if (!settings.pixelFormat.empty()) {
        formats = settings.pixelFormat;
    } else if (codec->pix_fmts) {
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
            formats += (formats.empty() ? "" : "|") + std::string(av_get_pix_fmt_name(*p));
        }
    }
    if (!formats.empty()) last = AddFilter(s, last, "format", "pix_fmts=" + formats);
    if (const std::string trim = OutputTrim(); !trim.empty()) {
        last = AddFilter(s, last, "trim", trim);
    }
    // A rate change keeps the pictures nearest to each output time; it comes
    // after the cut, as the tools convert the rate of what was kept.
    const AVRational rate = OutputFrameRate(s, codec, inRate);
    if (inRate.num <= 0 || av_cmp_q(rate, inRate) != 0) {
        last = AddFilter(s, last, "fps", RationalText(rate));
    }
    s.sink = AddFilter(s, last, "buffersink", "");
    Check(avfilter_graph_config(s.graph.get(), nullptr), "Cannot set up the video filters");

    s.frameRate = rate;

    const AVOutputFormat* of = out->oformat;
    if (std::string(of->name) == "avi") {
        s.sync = VideoSync::Vfr;
    } else if (of->flags & AVFMT_VARIABLE_FPS) {
        s.sync = (of->flags & AVFMT_NOTIMESTAMPS) ? VideoSync::Passthrough : VideoSync::Vfr;
    } else {
        s.sync = input.ctx->nb_streams == 1 ? VideoSync::StartCfr : VideoSync::Cfr;
    }

    s.enc.reset(avcodec_alloc_context3(codec));
    if (!s.enc) Fail("Out of memory");
    AVCodecContext* enc = s.enc.get();
    enc->width = av_buffersink_get_w(s.sink);
    enc->height = av_buffersink_get_h(s.sink);
    enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(s.sink));
    enc->sample_aspect_ratio = settings.aspect
                                   ? av_mul_q(*settings.aspect, AVRational{enc->height, enc->width})
                                   : av_buffersink_get_sample_aspect_ratio(s.sink);
    enc->time_base = av_inv_q(rate);
    enc->framerate = rate;
    if (of->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (settings.qscale && *settings.qscale >= 0) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * *settings.qscale);
    }
    if (settings.videoTag) enc->codec_tag = *settings.videoTag;
    if (s.dec) {
        enc->color_range = s.dec->color_range;
        enc->chroma_sample_location = s.dec->chroma_sample_location;
    }
    OpenEncoder(enc, codec, 'v');
    Check(avcodec_parameters_from_context(s.out->codecpar, enc), "Cannot set up the video stream");
    s.out->time_base = enc->time_base;
    s.out->avg_frame_rate = rate;
    s.out->sample_aspect_ratio = enc->sample_aspect_ratio;
}

void Transcoder::State::SetUpAudio(OutStream& s, const AVCodec* codec, const InputFile& input) {
    s.graph.reset(avfilter_graph_alloc());
    if (!s.graph) Fail("Out of memory");
    const AVCodecContext* dec = s.dec.get();
    if (dec->sample_rate <= 0) Fail("The audio stream has no sample rate");
    if (settings.sampleRate < 0) Fail("Invalid sample rate " + std::to_string(settings.sampleRate));
    if (settings.channels < 0 || settings.channels > 64) {
        Fail("Invalid channel count " + std::to_string(settings.channels));
    }
    AVChannelLayout inLayout{};
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inLayout, dec->ch_layout.nb_channels);
    } else {
        av_channel_layout_copy(&inLayout, &dec->ch_layout);
    }
    const std::string args = "time_base=1/" + std::to_string(dec->sample_rate) +
                             ":sample_rate=" + std::to_string(dec->sample_rate) +
                             ":sample_fmt=" + av_get_sample_fmt_name(dec->sample_fmt) +
                             ":channel_layout=" + LayoutText(inLayout);
    s.srcSampleRate = dec->sample_rate;
    s.srcSampleFormat = dec->sample_fmt;
    av_channel_layout_copy(&s.srcLayout, &inLayout);
    av_channel_layout_uninit(&inLayout);
    s.src = AddFilter(s, nullptr, "abuffer", args);
    AVFilterContext* last = s.src;
    if (settings.volume != 256) {
        char volume[64];
        std::snprintf(volume, sizeof volume, "%f", settings.volume / 256.0);
        last = AddFilter(s, last, "volume", volume);
    }
    last = LinkTrims(s, last, input, false);

    std::string format;
    if (codec->sample_fmts) {
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
            format += (format.empty() ? "" : "|") + std::string(av_get_sample_fmt_name(*f));
        }
    }
    std::string rates;
    if (settings.sampleRate > 0) {
        rates = std::to_string(settings.sampleRate);
    } else if (codec->supported_samplerates) {
        for (const int* r = codec->supported_samplerates; *r; ++r) {
            rates += (rates.empty() ? "" : "|") + std::to_string(*r);
        }
    }
    // Without -ac, a DVD title's audio takes the channel count of its address.
    int channels = settings.channels;
    if (const DvdOptions* dvd = DvdOptionsOf(input.ctx.get()); dvd && channels == 0) {
        channels = std::max(dvd->audioChannels, 0);
    }
    std::string layouts;
    if (channels > 0) {
        AVChannelLayout wanted{};
        av_channel_layout_default(&wanted, channels);
        layouts = LayoutText(wanted);
        av_channel_layout_uninit(&wanted);
    } else if (codec->ch_layouts) {
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            layouts += (layouts.empty() ? "" : "|") + LayoutText(*l);
        }
    }
    std::string aformat;
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"sample_fmts", format},
                                     {"sample_rates", rates},
                                     {"channel_layouts", layouts}}) {
        if (!value.empty()) aformat += (aformat.empty() ? "" : ":") + std::string(key) + "=" + value;
    }
    if (!aformat.empty()) last = AddFilter(s, last, "aformat", aformat);
    if (const std::string trim = OutputTrim(); !trim.empty()) {
        last = AddFilter(s, last, "atrim", trim);
    }
    s.sink = AddFilter(s, last, "abuffersink", "");
    Check(avfilter_graph_config(s.graph.get(), nullptr), "Cannot set up the audio filters");

    s.enc.reset(avcodec_alloc_context3(codec));
    if (!s.enc) Fail("Out of memory");
    AVCodecContext* enc = s.enc.get();
    enc->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(s.sink));
    enc->sample_rate = av_buffersink_get_sample_rate(s.sink);
    Check(av_buffersink_get_ch_layout(s.sink, &enc->ch_layout), "Cannot read the channel layout");
    enc->time_base = AVRational{1, enc->sample_rate};
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    OpenEncoder(enc, codec, 'a');
    if (!(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0) {
        av_buffersink_set_frame_size(s.sink, static_cast<unsigned>(enc->frame_size));
    }
    Check(avcodec_parameters_from_context(s.out->codecpar, enc), "Cannot set up the audio stream");
    s.out->time_base = enc->time_base;
}

// Opens an encoder with the codec options of its kind ('v' or 'a'); like the
// tools, encoders use every processor unless -threads says otherwise.
void Transcoder::State::OpenEncoder(AVCodecContext* enc, const AVCodec* codec, char kind) const {
    auto entries = settings.CodecOptionsFor(kind);
    if (std::none_of(entries.begin(), entries.end(), [](auto& e) { return e.first == "threads"; })) {
        entries.emplace_back("threads", "auto");
    }
    Dictionary opts = MakeDictionary(entries);
    AVDictionary* raw = opts.release();
    const int rc = avcodec_open2(enc, codec, &raw);
    opts.reset(raw);
    Check(rc, std::string("Cannot open the ") + codec->name + " encoder");
}

// The output's -ss and -t as trim filter arguments; empty when there are none
// (and for joined inputs, which are cut one by one).
std::string Transcoder::State::OutputTrim() const {
    if (joined) return "";
    std::string trim;
    if (settings.startUs) trim = "starti=" + std::to_string(*settings.startUs) + "us";
    if (settings.durationUs) {
        trim += (trim.empty() ? "" : ":") + std::string("durationi=") +
                std::to_string(*settings.durationUs) + "us";
    }
    return trim;
}

void Transcoder::State::SetUpSubtitles(OutStream& s, const AVCodec* codec) {
    s.enc.reset(avcodec_alloc_context3(codec));
    if (!s.enc) Fail("Out of memory");
    AVCodecContext* enc = s.enc.get();
    enc->time_base = AV_TIME_BASE_Q;
    enc->width = s.dec->width;
    enc->height = s.dec->height;
    if (s.dec->subtitle_header && s.dec->subtitle_header_size > 0) {
        // The style header of text subtitles goes along with them.
        enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(s.dec->subtitle_header_size + 1));
        if (!enc->subtitle_header) Fail("Out of memory");
        std::memcpy(enc->subtitle_header, s.dec->subtitle_header, s.dec->subtitle_header_size);
        enc->subtitle_header_size = s.dec->subtitle_header_size;
    }
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(enc, codec, nullptr), std::string("Cannot open the ") + codec->name + " encoder");
    Check(avcodec_parameters_from_context(s.out->codecpar, enc), "Cannot set up the subtitle stream");
    s.out->time_base = AVRational{1, 1000};
}

void Transcoder::State::ConvertSubtitle(OutStream& s, AVPacket* pkt) {
    AVSubtitle sub{};
    int got = 0;
    if (avcodec_decode_subtitle2(s.dec.get(), &sub, &got, pkt) < 0 || !got) return;
    struct Free {
        AVSubtitle* sub;
        ~Free() { avsubtitle_free(sub); }
    } freeSub{&sub};
    if (pkt->pts == AV_NOPTS_VALUE) return;
    const std::int64_t startUs =
        av_rescale_q(pkt->pts + av_rescale_q(inputs[current].tsOffsetUs, AV_TIME_BASE_Q, s.in->time_base),
                     s.in->time_base, AV_TIME_BASE_Q) -
        settings.startUs.value_or(0) + std::int64_t{sub.start_display_time} * 1000;
    if (startUs < 0) return;
    if (settings.durationUs && startUs >= *settings.durationUs) return;
    sub.pts = startUs;
    sub.end_display_time -= sub.start_display_time;
    sub.start_display_time = 0;
    std::vector<std::uint8_t> buffer(1 << 20);
    const int size = avcodec_encode_subtitle(s.enc.get(), buffer.data(), static_cast<int>(buffer.size()), &sub);
    if (size <= 0) return;
    PacketPtr packet = MakePacket();
    if (!packet || av_new_packet(packet.get(), size) < 0) Fail("Out of memory");
    std::memcpy(packet->data, buffer.data(), static_cast<std::size_t>(size));
    packet->pts = packet->dts = startUs;
    packet->duration = std::int64_t{sub.end_display_time} * 1000;
    Mux(s, packet.get(), AV_TIME_BASE_Q);
}

void Transcoder::State::WriteHeader() {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::path(outputName);
    for (const auto& name : inputNames) {
        if (std::filesystem::equivalent(target, std::filesystem::path(name), ec)) {
            Fail("The output would replace the input " + outputName);
        }
    }
    Check(avio_open2(&out->pb, out->url, AVIO_FLAG_WRITE, nullptr, nullptr),
          "Cannot create " + outputName);
    outputCreated = true;
    Dictionary opts = MakeDictionary(settings.formatOptions);
    AVDictionary* raw = opts.release();
    const int rc = avformat_write_header(out.get(), &raw);
    opts.reset(raw);
    Check(rc, "Cannot write the header of " + outputName);
}

OutStream* Transcoder::State::StreamFor(const AVPacket* pkt) {
    const AVStream* st = inputs[current].ctx->streams[pkt->stream_index];
    for (auto& s : streams) {
        if (s.in == st) return &s;
    }
    return nullptr;
}

void Transcoder::State::Mux(OutStream& s, AVPacket* pkt, AVRational fromTimeBase) {
    av_packet_rescale_ts(pkt, fromTimeBase, s.out->time_base);
    pkt->stream_index = s.out->index;
    KeepDtsRising(s, pkt);
    if (pkt->pts != AV_NOPTS_VALUE) {
        const std::int64_t end =
            av_rescale_q(pkt->pts + pkt->duration, s.out->time_base, AV_TIME_BASE_Q);
        positionUs = std::max(positionUs, end);
    }
    Check(av_interleaved_write_frame(out.get(), pkt), "Cannot write to " + outputName);
}

// A packet whose decoding time does not rise past the previous one's (audio
// frames of an MPEG program stream may overlap by a few samples) is moved
// just after it, as the FFmpeg tools do, instead of being refused by the muxer.
void Transcoder::State::KeepDtsRising(OutStream& s, AVPacket* pkt) const {
    if (out->oformat->flags & AVFMT_NOTIMESTAMPS) return;
    if (pkt->dts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && pkt->dts > pkt->pts) {
        // Decoded after it is shown: take the middle one of the two times and
        // the earliest time still free.
        const std::int64_t next = s.lastMuxDts == AV_NOPTS_VALUE ? pkt->pts : s.lastMuxDts + 1;
        const std::int64_t middle = pkt->pts + pkt->dts + next -
                                    std::min({pkt->pts, pkt->dts, next}) -
                                    std::max({pkt->pts, pkt->dts, next});
        pkt->pts = pkt->dts = middle;
    }
    if (pkt->dts != AV_NOPTS_VALUE && s.lastMuxDts != AV_NOPTS_VALUE) {
        const std::int64_t lowest = s.lastMuxDts + !(out->oformat->flags & AVFMT_TS_NONSTRICT);
        if (pkt->dts < lowest) {
            if (pkt->pts >= pkt->dts) pkt->pts = std::max(pkt->pts, lowest);
            pkt->dts = lowest;
        }
    }
    s.lastMuxDts = pkt->dts;
}

void Transcoder::State::CopyPacket(OutStream& s, AVPacket* pkt) {
    const InputFile& input = inputs[current];
    const std::int64_t offset = av_rescale_q(input.tsOffsetUs, AV_TIME_BASE_Q, s.in->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
    const std::int64_t startUs = settings.startUs.value_or(0);
    const std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    const std::int64_t tsUs = ts == AV_NOPTS_VALUE ? s.lastPositionUs
                                                   : av_rescale_q(ts, s.in->time_base, AV_TIME_BASE_Q);
    if (!joined && settings.durationUs && tsUs - startUs >= *settings.durationUs) {
        s.finished = true;
        return;
    }
    if (input.settings.durationUs && tsUs - input.beginUs >= *input.settings.durationUs) {
        if (!joined) s.finished = true;
        return;
    }
    if (joined) {
        s.endUs = std::max(s.endUs, tsUs + av_rescale_q(pkt->duration, s.in->time_base, AV_TIME_BASE_Q));
    }
    if (!s.copyStarted) {
        if (s.type == AVMEDIA_TYPE_VIDEO && !(pkt->flags & AV_PKT_FLAG_KEY)) return;
        if (ts != AV_NOPTS_VALUE && tsUs < startUs) return;
        s.copyStarted = true;
    }
    s.lastPositionUs = tsUs;
    const std::int64_t shift = av_rescale_q(startUs, AV_TIME_BASE_Q, s.in->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= shift;
    Mux(s, pkt, s.in->time_base);
}

void Transcoder::State::Decode(OutStream& s, const AVPacket* pkt) {
    int rc = avcodec_send_packet(s.dec.get(), pkt);
    if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR(EAGAIN)) return;  // damaged data: go on
    for (;;) {
        rc = avcodec_receive_frame(s.dec.get(), frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) break;
        frame->pts = frame->best_effort_timestamp;
        PushFrame(s, frame.get());
        av_frame_unref(frame.get());
        if (s.finished) break;
    }
}

void Transcoder::State::PushFrame(OutStream& s, AVFrame* in) {
    if (s.finished) return;
    const InputFile& input = inputs[current];
    AVFrame* toSend = in;
    std::int64_t startUs = 0, endUs = 0;
    if (s.type == AVMEDIA_TYPE_VIDEO) {
        if (in->pts == AV_NOPTS_VALUE) in->pts = 0;
        if (input.burner) {
            input.burner->Burn(in, av_rescale_q(in->pts, s.in->time_base, AV_TIME_BASE_Q));
        }
        in->pts += av_rescale_q(input.tsOffsetUs, AV_TIME_BASE_Q, s.in->time_base);
        if (s.in->sample_aspect_ratio.num) in->sample_aspect_ratio = s.in->sample_aspect_ratio;
        startUs = av_rescale_q(in->pts, s.in->time_base, AV_TIME_BASE_Q);
        in->pts = av_rescale_q(in->pts, s.in->time_base, s.srcTimeBase);
        AVRational rate = s.dec->framerate;
        endUs = startUs + (rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : 40000);
        if (in->width != s.srcWidth || in->height != s.srcHeight || in->format != s.srcFormat) {
            // The filters were set up for the first picture format; later
            // pictures (and joined inputs) are brought to it.
            s.conform.reset(sws_getCachedContext(
                s.conform.release(), in->width, in->height, static_cast<AVPixelFormat>(in->format),
                s.srcWidth, s.srcHeight, s.srcFormat, SWS_BICUBIC, nullptr, nullptr, nullptr));
            if (!s.conform) return;
            if (!s.conformed) s.conformed = MakeFrame();
            av_frame_unref(s.conformed.get());
            s.conformed->width = s.srcWidth;
            s.conformed->height = s.srcHeight;
            s.conformed->format = s.srcFormat;
            if (av_frame_get_buffer(s.conformed.get(), 0) < 0) return;
            sws_scale(s.conform.get(), in->data, in->linesize, 0, in->height, s.conformed->data,
                      s.conformed->linesize);
            av_frame_copy_props(s.conformed.get(), in);
            toSend = s.conformed.get();
        }
    } else {
        const AVRational tb{1, in->sample_rate};
        if (in->pts != AV_NOPTS_VALUE) {
            in->pts = av_rescale_q(in->pts, s.in->time_base, tb) +
                      av_rescale_q(input.tsOffsetUs, AV_TIME_BASE_Q, tb);
        } else {
            in->pts = av_rescale_q(s.nextAudioPts, AVRational{1, s.srcSampleRate}, tb);
        }
        startUs = av_rescale_q(in->pts, tb, AV_TIME_BASE_Q);
        endUs = av_rescale_q(in->pts + in->nb_samples, tb, AV_TIME_BASE_Q);
        toSend = ConformAudio(s, in);
        if (!toSend) return;
        s.nextAudioPts = toSend->pts + toSend->nb_samples;
    }
    if (joined) {
        // Each joined input is cut to its own -ss and -t here.
        if (startUs < input.beginUs) return;
        if (input.settings.durationUs && startUs - input.beginUs >= *input.settings.durationUs) return;
        s.endUs = std::max(s.endUs, endUs);
    }
    if (s.type == AVMEDIA_TYPE_VIDEO && output.videoInputHook && hooks.input) {
        Hook(s, toSend, hooks.input);
    }
    const int rc = av_buffersrc_add_frame_flags(s.src, toSend, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (rc < 0) Fail("Cannot filter the " + std::string(av_get_media_type_string(s.type)) + ": " +
                     ErrorText(rc));
    PullFiltered(s);
}

// Audio of a joined input with another rate, layout or sample format is
// brought to what the filters were set up for.
AVFrame* Transcoder::State::ConformAudio(OutStream& s, AVFrame* in) {
    if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        // A decoder that names no layout gets the usual one for its channels,
        // as the filters were set up with.
        const int channels = in->ch_layout.nb_channels;
        av_channel_layout_uninit(&in->ch_layout);
        av_channel_layout_default(&in->ch_layout, channels);
    }
    if (in->sample_rate == s.srcSampleRate && in->format == s.srcSampleFormat &&
        av_channel_layout_compare(&in->ch_layout, &s.srcLayout) == 0) {
        return in;
    }
    if (!s.resample) {
        SwrContext* raw = nullptr;
        const int rc = swr_alloc_set_opts2(&raw, &s.srcLayout, s.srcSampleFormat, s.srcSampleRate,
                                           &in->ch_layout, static_cast<AVSampleFormat>(in->format),
                                           in->sample_rate, 0, nullptr);
        s.resample.reset(raw);
        if (rc < 0 || swr_init(s.resample.get()) < 0) Fail("Cannot convert the audio of a joined input");
        s.resampled = MakeFrame();
    }
    av_frame_unref(s.resampled.get());
    AVFrame* out = s.resampled.get();
    out->sample_rate = s.srcSampleRate;
    out->format = s.srcSampleFormat;
    av_channel_layout_copy(&out->ch_layout, &s.srcLayout);
    if (swr_convert_frame(s.resample.get(), out, in) < 0) return nullptr;
    if (out->nb_samples == 0) return nullptr;
    out->pts = av_rescale_q(in->pts, AVRational{1, in->sample_rate}, AVRational{1, s.srcSampleRate});
    return out;
}

// Hands a picture to a frame hook as 24-bit BGR and takes the changed
// picture back in the frame's own format. Accurate rounding keeps a grey
// picture grey through the round trip (plain rounding tints it green).
constexpr int kHookScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND;

void Transcoder::State::Hook(OutStream& s, AVFrame*& frame, const FrameHook& hook) {
    const int w = frame->width, h = frame->height;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const int stride = (w * 3 + 3) & ~3;
    // swscale's vector code reads a little past the last row of the picture it
    // converts back; the padding keeps those reads inside the buffer.
    s.hookPicture.resize(static_cast<std::size_t>(stride) * (h + 1) + AV_INPUT_BUFFER_PADDING_SIZE);
    s.toHook.reset(sws_getCachedContext(s.toHook.release(), w, h, format, w, h, AV_PIX_FMT_BGR24,
                                        kHookScaleFlags, nullptr, nullptr, nullptr));
    s.fromHook.reset(sws_getCachedContext(s.fromHook.release(), w, h, AV_PIX_FMT_BGR24, w, h, format,
                                          kHookScaleFlags, nullptr, nullptr, nullptr));
    if (!s.toHook || !s.fromHook) Fail("Cannot convert pictures for the frame hook");
    std::uint8_t* picture[4] = {s.hookPicture.data(), nullptr, nullptr, nullptr};
    int pictureStride[4] = {stride, 0, 0, 0};
    sws_scale(s.toHook.get(), frame->data, frame->linesize, 0, h, picture, pictureStride);
    {
        std::unique_lock<std::mutex> lock;
        if (hooks.lock) lock = std::unique_lock(*hooks.lock);
        hook(hooks.task, s.hookPicture.data(), w, h, stride);
    }
    if (!s.hooked) s.hooked = MakeFrame();
    av_frame_unref(s.hooked.get());
    s.hooked->width = w;
    s.hooked->height = h;
    s.hooked->format = format;
    if (av_frame_get_buffer(s.hooked.get(), 0) < 0) Fail("Out of memory");
    av_frame_copy_props(s.hooked.get(), frame);
    sws_scale(s.fromHook.get(), picture, pictureStride, 0, h, s.hooked->data, s.hooked->linesize);
    frame = s.hooked.get();
}

void Transcoder::State::PullFiltered(OutStream& s) {
    for (;;) {
        const int rc = av_buffersink_get_frame(s.sink, filtered.get());
        if (rc == AVERROR(EAGAIN)) return;
        if (rc == AVERROR_EOF) {
            // The trims ended the stream: drain the encoder once.
            if (!s.finished) {
                s.finished = true;
                SendToEncoder(s, nullptr);
            }
            return;
        }
        Check(rc, "Cannot read filtered frames");
        if (s.type == AVMEDIA_TYPE_VIDEO) {
            EncodeVideo(s, filtered.get());
        } else {
            EncodeAudio(s, filtered.get());
        }
        av_frame_unref(filtered.get());
    }
}

void Transcoder::State::EncodeVideo(OutStream& s, AVFrame* f) {
    if (output.videoOutputHook && hooks.output) Hook(s, f, hooks.output);
    const AVRational filterTb = av_buffersink_get_time_base(s.sink);
    const AVRational encTb = s.enc->time_base;
    const std::int64_t startUs = settings.startUs.value_or(0);
    double syncIpts = f->pts == AV_NOPTS_VALUE
                          ? static_cast<double>(s.syncOpts)
                          : (f->pts * av_q2d(filterTb) - startUs / 1e6) / av_q2d(encTb);
    const AVRational filterRate = av_buffersink_get_frame_rate(s.sink);
    // A frame lasts one output frame, or less when the filters give a higher rate.
    // (Joined inputs have rates of their own: each picture counts as one.)
    double duration = 1.0;
    if (!joined && filterRate.num > 0 && filterRate.den > 0) {
        duration = 1.0 / (av_q2d(filterRate) * av_q2d(encTb));
    }
    double delta0 = syncIpts - static_cast<double>(s.syncOpts);
    double delta = delta0 + duration;
    if (delta0 < 0 && delta > 0 && s.sync != VideoSync::Passthrough) {
        if (delta0 >= -0.6) syncIpts = static_cast<double>(s.syncOpts);
        duration += delta0;
        delta0 = 0;
    }
    long long frames = 1;
    switch (s.sync) {
        case VideoSync::StartCfr:
            if (s.framesOut == 0 && delta0 >= 0.5) {
                delta = duration;
                delta0 = 0;
                s.syncOpts = std::llround(syncIpts);
            }
            [[fallthrough]];
        case VideoSync::Cfr:
            if (delta < -1.1) {
                frames = 0;
            } else if (delta > 1.1) {
                frames = std::lrint(delta);
            }
            break;
        case VideoSync::Vfr:
            if (delta <= -0.6) {
                frames = 0;
            } else if (delta > 0.6) {
                s.syncOpts = std::llrint(syncIpts);
            }
            break;
        case VideoSync::Passthrough:
            s.syncOpts = std::llrint(syncIpts);
            break;
    }
    for (long long i = 0; i < frames; ++i) {
        f->pts = s.syncOpts;
        f->pict_type = AV_PICTURE_TYPE_NONE;
        f->quality = s.enc->global_quality;  // -qscale reaches the encoder through each frame
        f->sample_aspect_ratio = s.enc->sample_aspect_ratio;
        SendToEncoder(s, f);
        ++s.syncOpts;
        ++s.framesOut;
    }
}

void Transcoder::State::EncodeAudio(OutStream& s, AVFrame* f) {
    const AVRational filterTb = av_buffersink_get_time_base(s.sink);
    if (f->pts != AV_NOPTS_VALUE) {
        f->pts = av_rescale_q(f->pts, filterTb, s.enc->time_base) -
                 av_rescale_q(settings.startUs.value_or(0), AV_TIME_BASE_Q, s.enc->time_base);
    } else {
        f->pts = s.syncOpts;
    }
    s.syncOpts = f->pts + f->nb_samples;
    SendToEncoder(s, f);
}

void Transcoder::State::SendToEncoder(OutStream& s, AVFrame* f) {
    int rc = avcodec_send_frame(s.enc.get(), f);
    if (rc == AVERROR_EOF) return;
    Check(rc, std::string("Cannot encode the ") + av_get_media_type_string(s.type));
    for (;;) {
        rc = avcodec_receive_packet(s.enc.get(), encoded.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        Check(rc, std::string("Cannot encode the ") + av_get_media_type_string(s.type));
        if (s.type == AVMEDIA_TYPE_VIDEO && encoded->duration <= 0) encoded->duration = 1;
        Mux(s, encoded.get(), s.enc->time_base);
        av_packet_unref(encoded.get());
    }
}

void Transcoder::State::Flush(OutStream& s) {
    if (s.copy || s.finished || s.type == AVMEDIA_TYPE_SUBTITLE) {
        s.finished = true;
        return;
    }
    Decode(s, nullptr);
    if (s.finished) return;
    Check(av_buffersrc_add_frame_flags(s.src, nullptr, 0), "Cannot end the filters");
    PullFiltered(s);
    if (!s.finished) {
        s.finished = true;
        SendToEncoder(s, nullptr);
    }
}

// Ends the current input of a joined task and starts reading the next one,
// its time stamps going on where the last one ended.
bool Transcoder::State::NextInput() {
    if (current + 1 >= inputs.size()) return false;
    std::int64_t endUs = inputs[current].beginUs;
    for (auto& s : streams) {
        if (s.dec && s.in && s.type != AVMEDIA_TYPE_SUBTITLE) Decode(s, nullptr);
        endUs = std::max(endUs, s.endUs);
    }
    ++current;
    InputFile& input = inputs[current];
    input.beginUs = endUs;
    input.tsOffsetUs += endUs;
    AVFormatContext* ic = input.ctx.get();
    for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
    KeepSubpictures(input);
    for (auto& s : streams) {
        const int index = s.type == AVMEDIA_TYPE_SUBTITLE ? -1 : BestStream(ic, s.type);
        if (index < 0) {
            s.in = nullptr;  // this input has nothing for the stream
            continue;
        }
        AVStream* next = ic->streams[index];
        if (s.copy) {
            const AVCodecParameters* a = s.out->codecpar;
            const AVCodecParameters* b = next->codecpar;
            if (a->codec_id != b->codec_id || a->width != b->width || a->height != b->height ||
                a->sample_rate != b->sample_rate ||
                a->ch_layout.nb_channels != b->ch_layout.nb_channels) {
                Fail("A copied stream cannot join inputs of another kind: " + inputNames[current]);
            }
        }
        next->discard = AVDISCARD_DEFAULT;
        s.in = next;
        s.resample.reset();  // made anew for this input's audio format
        if (!s.copy) OpenDecoder(s, input);
    }
    return true;
}

// The subpicture streams an input burns in are read along with the
// converted streams.
void Transcoder::State::KeepSubpictures(InputFile& input) {
    if (!input.burner) return;
    for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
        if (SubpictureBurner::IsSubpictureStream(input.ctx->streams[i])) {
            input.ctx->streams[i]->discard = AVDISCARD_DEFAULT;
        }
    }
}

bool Transcoder::State::AllFinished() const {
    // Subtitles come and go; they never keep the run going on their own.
    return std::all_of(streams.begin(), streams.end(), [](const OutStream& s) {
        return s.finished || s.type == AVMEDIA_TYPE_SUBTITLE;
    });
}

Transcoder::Transcoder(const std::vector<TaskInput>& inputs, const TaskOutput& output,
                       TaskHooks hooks)
    : state_(std::make_unique<State>()) {
    State& st = *state_;
    st.output = output;
    st.hooks = std::move(hooks);
    if (!st.packet || !st.frame || !st.filtered || !st.encoded) Fail("Out of memory");
    st.OpenInputs(inputs);
    st.outputName = output.name;
    try {
        st.settings = ParseOutputOptions(output.options, [&] { return GuessNorm(st.inputs); });
    } catch (const OptionError& e) {
        Fail(e.what());
    }
    // Streams nobody converts are not even demuxed.
    for (auto& input : st.inputs) {
        for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
            input.ctx->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    st.SetUpOutput();
    for (auto& input : st.inputs) State::KeepSubpictures(input);

    std::int64_t total = 0;
    for (const InputFile& in : st.inputs) {
        std::int64_t length = in.ctx->duration == AV_NOPTS_VALUE ? 0 : in.ctx->duration;
        length -= in.settings.startUs.value_or(0);
        if (in.settings.durationUs) length = std::min(length, *in.settings.durationUs);
        total += std::max<std::int64_t>(length, 0);
    }
    if (!st.joined) {
        total -= st.settings.startUs.value_or(0);
        if (st.settings.durationUs) total = std::min(total, *st.settings.durationUs);
    }
    st.totalUs = std::max<std::int64_t>(total, 0);
}

Transcoder::~Transcoder() = default;

std::int64_t Transcoder::TotalUs() const { return state_->totalUs; }

bool Transcoder::Stopped() const { return state_->stopped; }

void Transcoder::Run(const std::atomic<bool>& stop, const ProgressCallback& progress,
                     int progressIntervalMs) {
    State& st = *state_;
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();
    auto report = [&] {
        if (progress) progress(std::min(st.positionUs, st.totalUs > 0 ? st.totalUs : st.positionUs),
                               st.totalUs);
    };
    try {
        st.WriteHeader();
        while (!st.AllFinished()) {
            AVFormatContext* ic = st.inputs[st.current].ctx.get();
            if (stop.load()) {
                st.stopped = true;
                break;
            }
            const int rc = av_read_frame(ic, st.packet.get());
            if (rc == AVERROR(EAGAIN)) continue;
            if (rc < 0) {
                if (rc != AVERROR_EOF && ic->pb && ic->pb->error) {
                    Fail("Cannot read the input: " + ErrorText(rc));
                }
                if (st.NextInput()) continue;
                break;  // end of the last input
            }
            InputFile& input = st.inputs[st.current];
            const AVStream* from = ic->streams[st.packet->stream_index];
            OutStream* s = st.StreamFor(st.packet.get());
            if (s && !s->in) s = nullptr;
            if (input.burner && SubpictureBurner::IsSubpictureStream(from)) {
                input.burner->Feed(from, st.packet.get());
            } else if (s && !s->finished) {
                if (s->copy) {
                    st.CopyPacket(*s, st.packet.get());
                } else if (s->type == AVMEDIA_TYPE_SUBTITLE) {
                    st.ConvertSubtitle(*s, st.packet.get());
                } else {
                    st.Decode(*s, st.packet.get());
                }
            }
            av_packet_unref(st.packet.get());
            if (Clock::now() - lastReport >= std::chrono::milliseconds(progressIntervalMs)) {
                lastReport = Clock::now();
                report();
            }
        }
        if (!st.stopped) {
            for (auto& s : st.streams) st.Flush(s);
        }
        Check(av_write_trailer(st.out.get()), "Cannot finish " + st.outputName);
        avio_closep(&st.out->pb);
    } catch (const TranscodeError&) {
        if (st.outputCreated) {
            // A half-written output of this task is no use to anybody.
            avio_closep(&st.out->pb);
            std::error_code ec;
            std::filesystem::remove(std::filesystem::path(st.outputName), ec);
        }
        throw;
    }
    if (!st.stopped) st.positionUs = std::max(st.positionUs, st.totalUs);
    report();
}

std::string CheckInput(const TaskInput& input) {
    try {
        ParseInputOptions(input.options);
    } catch (const OptionError& e) {
        return e.what();
    }
    std::string error;
    return OpenInput(input.name, error) ? std::string() : error;
}

}  // namespace clivora::media
