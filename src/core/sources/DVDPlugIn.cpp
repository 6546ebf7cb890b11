/*
 * Loads the DVD library at run time and makes its title streams readable for FFmpeg. LoadFile
 * looks up the entry points, initialises the library and installs a hook; for each address the
 * hook parses the text, opens a title stream, wraps it in a TitleReader and opens FFmpeg's MPEG
 * demuxer on top. The library is shared by the plug-in object, the hook and every open reader, and
 * is closed when the last of them lets go. The hook is global to the program, so a mutex and an
 * owner mark record which plug-in object installed it.
 */
#include "DVDPlugIn.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "Input.h"
#include "dvddec.h"

namespace clivora {

// Owns the dlopen handle together with the functions found through it. It is not copyable, since a
// second copy would close the same handle again.
struct DVDPlugIn::Library {
    void* handle = nullptr;
    DVDInitializeFn initialize = nullptr;
    DVDEnumTitleFn enumTitle = nullptr;
    DVDGetTitleFn getTitle = nullptr;
    DVDGetLibVersionFn getLibVersion = nullptr;
    DVDGetVolumeLabelFn getVolumeLabel = nullptr;
    DVDOpenTitleStreamFn openStream = nullptr;
    DVDReadTitleStreamFn readStream = nullptr;
    DVDSeekTitleStreamFn seekStream = nullptr;
    DVDTitleStreamSizeFn streamSize = nullptr;
    DVDTitleStreamDurationFn streamDuration = nullptr;
    DVDTitleStreamPaletteFn streamPalette = nullptr;
    DVDCloseTitleStreamFn closeStream = nullptr;
    DVDSetTitleStreamStopFn setStreamStop = nullptr;  // optional

