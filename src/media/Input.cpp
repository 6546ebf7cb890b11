#include "Input.h"

#include <mutex>

#include "Logging.h"

namespace clivora::media {
namespace {

// Namespace-scope, so both are built before and destroyed after any object
// that installs or removes the hook (the plug-in binding does so from its
// destructor at program exit).
std::mutex hookMutex;
DvdSourceHook installedHook;

std::mutex& HookMutex() { return hookMutex; }
DvdSourceHook& Hook() { return installedHook; }

}  // namespace

void SetDvdSourceHook(DvdSourceHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
}

const DvdOptions* DvdOptionsOf(const AVFormatContext* ctx) {
    if (!ctx || !(ctx->flags & AVFMT_FLAG_CUSTOM_IO) || !ctx->opaque) return nullptr;
    const auto* input = dynamic_cast<const DvdInput*>(static_cast<const CustomInput*>(ctx->opaque));
    return input ? &input->options : nullptr;
}

bool IsDvdAddress(const std::string& name) { return name.rfind("opendvd:", 0) == 0; }

std::int64_t StartTimeOf(const AVFormatContext* ctx) {
    if (DvdOptionsOf(ctx)) {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVStream* st = ctx->streams[i];
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                st->start_time != AV_NOPTS_VALUE) {
                return av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
            }
        }
    }
    return ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
}

int FindVideoStream(const AVFormatContext* format) {
    // av_find_best_stream only reads the context.
    const int best = av_find_best_stream(const_cast<AVFormatContext*>(format), AVMEDIA_TYPE_VIDEO,
                                         -1, -1, nullptr, 0);
    if (best >= 0 && !(format->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        return best;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

InputFormatPtr OpenInput(const std::string& name, std::string& error) {
    SetUpLogging();
    InputFormatPtr ctx;
    if (IsDvdAddress(name)) {
        DvdSourceHook hook;
        {
            std::lock_guard lock(HookMutex());
            hook = Hook();
        }
        if (!hook) {
            error = "DVD sources are not available";
            return nullptr;
        }
        ctx = hook(name, error);
        if (!ctx) return nullptr;
    } else {
        AVFormatContext* raw = nullptr;
        // "file:" keeps names with a colon from being taken as a protocol.
        const int rc = avformat_open_input(&raw, ("file:" + name).c_str(), nullptr, nullptr);
        if (rc < 0) {
            error = name + ": " + ErrorText(rc);
            return nullptr;
        }
        ctx.reset(raw);
    }
    const int rc = avformat_find_stream_info(ctx.get(), nullptr);
    if (rc < 0) {
        error = name + ": " + ErrorText(rc);
        return nullptr;
    }
    // A DVD title's length is the one its cells state, not a guess from the
    // time stamps at both ends.
    if (const DvdOptions* dvd = DvdOptionsOf(ctx.get()); dvd && dvd->durationUs > 0) {
        ctx->duration = dvd->durationUs;
    }
    return ctx;
}

}  // namespace clivora::media
