/*
 * Carries one stream from the input's packets to the muxer: trim texts for the filters, decoding,
 * filtering and encoding. Decode passes each picture or sound frame to Frame; Filter feeds the
 * filter graph, PullFiltered hands what comes out to Encode, and SendToEncoder writes the
 * resulting packets. The decoder must be open before Decode and the encoder before SendToEncoder.
 * At the end, Flush empties decoder, filters and encoder in that order, and the atomic finished_
 * makes sure that the encoder is drained once, whether the trims or the input end the stream.
 */
#include "OutputStream.h"

#include <algorithm>
#include <cstring>

#include "Input.h"
#include "Logging.h"
#include "TranscodeSupport.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
}

namespace clivora::media {

// The output stream is added during construction, so the order in which these objects are built is
// the order of the streams in the file.
OutputStream::OutputStream(AVMediaType type, AVStream* in, const StreamContext& task)
    : type_(type), in_(in), out_(task.muxer.AddStream(in)), task_(task) {
    // Makes the demuxer deliver this stream's packets even if its discard level was raised before.
    in->discard = AVDISCARD_DEFAULT;
}

std::string OutputStream::InputTrim(const InputFile& input) const {
    if (task_.joined) return "";
    std::optional<std::int64_t> start = input.settings.startUs;
    std::optional<std::int64_t> duration = input.settings.durationUs;
    if (const DvdOptions* dvd = DvdOptionsOf(input.ctx.get())) {
        // A chapter range's sound may start a little before its first picture
        // and end a little after its last: both are cut to the range.
        start = start.value_or(0);
        // A duration set by the user wins over the range's. Otherwise a 60 s range started at 20 s
        // leaves 40 s; an unknown length (-1) adds no limit.
        if (!duration && dvd->durationUs > 0)
            duration = std::max<std::int64_t>(dvd->durationUs - *start, 0);
    }
    std::string args;
    // Only whether a start is set matters here, not its value: a start of 5 s with a duration of
    // 10 s gives "starti=0:durationi=10000000us".
    if (start) args = "starti=0";
    if (duration) {
        if (!args.empty()) args += ':';
        args.append("durationi=").append(std::to_string(*duration)).append("us");
    }
    return args;
}

std::string OutputStream::OutputTrim() const {
    const OutputSettings& settings = task_.settings;
    if (task_.joined) return "";
    std::string trim;
    // Unlike InputTrim, this writes the start itself: 2 s and 5 s give
    // "starti=2000000us:durationi=5000000us".
    if (settings.startUs) trim = "starti=" + std::to_string(*settings.startUs) + "us";
    if (settings.durationUs) {
        if (!trim.empty()) trim += ':';
        trim.append("durationi=").append(std::to_string(*settings.durationUs)).append("us");
    }
    return trim;
}

void OutputStream::StartInput(AVStream* next, InputFile& input) {
    (void)input;
    in_ = next;
}

void DecodedStream::StartInput(AVStream* next, InputFile& input) {
    OutputStream::StartInput(next, input);
    // Each input that has this stream gets a fresh decoder, as its codec parameters may differ
    // from the last one's. A null `next` opens nothing, since in_ is then null and OpenDecoder
    // reads from it.
    if (next) OpenDecoder(input);
}

void DecodedStream::OpenDecoder(const InputFile& input) {
    const AVCodec* decoder = avcodec_find_decoder(in_->codecpar->codec_id);
    if (!decoder) Fail(std::string("No decoder for ") + avcodec_get_name(in_->codecpar->codec_id));
    dec_ = NewCodecContext(decoder);
    Check(avcodec_parameters_to_context(dec_.get(), in_->codecpar), "Cannot set up the decoder");
    // Set before the codec is opened, so that the decoder knows the unit of the packets' time
    // stamps from the start.
    dec_->pkt_timebase = in_->time_base;
    dec_->framerate = av_guess_frame_rate(input.ctx.get(), in_, nullptr);
    OpenCodec(dec_.get(), decoder,
              {{"threads", DecoderThreads(input.settings.threads, task_.settings, in_->codecpar)}},
              "decoder");
}

void DecodedStream::Decode(const AVPacket* pkt, InputFile& input) {
    // A null packet starts draining the decoder. End of file and EAGAIN still go on to the loop,
    // so frames that are already decoded come out.
    int rc = avcodec_send_packet(dec_.get(), pkt);
    if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR(EAGAIN)) return;  // damaged data: go on
    for (;;) {
        rc = avcodec_receive_frame(dec_.get(), decoded_.get());
        if (rc < 0) break;  // more input needed, the end, or damaged data
        // The best-effort time also covers frames that carry no usable time stamp of their own.
        decoded_->pts = decoded_->best_effort_timestamp;
        if (!Finished()) Frame(decoded_.get(), input);
        av_frame_unref(decoded_.get());
        // Frame may itself have ended the stream by reaching a trim, and then the frames left in
        // the decoder are not wanted.
        if (Finished()) break;
    }
}

EncodedStream::EncodedStream(AVMediaType type, AVStream* in, const StreamContext& task)
    : DecodedStream(type, in, task) {
    if (!decoded_ || !filtered_ || !encoded_) Fail("Out of memory");
}

EncodedStream::~EncodedStream() {
    // The destructor's body runs before the members are released, so the encoder is still open and
    // can take a picture.
    if (HangsWithoutPicture()) FeedBlankPicture();
}

bool EncodedStream::HangsWithoutPicture() const {
    // An encoder that was never made or never opened, as after a failed setup, needs no picture.
    return !fed_ && enc_ && avcodec_is_open(enc_.get()) && enc_->codec &&
           std::strcmp(enc_->codec->name, "libsvtav1") == 0;
}