    Library() = default;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() {
        if (handle) dlclose(handle);
    }
};

namespace {

constexpr int kIoBufferSize = 64 * 1024;

// The library whose hook the media engine uses now, so that unloading
// another plug-in object leaves it alone.
std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
// Read and written only under HookMutex. The address serves for comparison and is never
// dereferenced.
const void*& HookOwner() {
    static const void* owner = nullptr;
    return owner;
}

// The whole text must be one number that fits an int: "12" and "-1" pass, while "", "+5" and "12x"
// fail.
bool ParseNumber(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// 0x00YYCrCb as the disc stores a subpicture colour, to 0xRRGGBB (BT.601,
// limited range).
std::uint32_t RgbOf(std::uint32_t ycrcb) {
    const double y = ((ycrcb >> 16) & 0xFF) - 16.0;
    const double cr = ((ycrcb >> 8) & 0xFF) - 128.0, cb = (ycrcb & 0xFF) - 128.0;
    // Clamping before rounding keeps each channel within 0 to 255, so the shifts below cannot
    // overlap. For 0x00EB8080, y is 219 and both colour differences are 0; 1.164 x 219 = 254.9
    // rounds to 255 in each channel, which is white.
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    const std::uint32_t r = channel(1.164 * y + 1.596 * cr);
    const std::uint32_t g = channel(1.164 * y - 0.813 * cr - 0.391 * cb);
    const std::uint32_t b = channel(1.164 * y + 2.018 * cb);
    return r << 16 | g << 8 | b;
}

// The byte stream of one title, read by the MPEG program stream demuxer
// through a custom I/O context; freed with the format context.
class TitleReader final : public media::DvdInput {
  public:
    // Takes over `stream`, which the destructor closes.
    TitleReader(std::shared_ptr<const void> keepLoaded, const DVDReadTitleStreamFn read,
                const DVDSeekTitleStreamFn seek, const DVDTitleStreamSizeFn size,
                const DVDCloseTitleStreamFn close, DVDTitleStream* stream)
        : keepLoaded_(std::move(keepLoaded)),
          read_(read),
          seek_(seek),
          size_(size),
          close_(close),
          stream_(stream) {}
    ~TitleReader() override {
        if (io_) {
            // The buffer is freed through the context because FFmpeg may have replaced the one
            // given to it, and freeing the context does not free its buffer.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        // This calls into the library, which is still mapped here because keepLoaded_ is released
        // only after the destructor's body.
        close_(stream_);
    }
    TitleReader(const TitleReader&) = delete;
    TitleReader& operator=(const TitleReader&) = delete;

    // Reads give up once `interrupt` (which may be null) is true; the
    // library checks it too between the pieces of the disc it reads, when it
    // offers that.
    void StopOn(const std::atomic<bool>* interrupt, DVDSetTitleStreamStopFn setStop) {
        interrupt_ = interrupt;
        // The library keeps `this` for its callback, so the reader has to stay at one address; it
        // is created on the heap and cannot be copied.
        if (interrupt && setStop) setStop(stream_, &TitleReader::Stopped, this);
    }

    // On success the reader owns the context and its buffer. When the context cannot be made, the
    // buffer still belongs to this method and is freed here.
    AVIOContext* MakeIo() {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        if (!buffer) return nullptr;
        io_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, &TitleReader::Read, nullptr,
                                 &TitleReader::Seek);
        if (!io_) av_free(buffer);
        return io_;
    }

  private:
    static int Stopped(void* opaque) {
        return media::Interrupted(static_cast<TitleReader*>(opaque)->interrupt_) ? 1 : 0;
    }
    // FFmpeg expects AVERROR_EOF rather than 0 at the end. A negative count can also come from the
    // library having been stopped, so the flag is checked again to tell an interruption from a
    // read error.
    static int Read(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<TitleReader*>(opaque);
        if (Stopped(self)) return AVERROR_EXIT;
        const int count = self->read_(self->stream_, buffer, size);
        if (count == 0) return AVERROR_EOF;
        if (count < 0) return Stopped(self) ? AVERROR_EXIT : AVERROR(EIO);
        self->position_ += count;
        return count;
    }
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<TitleReader*>(opaque);
        const std::int64_t size = self->size_(self->stream_);
        // AVSEEK_FORCE is a flag added to the mode and must go before the comparisons. AVSEEK_SIZE
        // only asks for the size and moves nothing.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE) return size;
        std::int64_t target = offset;
        if (whence == SEEK_CUR) target = self->position_ + offset;
        if (whence == SEEK_END) target = size + offset;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
        // The position follows only after the library has accepted the target, so a refused seek
        // leaves it right. With a size of 1000, SEEK_END and -100 lead to 900.
        if (self->seek_(self->stream_, target) < 0) return AVERROR(EINVAL);
        self->position_ = target;
        return target;
    }

    std::shared_ptr<const void> keepLoaded_;  // the library's code stays mapped
    DVDReadTitleStreamFn read_;
    DVDSeekTitleStreamFn seek_;
    DVDTitleStreamSizeFn size_;
    DVDCloseTitleStreamFn close_;
    DVDTitleStream* stream_;
    AVIOContext* io_ = nullptr;
    // Offset of the next byte in the title, kept here to work out seeks relative to the current
    // position.
    std::int64_t position_ = 0;
    // Not owned; the flag must outlive the reads that check it.
    const std::atomic<bool>* interrupt_ = nullptr;
};

}  // namespace

// Values are gathered in a local copy, so a text that fails leaves `source` and `params` as they
// were.
bool ParseOpenDvdAddress(const std::string& address, std::string& source, ItemOpenParams& params) {
    constexpr std::string_view kPrefix = "opendvd:";
    if (address.rfind(kPrefix, 0) != 0) return false;
    // The source is a path and may hold "|" itself; the values follow the last one.
    const std::size_t bar = address.rfind('|');
    if (bar == std::string::npos || bar < kPrefix.size()) return false;
    ItemOpenParams parsed;
    int seen = 0;
    std::string_view rest = std::string_view(address).substr(bar + 1);
    // Takes one "key=value" pair per round; the pair without a comma after it is the last. An
    // empty pair, as after a trailing comma, has no "=" and fails.
    for (bool more = true; more;) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        more = comma != std::string_view::npos;
        if (more) rest.remove_prefix(comma + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string_view key = pair.substr(0, equals);
        int value = 0;
        if (!ParseNumber(pair.substr(equals + 1), value)) return false;
        struct Field {
            std::string_view key;
            std::int32_t* target;
        };
        std::int32_t deinterlace = 0;
        // The position in this table is the key's bit in `seen`. Deinterlace goes through a local
        // integer and counts as on for any value but 0.
        const Field fields[] = {
            {"Title", &parsed.TitleNumber},     {"FromChapter", &parsed.FromChapter},
            {"ToChapter", &parsed.ToChapter},   {"AudioID", &parsed.AudioID},
            {"SubtitleID", &parsed.SubtitleID}, {"AudioChannels", &parsed.AudioChannels},
            {"Deinterlace", &deinterlace}};
        bool known = false;
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (fields[i].key != key) continue;
            *fields[i].target = value;
            seen |= 1 << i;
            known = true;
        }
        if (!known) return false;
        if (key == "Deinterlace") parsed.Deinterlace = deinterlace != 0;
    }
    // All seven bits must be set, which makes 127. Without AudioID, bit 3 is missing and 119
    // fails. A repeated key passes, and its last value holds. A new field needs this count raised.
    if (seen != (1 << 7) - 1) return false;
    // In "opendvd:/dev/sr0|Title=1,..." the bar is at 16 and the prefix takes 8, so the 8
    // characters "/dev/sr0" remain.
    source = address.substr(kPrefix.size(), bar - kPrefix.size());
    params = parsed;
    return true;
}

