#include "Muxer.h"

#include <algorithm>
#include <filesystem>

#include "Input.h"
#include "TranscodeSupport.h"

namespace clivora::media {

void Muxer::OutputFormatDeleter::operator()(AVFormatContext* ctx) const {
    if (ctx->pb && !(ctx->oformat->flags & AVFMT_NOFILE)) avio_closep(&ctx->pb);
    avformat_free_context(ctx);
}

Muxer::Muxer(const std::string& name, const OutputSettings& settings,
             const std::atomic<bool>* interrupt)
    : name_(name), interrupt_(interrupt) {
    const AVOutputFormat* format = av_guess_format(
        settings.format.empty() ? nullptr : settings.format.c_str(), name.c_str(), nullptr);
    if (!format) Fail("Unable to find a suitable output format for '" + name + "'");
    if (format->flags & AVFMT_NOFILE) {
        // Such muxers write files of their own naming (image sequences,
        // playlists with segments): only the named file may be written.
        Fail("The output format '" + std::string(format->name) + "' writes more than one file");
    }
    AVFormatContext* raw = nullptr;
    Check(avformat_alloc_output_context2(&raw, format, nullptr, ("file:" + name).c_str()),
          "Cannot create the output");
    ctx_.reset(raw);
    ctx_->max_delay = 700000;
    if (interrupt) ctx_->interrupt_callback = AVIOInterruptCB{&Muxer::Interrupted, this};
}

Muxer::~Muxer() = default;

void Muxer::CopyMetadata(const AVDictionary* metadata) {
    av_dict_copy(&ctx_->metadata, metadata, AV_DICT_DONT_OVERWRITE);
}

AVStream* Muxer::AddStream(const AVStream* from) {
    AVStream* st = avformat_new_stream(ctx_.get(), nullptr);
    if (!st) Fail("Cannot add an output stream");
    av_dict_copy(&st->metadata, from->metadata, AV_DICT_DONT_OVERWRITE);
    lastDts_.push_back(AV_NOPTS_VALUE);
    return st;
}

void Muxer::Open(const std::vector<std::string>& inputNames,
                 const std::vector<std::pair<std::string, std::string>>& options) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::path(name_);
    for (const auto& input : inputNames) {
        if (std::filesystem::equivalent(target, std::filesystem::path(input), ec)) {
            Fail("The output would replace the input " + name_);
        }
    }
    Check(avio_open2(&ctx_->pb, ctx_->url, AVIO_FLAG_WRITE, &ctx_->interrupt_callback, nullptr),
          "Cannot create " + name_);
    created_ = true;
    Dictionary opts = MakeDictionary(options);
    AVDictionary* raw = opts.release();
    const int rc = avformat_write_header(ctx_.get(), &raw);
    opts.reset(raw);
    Check(rc, "Cannot write the header of " + name_);
}

void Muxer::Write(AVStream* stream, AVPacket* pkt, AVRational fromTimeBase) {
    av_packet_rescale_ts(pkt, fromTimeBase, stream->time_base);
    pkt->stream_index = stream->index;
    std::lock_guard lock(mutex_);
    KeepDtsRising(stream->index, pkt);
    if (pkt->pts != AV_NOPTS_VALUE) {
        const std::int64_t end =
            av_rescale_q(pkt->pts + pkt->duration, stream->time_base, AV_TIME_BASE_Q);
        if (end > positionUs_.load()) positionUs_.store(end);
    }
    Check(av_interleaved_write_frame(ctx_.get(), pkt), "Cannot write to " + name_);
    ++packets_;
}

// A packet whose decoding time does not rise past the previous one's (audio
// frames of an MPEG program stream may overlap by a few samples) is moved
// just after it, as the FFmpeg tools do, instead of being refused by the muxer.
void Muxer::KeepDtsRising(int index, AVPacket* pkt) {
    const int flags = ctx_->oformat->flags;
    if (flags & AVFMT_NOTIMESTAMPS) return;
    std::int64_t& last = lastDts_[static_cast<std::size_t>(index)];
    if (pkt->dts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && pkt->dts > pkt->pts) {
        // Decoded after it is shown: take the middle one of the two times and
        // the earliest time still free.
        const std::int64_t next = last == AV_NOPTS_VALUE ? pkt->pts : last + 1;
        const std::int64_t middle = pkt->pts + pkt->dts + next -
                                    std::min({pkt->pts, pkt->dts, next}) -
                                    std::max({pkt->pts, pkt->dts, next});
        pkt->pts = pkt->dts = middle;
    }
    if (pkt->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE) {
        const std::int64_t lowest = last + !(flags & AVFMT_TS_NONSTRICT);
        if (pkt->dts < lowest) {
            if (pkt->pts >= pkt->dts) pkt->pts = std::max(pkt->pts, lowest);
            pkt->dts = lowest;
        }
    }
    last = pkt->dts;
}

int Muxer::Interrupted(void* self) {
    const auto* muxer = static_cast<const Muxer*>(self);
    return !muxer->finishing_ && media::Interrupted(muxer->interrupt_) ? 1 : 0;
}

void Muxer::Finish() {
    finishing_ = true;
    Check(av_write_trailer(ctx_.get()), "Cannot finish " + name_);
    avio_closep(&ctx_->pb);
}

void Muxer::Discard() {
    if (!created_) return;
    // A half-written output of this task is no use to anybody.
    avio_closep(&ctx_->pb);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(name_), ec);
}

}  // namespace clivora::media
