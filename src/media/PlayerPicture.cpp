#include "PlayerPicture.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "PictureConvert.h"

namespace clivora::media {
namespace {

// A picture shrunk to a quarter of its height or less is read from every
// k-th row only, keeping at least two rows read for each row made: less
// memory to go through for each picture played, about the look of a
// bilinear shrink of all rows. Palette and bit-packed pictures are always
// read whole.
int RowStep(const AVFrame* frame, int height) {
    if (height <= 0 || height * 4 > frame->height) return 1;
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!descriptor || (descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                             AV_PIX_FMT_FLAG_HWACCEL))) {
        return 1;
    }
    return frame->height / (2 * height);
}

}  // namespace

bool PlayerPicture::CopyTo(int bitsPerPixel, int width, int height, std::uint8_t* destination,
                           int stride) const {
    // Area averaging: the sharpest of swscale's cheap filters for shrinking.
    constexpr int kFilter = SWS_AREA;
    const int step = RowStep(frame_, height);
    if (step == 1) {
        return ConvertPicture(frame_, scaler_, width, height, bitsPerPixel, kFilter, nullptr,
                              destination, stride);
    }
    // A read-only view of the same planes with their rows `step` times as
    // far apart.
    AVFrame rows = *frame_;
    rows.height = frame_->height / step;
    for (int& linesize : rows.linesize) linesize *= step;
    return ConvertPicture(&rows, scaler_, width, height, bitsPerPixel, kFilter, nullptr,
                          destination, stride);
}

double PlayerPicture::FrameDisplayAspect(const AVFrame* frame) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return 0;
    double aspect = static_cast<double>(frame->width) / frame->height;
    const AVRational sar = frame->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) aspect *= av_q2d(sar);
    return aspect;
}

}  // namespace clivora::media