DVDPlugIn::DVDPlugIn() = default;

DVDPlugIn::~DVDPlugIn() { Unload(); }

bool DVDPlugIn::Load(const std::filesystem::path& programDir) {
    return LoadFile(programDir / kDvdPlugInFile);
}

bool DVDPlugIn::LoadFile(const std::filesystem::path& file) {
    // The previous library goes first, so a failed load leaves nothing loaded even if an earlier
    // one had worked.
    Unload();
    loadError_.clear();
    auto library = std::make_shared<Library>();
#ifdef CLIVORA_KEEP_PLUGINS_MAPPED
    // RTLD_NODELETE keeps the code mapped even after dlclose.
    library->handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#else
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // library's names from other libraries.
    library->handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!library->handle) {
        const char* why = dlerror();
        loadError_ = why ? why : file.string() + ": cannot be loaded";
        return false;
    }
    bool complete = true;
    // Stores the address under the member's own function type. Only the first missing name is
    // reported; later lookups leave that message alone.
    const auto lookUp = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            dlsym(library->handle, name));
        if (!function && complete) {
            complete = false;
            loadError_ = file.string() + ": no entry point " + name;
        }
    };
    Library& l = *library;
    lookUp(l.initialize, "DVDInitialize");
    lookUp(l.enumTitle, "DVDEnumTitle");
    lookUp(l.getTitle, "DVDGetTitle");
    lookUp(l.getLibVersion, "DVDGetLibVersion");
    lookUp(l.getVolumeLabel, "DVDGetVolumeLabel");
    lookUp(l.openStream, "DVDOpenTitleStream");
    lookUp(l.readStream, "DVDReadTitleStream");
    lookUp(l.seekStream, "DVDSeekTitleStream");
    lookUp(l.streamSize, "DVDTitleStreamSize");
    lookUp(l.streamDuration, "DVDTitleStreamDuration");
    lookUp(l.streamPalette, "DVDTitleStreamPalette");
    lookUp(l.closeStream, "DVDCloseTitleStream");
    if (!complete) return false;  // the library is released with `library`
    // May be null without failing the load. Reads then notice an interruption only before and
    // after a call into the library, not during one.
    l.setStreamStop =
        reinterpret_cast<DVDSetTitleStreamStopFn>(dlsym(library->handle, "DVDSetTitleStreamStop"));
    if (l.initialize(DVDDEC_INTERFACE_VERSION) == 0) {
        loadError_ = file.string() + ": the library refused to initialise";
        return false;
    }
    library_ = library;

    // The engine opens "opendvd:" addresses through the library from now on.
    const std::lock_guard lock(HookMutex());
    // Owner and hook change under one lock, so they always name the same library. When several
    // plug-in objects load, the last one serves the addresses.
    HookOwner() = library.get();
    // The captured pointer keeps the library mapped for as long as the hook is installed.
    media::SetDvdSourceHook([library](const std::string& address, std::string& error,
                                      const std::atomic<bool>* interrupt) -> media::InputFormatPtr {
        std::string source;
        ItemOpenParams params;
        if (!ParseOpenDvdAddress(address, source, params)) {
            error = address + ": not a valid DVD address";
            return nullptr;
        }
        DVDTitleStream* stream =
            library->openStream(source.c_str(), params.TitleNumber, params.FromChapter,
                                params.ToChapter, params.AudioID, params.SubtitleID);
        if (!stream) {
            error = address + ": cannot open this DVD title";
            return nullptr;
        }
        // The reader now owns the stream, so the error returns below close it by dropping the
        // reader.
        auto reader =
            std::make_unique<TitleReader>(library, library->readStream, library->seekStream,
                                          library->streamSize, library->closeStream, stream);
        reader->StopOn(interrupt, library->setStreamStop);
        media::DvdOptions& options = reader->options;
        options.audioChannels = params.AudioChannels;
        // Subtitle id 0 stands for no subtitles.
        options.burnSubtitles = params.SubtitleID != 0;
        options.deinterlace = params.Deinterlace;
        const double seconds = library->streamDuration(stream);
        // An unknown length, 0 or less, leaves the option at its default; 1.5 seconds become
        // 1500000.
        if (seconds > 0) options.durationUs = std::llround(seconds * 1e6);
        std::uint32_t palette[16] = {};
        if (library->streamPalette(stream, palette)) {
            options.hasPalette = true;
            for (std::size_t i = 0; i < options.palette.size(); ++i) {
                options.palette[i] = RgbOf(palette[i]);
            }
        }

        AVIOContext* io = reader->MakeIo();
        AVFormatContext* ctx = avformat_alloc_context();
        if (!io || !ctx) {
            // Accepts null, so it serves whichever allocation failed; the I/O context is freed by
            // the reader.
            avformat_free_context(ctx);
            error = address + ": out of memory";
            return nullptr;
        }
        ctx->pb = io;
        // Tells FFmpeg that `pb` is not its own to close, since the reader frees it.
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Naming the demuxer skips the probing of the format. The data comes through `pb`, and the
        // address only serves as a name.
        const int rc =
            avformat_open_input(&ctx, address.c_str(), av_find_input_format("mpeg"), nullptr);
        if (rc < 0) {
            // The failed open freed the context; the reader goes with `reader`.
            error = address + ": " + media::ErrorText(rc);
            return nullptr;
        }
        // Ownership passes to the format context. The cast matters because a void pointer must be
        // turned back into the very type it was made from.
        ctx->opaque = static_cast<media::CustomInput*>(reader.release());
        return media::InputFormatPtr(ctx);
    });
    return true;
}

