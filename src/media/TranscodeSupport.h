// Small helpers the stages of a transcoding task share: failing with a
// reason, option dictionaries, texts for filter arguments, codec contexts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EncoderOptions.h"
#include "FFmpegPtr.h"
#include "Transcoder.h"

namespace clivora::media {

[[noreturn]] void Fail(const std::string& text);

// Fails with "what: FFmpeg's reason" when `rc` is an error code.
void Check(int rc, const std::string& what);

struct DictionaryDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
using Dictionary = std::unique_ptr<AVDictionary, DictionaryDeleter>;

Dictionary MakeDictionary(const std::vector<std::pair<std::string, std::string>>& entries);

std::string RationalText(AVRational q);
std::string LayoutText(const AVChannelLayout& layout);

// A new codec context for `codec`; fails when out of memory.
CodecContextPtr NewCodecContext(const AVCodec* codec);

// avcodec_open2 with the options of `entries`; fails with the codec's name.
void OpenCodec(AVCodecContext* ctx, const AVCodec* codec,
               const std::vector<std::pair<std::string, std::string>>& entries, const char* kind);

// The threads a task's decoders and filters take: the processors the
// output's -threads leaves to them, at least one. An encoder given every
// processor keeps them busy, and decoding or filtering on threads of their
// own would only compete with it and hand pictures between threads. With no
// output -threads (or "auto"), one thread per processor, at most 16 (not the
// one more the libraries would start): each decoding thread holds pictures
// of its own.
int ThreadsLeftByEncoder(const OutputSettings& output);

// Slice threads of a task's video filters: ThreadsLeftByEncoder, but one per
// processor for a chain that tone-maps. Tone mapping a large picture is the
// heaviest step of such a task, far heavier than encoding the picture it
// becomes, and the task's thread would otherwise do all of it alone.
int FilterThreads(const OutputSettings& output);

// A decoder's "threads" option: the input's -threads when given, otherwise
// ThreadsLeftByEncoder. A picture of 1080p and more (`stream`'s) takes long
// enough to decode that it gets at least two threads: decoding on frame
// threads then overlaps the filters on the task's thread instead of adding
// to them (10-bit HEVC before tone mapping, a camera's H.264).
std::string DecoderThreads(const std::optional<std::string>& inputThreads,
                           const OutputSettings& output, const AVCodecParameters* stream);

}  // namespace clivora::media
