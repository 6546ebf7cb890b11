// A stream copied from its input as it is (-c:v copy, -c:a copy, -c:s copy):
// its packets are cut to the task's times and written with new time stamps.
#pragma once

#include "OutputStream.h"

namespace clivora::media {

class CopiedStream : public OutputStream {
  public:
    CopiedStream(const InputFile& input, AVMediaType type, AVStream* in, const StreamContext& task);

    void Take(AVPacket* pkt, InputFile& input) override;
    // A joined input must carry the same kind of stream.
    void StartInput(AVStream* next, InputFile& input) override;

  private:
    void CopySideData(const AVStream* in);

    bool started_ = false;  // the first packet was written
    std::int64_t lastPositionUs_ = 0;
};

}  // namespace clivora::media