void DVDPlugIn::Unload() {
    if (!library_) return;
    {
        const std::lock_guard lock(HookMutex());
        // Another plug-in object may have installed its own hook since, and that one stays.
        if (HookOwner() == library_.get()) {
            media::SetDvdSourceHook(nullptr);
            HookOwner() = nullptr;
        }
    }
    // Drops only this object's share: with a title still open, the library is closed when its
    // reader goes.
    library_.reset();
}

int DVDPlugIn::EnumTitle(const std::string& source) {
    if (!library_) throw std::logic_error(kDvdPlugInNotLoaded);
    return library_->enumTitle(source.c_str());
}

bool DVDPlugIn::GetTitle(int index, DvdTitle& title) {
    if (!library_) throw std::logic_error(kDvdPlugInNotLoaded);
    // Fields the library does not fill read as zero, also when it has no record.
    std::memset(&title, 0, sizeof title);
    return library_->getTitle(index, &title) != 0;
}

std::string DVDPlugIn::VolumeLabel(const std::string& source) {
    if (!library_) throw std::logic_error(kDvdPlugInNotLoaded);
    // The library gets the buffer's size along with it; a result of 0 gives an empty label.
    char label[64] = {};
    if (!library_->getVolumeLabel(source.c_str(), label, sizeof label)) return "";
    return label;
}

}  // namespace clivora
