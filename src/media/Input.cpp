#include "Input.h"

#include <mutex>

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

InputFormatPtr OpenInput(const std::string& name, std::string& error) {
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
