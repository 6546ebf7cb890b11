// Deinterlacing of the player's pictures (DVD titles that ask for it): a
// small filter graph with yadif, one picture out for each picture in.
#pragma once

#include <vector>

#include "FFmpegPtr.h"

namespace clivora::media {

class PlayerDeinterlacer {
  public:
    // Feeds `frame` (null at the end of the stream) and appends the pictures
    // that come out. A picture the filter cannot take passes unchanged.
    void Push(const AVFrame* frame, AVRational timeBase, std::vector<FramePtr>& out);
    void Reset() { graph_.reset(); }

  private:
    bool Build(const AVFrame* frame, AVRational timeBase);

    FilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
};

}  // namespace clivora::media
