/*
 * Carries packets from an input to the muxer without decoding them. The constructor describes the
 * output stream after the input's; Take then moves each packet to the task's time, drops what
 * falls outside the cuts and writes the rest. For sound and pictures, StartInput first compares
 * the next input with that description, since packets of another codec or size would not fit it.
 */
#include "CopiedStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "TranscodeSupport.h"

namespace clivora::media {

CopiedStream::CopiedStream(const InputFile& input, AVMediaType type, AVStream* in,
                           const StreamContext& task)
    : OutputStream(type, in, task) {
    const AVCodecParameters* par = in->codecpar;
    Check(avcodec_parameters_copy(out_->codecpar, par), "Cannot copy the stream");
    // Keep the source's codec tag only where the muxer agrees with it.
    unsigned int tag = 0;
    const auto* tags = task.muxer.Format()->codec_tag;
    // The tag stays when the muxer has no table, when the table maps it to the same codec, or when
    // it lists no tag for this codec. Otherwise zero lets the muxer pick its own.
    if (!tags || av_codec_get_id(tags, par->codec_tag) == par->codec_id ||
        !av_codec_get_tag2(tags, par->codec_id, &tag)) {
        out_->codecpar->codec_tag = par->codec_tag;
    } else {
        out_->codecpar->codec_tag = 0;
    }
    // -tag:v names the tag of a copied picture too ("hvc1" for H.265 in MP4).
    if (type == AVMEDIA_TYPE_VIDEO && task.settings.videoTag) {
        out_->codecpar->codec_tag = *task.settings.videoTag;
    }
    out_->time_base = in->time_base;
    if (type == AVMEDIA_TYPE_VIDEO) {
        out_->avg_frame_rate = in->avg_frame_rate;
        out_->r_frame_rate = in->r_frame_rate;
        AVRational sar = av_guess_sample_aspect_ratio(input.ctx.get(), in, nullptr);
        if (task.settings.aspect) {
            // The setting is the shape of the whole picture, so it is divided by width over
            // height: 16:9 at 720x576 gives a sample aspect of 64:45.
            sar = av_mul_q(*task.settings.aspect, AVRational{par->height, par->width});
        }
        out_->sample_aspect_ratio = sar;
        out_->codecpar->sample_aspect_ratio = sar;
    }
    out_->disposition = in->disposition;
    CopySideData(in);
}

// A copied stream keeps what the source says about it beside the packets:
// the display matrix that turns a phone's picture upright, HDR mastering
// data, and the like.
void CopiedStream::CopySideData(const AVStream* in) {
    for (int i = 0; i < in->nb_side_data; ++i) {
        const AVPacketSideData& data = in->side_data[i];
        std::uint8_t* copy = av_stream_new_side_data(out_, data.type, data.size);
        if (!copy) Fail("Out of memory");
        std::memcpy(copy, data.data, data.size);
    }
}

void CopiedStream::StartInput(AVStream* next, InputFile& input) {
    if (type_ == AVMEDIA_TYPE_SUBTITLE) next = nullptr;  // from the first input only
    if (next) {
        const AVCodecParameters* a = out_->codecpar;
        const AVCodecParameters* b = next->codecpar;
        if (a->codec_id != b->codec_id || a->width != b->width || a->height != b->height ||
            a->sample_rate != b->sample_rate ||
            a->ch_layout.nb_channels != b->ch_layout.nb_channels) {
            Fail("A copied stream cannot join inputs of another kind: " + input.name);
        }
    }
    OutputStream::StartInput(next, input);
}

void CopiedStream::Take(AVPacket* pkt, InputFile& input) {
    const bool joined = task_.joined;
    const std::int64_t offset = input.OffsetIn(in_->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
    const std::int64_t startUs = task_.settings.startUs.value_or(0);
    const std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    const std::int64_t tsUs =
        ts == AV_NOPTS_VALUE ? lastPositionUs_ : av_rescale_q(ts, in_->time_base, AV_TIME_BASE_Q);
    const auto& duration = task_.settings.durationUs;
    // The end is exclusive: from 10 s with a duration of 5 s, a packet at 15 s is already out.
    if (!joined && duration && tsUs - startUs >= *duration) {
        finished_ = true;
        return;
    }
    const auto& inputDuration = input.settings.durationUs;
    if (inputDuration && tsUs - input.beginUs >= *inputDuration) {
        // A joined task only drops the packet, as later inputs may still have some to give.
        if (!joined) finished_ = true;
        return;
    }
    if (joined) {
        // Pictures arrive in decoding order, so a later packet can end earlier; the maximum keeps
        // the furthest end.
        endUs_ =
            std::max(endUs_, tsUs + av_rescale_q(pkt->duration, in_->time_base, AV_TIME_BASE_Q));
    }
    if (!started_) {
        // A copy must begin with a key picture, as the others need it for decoding. With a start
        // of 10 s and key pictures at 8 s and 12 s, the first is too early and writing begins at
        // 12 s.
        if (type_ == AVMEDIA_TYPE_VIDEO && !(pkt->flags & AV_PKT_FLAG_KEY)) return;
        if (ts != AV_NOPTS_VALUE && tsUs < startUs) return;
        started_ = true;
    }
    lastPositionUs_ = tsUs;
    // The output counts from the start cut: that packet at 12 s leaves with 2 s.
    const std::int64_t shift = av_rescale_q(startUs, AV_TIME_BASE_Q, in_->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= shift;
    task_.muxer.Write(out_, pkt, in_->time_base);
}

}  // namespace clivora::media
