/*
 * Picks a task's subtitle stream and converts subtitles from one codec to another. ChooseSubtitles
 * names the stream and the encoder; the SubtitleStream constructor then opens a decoder and an
 * encoder, and Take carries each packet through both to the muxer. Times are held in microseconds
 * on the output's clock between decoding and writing. A cue that cannot be decoded or encoded is
 * dropped and the task goes on, while a failed setup or allocation ends in Fail.
 */
#include "SubtitleStream.h"

#include <cstring>
#include <vector>

#include "TranscodeSupport.h"

namespace clivora::media {
namespace {

// Whether a codec's subtitles are text, pictures, or (0) it does not say.
int SubtitleKinds(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d ? d->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB) : 0;
}

}  // namespace

// Copied when asked and the container takes it; otherwise converted to the
// container's own subtitle codec when both are text or both are pictures.
int ChooseSubtitles(const AVFormatContext* ic, const AVOutputFormat* format, bool copy,
                    std::string& codecName) {
    // Null when the container has no subtitle codec of its own or no encoder for it is built in;
    // copying does not need it.
    const AVCodec* encoder = avcodec_find_encoder(format->subtitle_codec);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVCodecID id = ic->streams[i]->codecpar->codec_id;
        if (ic->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        if (copy) {
            // Only a clear "no" (0) skips the stream; a container that cannot tell returns a
            // negative value, and the stream is then taken.
            if (avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) == 0) continue;
            codecName = "copy";
            return static_cast<int>(i);
        }
        if (!encoder || !avcodec_find_decoder(id)) return -1;
        const int in = SubtitleKinds(id);
        const int out = SubtitleKinds(encoder->id);
        // A shared bit means text to text or pictures to pictures. A codec that states no kind
        // gets the benefit of the doubt. Without copying, the first subtitle stream decides the
        // result: later ones are not tried.
        if ((in & out) || !in || !out) {
            codecName = encoder->name;
            return static_cast<int>(i);
        }
        return -1;
    }
    return -1;
}

// The decoder has to be opened first, because the encoder takes its picture size and style header
// from it.
SubtitleStream::SubtitleStream(const InputFile& input, AVStream* in, const AVCodec* codec,
                               const StreamContext& task)
    : OutputStream(AVMEDIA_TYPE_SUBTITLE, in, task) {
    const AVCodec* decoder = avcodec_find_decoder(in->codecpar->codec_id);
    if (!decoder) Fail(std::string("No decoder for ") + avcodec_get_name(in->codecpar->codec_id));
    dec_ = NewCodecContext(decoder);
    Check(avcodec_parameters_to_context(dec_.get(), in->codecpar), "Cannot set up the decoder");
    dec_->pkt_timebase = in->time_base;
    OpenCodec(dec_.get(), decoder,
              {{"threads", DecoderThreads(input.settings.threads, task.settings, in->codecpar)}},
              "decoder");

    enc_ = NewCodecContext(codec);
    AVCodecContext* enc = enc_.get();
    enc->time_base = AV_TIME_BASE_Q;
    enc->width = dec_->width;
    enc->height = dec_->height;
    if (dec_->subtitle_header && dec_->subtitle_header_size > 0) {
        // The style header of text subtitles goes along with them.
        const int size = dec_->subtitle_header_size;
        // Allocated with FFmpeg's allocator because avcodec_free_context releases it; the extra
        // zeroed byte leaves the header terminated.
        enc->subtitle_header =
            static_cast<uint8_t*>(av_mallocz(static_cast<std::size_t>(size) + 1));
        if (!enc->subtitle_header) Fail("Out of memory");
        std::memcpy(enc->subtitle_header, dec_->subtitle_header, static_cast<std::size_t>(size));
        enc->subtitle_header_size = size;
    }
    // Must be set before the encoder opens, and the parameters are copied after it, so that they
    // include the header data the encoder produces.
    if (task.muxer.WantsGlobalHeader()) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    OpenCodec(enc, codec, {}, "encoder");
    Check(avcodec_parameters_from_context(out_->codecpar, enc),
          "Cannot set up the subtitle stream");
    // Milliseconds are a request: the muxer may choose another time base when it writes its
    // header.
    out_->time_base = AVRational{1, 1000};
}

void SubtitleStream::StartInput(AVStream* next, InputFile& input) {
    (void)next;
    // The base class gets no stream, even when the next input has one.
    OutputStream::StartInput(nullptr, input);
}

void SubtitleStream::Take(AVPacket* pkt, InputFile& input) {
    AVSubtitle sub{};
    int got = 0;
    if (avcodec_decode_subtitle2(dec_.get(), &sub, &got, pkt) < 0 || !got) return;
    // Frees the decoded subtitle on every way out from here on, the early returns included.
    struct Free {
        AVSubtitle* sub;
        ~Free() { avsubtitle_free(sub); }
    } freeSub{&sub};
    if (pkt->pts == AV_NOPTS_VALUE) return;
    const OutputSettings& settings = task_.settings;
    // Moves the cue to the output's clock. A packet at 12 s with an input offset of -10 s, an
    // output start of 1 s and a display start of 500 ms lands at 1.5 s.
    const std::int64_t startUs =
        av_rescale_q(pkt->pts + input.OffsetIn(in_->time_base), in_->time_base, AV_TIME_BASE_Q) -
        settings.startUs.value_or(0) + std::int64_t{sub.start_display_time} * 1000;
    // A cue that begins before the output does is dropped whole, even if it would still be showing
    // at the start.
    if (startUs < 0) return;
    if (settings.durationUs && startUs >= *settings.durationUs) return;
    sub.pts = startUs;
    // The display start is already part of sub.pts, and avcodec_encode_subtitle refuses one that
    // is not 0. The end is shifted first because it needs the old start: 500 to 3000 becomes 0 to
    // 2500.
    sub.end_display_time -= sub.start_display_time;
    sub.start_display_time = 0;
    std::vector<std::uint8_t> buffer(1 << 20);
    const int size =
        avcodec_encode_subtitle(enc_.get(), buffer.data(), static_cast<int>(buffer.size()), &sub);
    // Covers both an encoder error and a cue that encodes to nothing.
    if (size <= 0) return;
    PacketPtr packet = MakePacket();
    if (!packet || av_new_packet(packet.get(), size) < 0) Fail("Out of memory");
    std::memcpy(packet->data, buffer.data(), static_cast<std::size_t>(size));
    packet->pts = packet->dts = startUs;
    packet->duration = std::int64_t{sub.end_display_time} * 1000;
    task_.muxer.Write(out_, packet.get(), AV_TIME_BASE_Q);
}

}  // namespace clivora::media
