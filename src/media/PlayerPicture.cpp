#include "PlayerPicture.h"

#include "PictureConvert.h"

namespace clivora::media {

bool PlayerPicture::CopyTo(int bitsPerPixel, int width, int height, std::uint8_t* destination,
                           int stride) const {
    return ConvertPicture(frame_, scaler_, width, height, bitsPerPixel, SWS_BILINEAR, nullptr,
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
