// Subtitles of a task: copied, or decoded and encoded again in the
// container's own subtitle codec.
#pragma once

#include "OutputStream.h"

namespace clivora::media {

class SubtitleStream : public OutputStream {
  public:
    SubtitleStream(const InputFile& input, AVStream* in, const AVCodec* codec,
                   const StreamContext& task);

    void Take(AVPacket* pkt, InputFile& input) override;
    // Subtitles come from the first input only.
    void StartInput(AVStream* next, InputFile& input) override;

  private:
    CodecContextPtr dec_;
    CodecContextPtr enc_;
};

// The first subtitle stream of `ic` an output in `format` takes, and the
// encoder for it ("copy" when copied); -1 when there is none.
int ChooseSubtitles(const AVFormatContext* ic, const AVOutputFormat* format, bool copy,
                    std::string& codecName);

}  // namespace clivora::media
