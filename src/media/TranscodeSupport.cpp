/*
 * Turns FFmpeg error codes and failed allocations into TranscodeError, keeps FFmpeg's option
 * dictionaries and codec contexts in owning pointers, and divides the processors between a task's
 * encoder, decoders and filters. The thread counts rest on ThreadsLeftByEncoder, which
 * FilterThreads and DecoderThreads adjust for tone mapping and large pictures.
 */
#include "TranscodeSupport.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
}

namespace clivora::media {

void Fail(const std::string& text) { throw TranscodeError(text); }

void Check(int rc, const std::string& what) {
    if (rc < 0) Fail(what + ": " + ErrorText(rc));
}

// A repeated key replaces the earlier entry, so the last one counts. No entries give a null
// dictionary, which FFmpeg takes as no options.
Dictionary MakeDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    AVDictionary* d = nullptr;
    for (const auto& [key, value] : entries) av_dict_set(&d, key.c_str(), value.c_str(), 0);
    return Dictionary(d);
}

std::string RationalText(AVRational q) {
    return std::to_string(q.num) + "/" + std::to_string(q.den);
}

std::string LayoutText(const AVChannelLayout& layout) {
    char buffer[128] = {};
    av_channel_layout_describe(&layout, buffer, sizeof buffer);
    return buffer;
}

CodecContextPtr NewCodecContext(const AVCodec* codec) {
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) Fail("Out of memory");
    return ctx;
}

void OpenCodec(AVCodecContext* ctx, const AVCodec* codec,
               const std::vector<std::pair<std::string, std::string>>& entries, const char* kind) {
    Dictionary opts = MakeDictionary(entries);
    // avcodec_open2 frees the dictionary it is given and leaves one with the unused options in its
    // place. Ownership is therefore released before the call and taken back before Check can
    // throw.
    AVDictionary* raw = opts.release();
    const int rc = avcodec_open2(ctx, codec, &raw);
    opts.reset(raw);
    Check(rc, std::string("Cannot open the ") + codec->name + " " + kind);
}

// With 12 processors, "8" leaves 4 and "32" leaves 1, while "0", "auto" or "4x" count as unset and
// give 12.
int ThreadsLeftByEncoder(const OutputSettings& output) {
    const int processors = std::min(av_cpu_count(), 16);
    int encoderThreads = 0;  // the last -threads counts, as for the encoder
    for (const CodecOption& option : output.codecOptions) {
        if (option.name != "threads") continue;
        char* end = nullptr;
        const long value = std::strtol(option.value.c_str(), &end, 10);
        const bool whole = !option.value.empty() && *end == '\0';
        encoderThreads = whole && value > 0 ? static_cast<int>(std::min(value, 1024L)) : 0;
    }
    if (encoderThreads == 0) return processors;
    return std::max(1, processors - encoderThreads);
}

int FilterThreads(const OutputSettings& output) {
    const bool toneMaps = output.videoFilters.find("tonemap=") != std::string::npos;
    return toneMaps ? std::min(av_cpu_count(), 16) : ThreadsLeftByEncoder(output);
}

// With 8 processors and an encoder on 8 threads one thread is left: a 1280x720 stream gets 1, a
// 1920x1080 stream gets 2.
std::string DecoderThreads(const std::optional<std::string>& inputThreads,
                           const OutputSettings& output, const AVCodecParameters* stream) {
    if (inputThreads) return *inputThreads;
    constexpr std::int64_t kLargePicture = 1920 * 1080;
    const bool large = stream->codec_type == AVMEDIA_TYPE_VIDEO &&
                       std::int64_t{stream->width} * stream->height >= kLargePicture;
    const int threads = ThreadsLeftByEncoder(output);
    return std::to_string(large ? std::max(threads, 2) : threads);
}

}  // namespace clivora::media
