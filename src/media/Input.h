// Opening a media source by name, for the decoder, the encoder and the player.
// Names that start with "opendvd:" are handed to the DVD source hook, which
// the DVD plug-in binding installs; without it they fail to open.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "FFmpegPtr.h"

namespace clivora::media {

// What an "opendvd:" address asks of the pictures and sound beyond the
// streams its byte stream carries (the chosen audio and subpicture streams
// only).
struct DvdOptions {
    int audioChannels = 0;       // the audio's channels when the output sets none
    bool burnSubtitles = false;  // the subpicture stream goes into the picture
    bool deinterlace = false;
    std::int64_t durationUs = -1;  // length of the chapter range, -1 unknown
    bool hasPalette = false;
    std::array<std::uint32_t, 16> palette{};  // subpicture colours, 0xRRGGBB
};

// The reader of a DVD title's byte stream, kept with the format context
// (see CustomInput).
struct DvdInput : CustomInput {
    DvdOptions options;
};

// The DVD options of an input opened from a DVD address; nullptr for files.
const DvdOptions* DvdOptionsOf(const AVFormatContext* ctx);

// Opens a DVD address; returns an opened format context (streams not yet
// probed) whose `opaque` is a DvdInput, or nullptr with `error` filled. Its
// reads give up once `interrupt` (which may be null) is true.
using DvdSourceHook = std::function<InputFormatPtr(const std::string& address, std::string& error,
                                                   const std::atomic<bool>* interrupt)>;

void SetDvdSourceHook(DvdSourceHook hook);

bool IsDvdAddress(const std::string& name);

// Where an input's time line starts, in microseconds (0 when unknown): the
// container's start time; for a DVD chapter range, its first picture's (the
// range also carries the sound that plays with that picture, which may
// start a little earlier).
std::int64_t StartTimeOf(const AVFormatContext* ctx);

// The stream FFmpeg chooses as the default video stream, leaving out cover
// pictures attached to audio files (they hold no moving picture); -1 when
// there is none.
int FindVideoStream(const AVFormatContext* format);

// The interrupt callback of a format context or I/O context that reports
// `flag` (none when null): FFmpeg's waiting reads and writes give up once it
// is true.
AVIOInterruptCB InterruptOn(const std::atomic<bool>* flag);
// Whether `flag` (which may be null) is set.
bool Interrupted(const std::atomic<bool>* flag);

// Opens `name` (UTF-8 path or DVD address), no forced format, and reads the
// stream information. Returns nullptr with `error` filled on failure. Once
// `interrupt` is true, reads that wait give up, within a tenth of a second
// for pipes and devices, which are read through a poll of their own.
InputFormatPtr OpenInput(const std::string& name, std::string& error,
                         const std::atomic<bool>* interrupt = nullptr);

// Starts opening the regular file `name` as OpenInput does, on a thread of
// its own; the next OpenInput of that name takes the result, if it opened,
// instead of opening the file again. Once `interrupt` is true the open gives
// up. Anything but a regular file is left alone: it could wait without end,
// or be readable once only.
void OpenInputAhead(const std::string& name, const std::atomic<bool>* interrupt);

}  // namespace clivora::media
