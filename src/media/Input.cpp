#include "media/Input.h"

#include <mutex>

namespace clivora::media {
namespace {

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

DvdSourceHook& Hook() {
    static DvdSourceHook hook;
    return hook;
}

}  // namespace

void SetDvdSourceHook(DvdSourceHook hook) {
    std::lock_guard lock(HookMutex());
    Hook() = std::move(hook);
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
    return ctx;
}

}  // namespace clivora::media
