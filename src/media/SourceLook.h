// What a video stream's pictures need before they look as their owner saw
// them: the turn its display matrix asks for (phones record sideways and say
// so), deinterlacing, and tone mapping of HDR (PQ, HLG) to SDR BT.709. The
// conversion, the preview, thumbnails and snapshots all take the same
// filters from here.
#pragma once

#include <string>
#include <vector>

#include "FFmpegPtr.h"

namespace clivora::media {

enum class HdrKind { None, Pq, Hlg };

struct SourceLook {
    int rotation = 0;  // clockwise degrees the picture is turned for display: 0, 90, 180, 270
    std::string turnFilters;  // the filters that turn it upright; empty when it is
    bool interlaced = false;  // the codec or the container states a field order
    HdrKind hdr = HdrKind::None;
    double peakNits = 0;  // the mastering display's peak, 0 when not stated

    bool SwapsSides() const { return rotation == 90 || rotation == 270; }
};

// A stream's look from its display matrix, field order and colour transfer.
// A display matrix that is no quarter turn (or mirror) is ignored, with a
// note in the log.
SourceLook LookOfStream(const AVStream* stream);
// What a decoded picture adds: its interlacing and its mastering metadata.
void AddPictureFacts(SourceLook& look, const AVFrame* picture);

// The peak a tone map assumes when the stream states none.
inline constexpr double kDefaultHdrPeakNits = 1000;

// The tone map of a PQ or HLG picture to 8-bit SDR BT.709 (zscale and
// tonemap, the filmic "hable" operator) for a mastering peak of `peakNits`
// (0 = kDefaultHdrPeakNits).
std::string ToneMapFilters(double peakNits);

// The filters that show a stream's picture as it was seen: yadif first when
// `deinterlace`, then the turn, then the tone map. Empty when none is needed.
std::string LookFilters(const SourceLook& look, bool deinterlace);

// A small filter graph for single pictures (a -vf chain from a buffer to a
// sink), rebuilt when the pictures change size or format. Pictures that the
// chain cannot take pass unchanged.
class PictureFilter {
  public:
    explicit PictureFilter(std::string chain = {}) : chain_(std::move(chain)) {}
    void SetChain(std::string chain);
    const std::string& Chain() const { return chain_; }
    bool Empty() const { return chain_.empty(); }

    // Feeds `frame` (null at the end of the stream) and appends the pictures
    // that come out.
    void Push(const AVFrame* frame, AVRational timeBase, std::vector<FramePtr>& out);
    // One picture in, the last picture out (a picture filter that keeps
    // pictures back, like yadif, gives the one it has): for stills.
    FramePtr Apply(const AVFrame* frame, AVRational timeBase);
    void Reset() { graph_.reset(); }

  private:
    bool Build(const AVFrame* frame, AVRational timeBase);

    std::string chain_;
    FilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int width_ = 0, height_ = 0, format_ = -1;
    bool failed_ = false;  // the chain cannot take these pictures
};

}  // namespace clivora::media
