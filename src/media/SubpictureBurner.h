// Burns the subpicture stream of a DVD title, or a picture subtitle stream
// of a file (PGS, DVB, VobSub), into the decoded pictures: the subtitle
// packets are decoded as they arrive and each picture gets the subpicture on
// show at its time drawn over it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "FFmpegPtr.h"
#include "Input.h"

namespace clivora::media {

class SubpictureBurner {
  public:
    explicit SubpictureBurner(const DvdOptions& options);
    // Burns stream `streamIndex` of a file.
    explicit SubpictureBurner(int streamIndex);

    // Whether the packets of `stream` are DVD subpictures.
    static bool IsSubpictureStream(const AVStream* stream);
    // Whether this burner takes the packets of `stream`: a DVD title's
    // subpictures, or the file's chosen stream.
    bool Burns(const AVStream* stream) const;

    // Decodes one subpicture packet of `stream`; damaged packets are dropped.
    void Feed(const AVStream* stream, const AVPacket* packet);
    // The time (streams' clock) of the latest packet fed; INT64_MIN before the first.
    std::int64_t FedUpToUs() const { return fedUpToUs_; }

    // Draws the subpicture on show at `timeUs` (on the streams' own clock)
    // over `frame`, which is made writable first. Planar 8-bit YUV pictures
    // only, as DVD video decodes to; others are left alone.
    void Burn(AVFrame* frame, std::int64_t timeUs);

  private:
    // One rectangle of a subpicture in the picture's colours.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::uint8_t> alpha, luma, cb, cr;  // per pixel, row by row
    };
    struct Shown {
        std::int64_t startUs = 0;
        std::int64_t endUs = INT64_MAX;  // until the next one when the packet names no end
        std::vector<Area> areas;
    };
    bool OpenDecoder(const AVStream* stream);

    DvdOptions options_;
    int streamIndex_ = -1;  // a file's stream; -1 for a DVD title
    CodecContextPtr decoder_;
    bool decoderFailed_ = false;
    std::deque<Shown> shown_;  // in start order
    std::int64_t fedUpToUs_ = INT64_MIN;
};

}  // namespace clivora::media