// Runs from the destructor, so failures return quietly instead of throwing. The packets it
// produces are dropped and never reach the muxer.
void EncodedStream::FeedBlankPicture() {
    FramePtr blank = MakeFrame();
    if (!blank) return;
    blank->format = enc_->pix_fmt;
    blank->width = enc_->width;
    blank->height = enc_->height;
    if (av_frame_get_buffer(blank.get(), 0) < 0) return;
    // The fill function takes ptrdiff_t line sizes, while the frame stores them as int.
    ptrdiff_t lines[4];
    for (int plane = 0; plane < 4; ++plane) lines[plane] = blank->linesize[plane];
    av_image_fill_black(blank->data, lines, enc_->pix_fmt, AVCOL_RANGE_MPEG, enc_->width,
                        enc_->height);
    blank->pts = 0;
    if (avcodec_send_frame(enc_.get(), blank.get()) < 0) return;
    // Drained, so that it closes without a complaint.
    if (avcodec_send_frame(enc_.get(), nullptr) < 0) return;
    while (avcodec_receive_packet(enc_.get(), encoded_.get()) >= 0) av_packet_unref(encoded_.get());
}

void EncodedStream::Filter(AVFrame* frame) {
    // With KEEP_REF the graph takes its own reference and the caller's frame stays intact; Decode
    // releases that one itself.
    const int rc = av_buffersrc_add_frame_flags(src_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (rc < 0) {
        Fail("Cannot filter the " + std::string(av_get_media_type_string(type_)) + ": " +
             ErrorText(rc));
    }
    PullFiltered();
}

void EncodedStream::PullFiltered() {
    for (;;) {
        const int rc = av_buffersink_get_frame(sink_, filtered_.get());
        if (rc == AVERROR(EAGAIN)) return;
        if (rc == AVERROR_EOF) {
            // The trims ended the stream: drain the encoder once.
            if (!finished_.exchange(true)) Submit(nullptr);
            return;
        }
        Check(rc, "Cannot read filtered frames");
        Encode(filtered_.get());
        av_frame_unref(filtered_.get());
    }
}

void EncodedStream::SendToEncoder(AVFrame* frame) {
    const std::string what = std::string("Cannot encode the ") + av_get_media_type_string(type_);
    // Nothing to drain from an encoder that never got a picture.
    if (!frame && HangsWithoutPicture()) return;
    int rc = avcodec_send_frame(enc_.get(), frame);
    // Only a real frame that the encoder accepted counts; a drain request leaves fed_ as it was.
    fed_ = fed_ || (frame && rc >= 0);
    if (rc == AVERROR_EOF) return;
    Check(rc, what);
    // Reading until EAGAIN after every send leaves the encoder ready to accept the next frame.
    for (;;) {
        rc = avcodec_receive_packet(enc_.get(), encoded_.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        Check(rc, what);
        // Muxer::Write takes the output position from pts plus duration. At a time base of 1/25, a
        // last packet at 49 then ends at 50, which is 2 s; with no duration it would stop at 1.96
        // s.
        if (type_ == AVMEDIA_TYPE_VIDEO && encoded_->duration <= 0) encoded_->duration = 1;
        task_.muxer.Write(out_, encoded_.get(), enc_->time_base);
        av_packet_unref(encoded_.get());
    }
}

void EncodedStream::Flush(InputFile& input) {
    if (Finished()) return;
    // The decoder may hold back delayed frames, which must pass the filters before those are told
    // of the end.
    Decode(nullptr, input);
    if (!Finished()) EndFilters();
}

void EncodedStream::EndFilters() {
    Check(av_buffersrc_add_frame_flags(src_, nullptr, 0), "Cannot end the filters");
    PullFiltered();
    // Covers a graph that gives no end of file here; if PullFiltered already drained the encoder,
    // the exchange returns true and nothing is sent twice.
    if (!finished_.exchange(true)) Submit(nullptr);
}

// Like the tools, encoders use every processor unless -threads says otherwise.
void EncodedStream::OpenEncoder(const AVCodec* codec, char kind) {
    // A copy, so the options added below stay out of the task's settings.
    auto entries = task_.settings.CodecOptionsFor(kind);
    if (std::none_of(entries.begin(), entries.end(),
                     [](auto& e) { return e.first == "threads"; })) {
        entries.emplace_back("threads", "auto");
    }
    AddQuietOptions(codec->name, entries);
    // Must be set before the encoder is opened, because it decides whether the codec headers go
    // into the stream's extradata rather than into the packets.
    if (task_.muxer.WantsGlobalHeader()) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    OpenCodec(enc_.get(), codec, entries, "encoder");
    Check(avcodec_parameters_from_context(out_->codecpar, enc_.get()),
          std::string("Cannot set up the ") + av_get_media_type_string(type_) + " stream");
    // Only a proposal: writing the header may change it, which is why Muxer::Write converts from
    // the encoder's time base to the stream's.
    out_->time_base = enc_->time_base;
}

const AVCodec* ChooseEncoder(const Muxer& muxer, AVMediaType type, const std::string& name) {
    if (!name.empty()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
        if (!codec) Fail("Unknown encoder '" + name + "'");
        return codec;
    }
    const AVCodecID id =
        av_guess_codec(muxer.Format(), nullptr, muxer.Name().c_str(), nullptr, type);
    const AVCodec* codec = avcodec_find_encoder(id);
    // A container without a default codec for this type yields an id that no encoder matches, so
    // that case fails here too.
    if (!codec) {
        Fail(std::string("No encoder for the default ") + av_get_media_type_string(type) +
             " codec " + avcodec_get_name(id));
    }
    return codec;
}

}  // namespace clivora::media
