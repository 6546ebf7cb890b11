#include "Input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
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

int IsSet(void* flag) { return Interrupted(static_cast<const std::atomic<bool>*>(flag)) ? 1 : 0; }

// A pipe, FIFO, socket or device, read without blocking: each read waits for
// data a tenth of a second at a time, so that a writer that stalls with its
// end still open cannot hold the reading thread once the run is stopped.
class StreamReader final : public CustomInput {
  public:
    StreamReader(int fd, const std::atomic<bool>* interrupt) : fd_(fd), interrupt_(interrupt) {}
    ~StreamReader() override {
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        ::close(fd_);
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    AVIOContext* MakeIo() {
        constexpr int kBufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (!buffer) return nullptr;
        io_ =
            avio_alloc_context(buffer, kBufferSize, 0, this, &StreamReader::Read, nullptr, nullptr);
        if (!io_) av_free(buffer);
        return io_;
    }

  private:
    static int Read(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<StreamReader*>(opaque);
        for (;;) {
            if (Interrupted(self->interrupt_)) return AVERROR_EXIT;
            pollfd waiting{self->fd_, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, 100);
            if (ready < 0 && errno != EINTR) return AVERROR(errno);
            if (ready <= 0) continue;
            const ssize_t count = ::read(self->fd_, buffer, static_cast<std::size_t>(size));
            if (count > 0) return static_cast<int>(count);
            if (count == 0) return AVERROR_EOF;
            if (errno != EAGAIN && errno != EINTR) return AVERROR(errno);
        }
    }

    int fd_;
    const std::atomic<bool>* interrupt_;
    AVIOContext* io_ = nullptr;
};

// Opens a path that is not a regular file through a StreamReader; nullptr
// (with `rc` set) when it cannot be opened.
AVFormatContext* OpenStream(const std::string& name, const std::atomic<bool>* interrupt, int& rc) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        rc = AVERROR(errno);
        return nullptr;
    }
    auto reader = std::make_unique<StreamReader>(fd, interrupt);
    AVIOContext* io = reader->MakeIo();
    AVFormatContext* ctx = avformat_alloc_context();
    if (!io || !ctx) {
        avformat_free_context(ctx);
        rc = AVERROR(ENOMEM);
        return nullptr;
    }
    ctx->pb = io;
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx->interrupt_callback = InterruptOn(interrupt);
    rc = avformat_open_input(&ctx, ("file:" + name).c_str(), nullptr, nullptr);
    if (rc < 0) return nullptr;  // the failed open freed the context
    ctx->opaque = static_cast<CustomInput*>(reader.release());
    return ctx;
}

// The one input being opened ahead of its use.
struct InputAhead {
    std::mutex mutex;
    std::string name;
    std::future<InputFormatPtr> opened;
};

InputAhead& Ahead() {
    static InputAhead ahead;
    return ahead;
}

// The input opened ahead under `name`, once it is open; nullptr when there
// is none or its open failed.
InputFormatPtr TakeInputAhead(const std::string& name, const std::atomic<bool>* interrupt) {
    std::future<InputFormatPtr> opened;
    {
        std::lock_guard lock(Ahead().mutex);
        if (Ahead().name != name || !Ahead().opened.valid()) return nullptr;
        opened = std::move(Ahead().opened);
        Ahead().name.clear();
    }
    InputFormatPtr ctx = opened.get();
    if (ctx) ctx->interrupt_callback = InterruptOn(interrupt);
    return ctx;
}

bool IsRegularOrMissing(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

}  // namespace

AVIOInterruptCB InterruptOn(const std::atomic<bool>* flag) {
    if (!flag) return AVIOInterruptCB{nullptr, nullptr};
    return AVIOInterruptCB{&IsSet, const_cast<std::atomic<bool>*>(flag)};
}

bool Interrupted(const std::atomic<bool>* flag) {
    return flag && flag->load(std::memory_order_relaxed);
}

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

namespace {

InputFormatPtr OpenInputNow(const std::string& name, std::string& error,
                            const std::atomic<bool>* interrupt) {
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
        ctx = hook(name, error, interrupt);
        if (!ctx) return nullptr;
        ctx->interrupt_callback = InterruptOn(interrupt);
    } else {
        int rc = 0;
        AVFormatContext* raw = nullptr;
        if (IsRegularOrMissing(name)) {
            raw = avformat_alloc_context();
            if (!raw) {
                error = name + ": " + ErrorText(AVERROR(ENOMEM));
                return nullptr;
            }
            raw->interrupt_callback = InterruptOn(interrupt);
            // "file:" keeps names with a colon from being taken as a protocol.
            rc = avformat_open_input(&raw, ("file:" + name).c_str(), nullptr, nullptr);
        } else {
            raw = OpenStream(name, interrupt, rc);
        }
        if (rc < 0 || !raw) {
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

}  // namespace

InputFormatPtr OpenInput(const std::string& name, std::string& error,
                         const std::atomic<bool>* interrupt) {
    if (InputFormatPtr ahead = TakeInputAhead(name, interrupt)) return ahead;
    return OpenInputNow(name, error, interrupt);
}

void OpenInputAhead(const std::string& name, const std::atomic<bool>* interrupt) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    std::lock_guard lock(Ahead().mutex);
    Ahead().name = name;
    Ahead().opened = std::async(std::launch::async, [name, interrupt] {
        std::string error;
        return OpenInputNow(name, error, interrupt);
    });
}

}  // namespace clivora::media
