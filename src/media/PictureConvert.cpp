/*
 * Turns pictures into packed BGR or BGRA rows through swscale. ConvertPicture checks its
 * arguments, settles the source's plain format and range, reuses the caller's context where its
 * settings still match, and sets the colour matrix for sources that are not RGB before it scales
 * in one pass. ScaleBgr24 has BGR at both ends, so it needs no colour set-up and builds a context
 * for each call. Both write into memory the caller owns.
 */
#include "PictureConvert.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cstddef>

namespace clivora::media {
namespace {

// The full-range "J" formats are deprecated in swscale; use the plain format
// and state the range instead.
AVPixelFormat PlainFormat(AVPixelFormat format, bool& fullRange) {
    // `fullRange` is raised here but never cleared, so a range already read from the frame
    // survives the default case.
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            fullRange = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            fullRange = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            fullRange = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            fullRange = true;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            fullRange = true;
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

int SwsColorspace(AVColorSpace space) {
    switch (space) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            return SWS_CS_DEFAULT;  // BT.601, also for unspecified
    }
}

}  // namespace

bool ConvertPicture(const AVFrame* picture, SwsPtr& scaler, int width, int height, int bitsPerPixel,
                    int swsFlags, const double* swsParams, std::uint8_t* destination,
                    int destinationStride) {
    if (!picture || !destination) return false;
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    if (width <= 0 || height <= 0 || av_image_check_size(width, height, 0, nullptr) < 0) {
        return false;
    }
    // Rows may be padded but not overlap: 101 pixels at 24 bits need a stride of at least 303
    // bytes. A negative stride is refused too.
    if (destinationStride < width * (bitsPerPixel / 8)) return false;

    bool fullRange = picture->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source =
        PlainFormat(static_cast<AVPixelFormat>(picture->format), fullRange);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    // The data pointers of a hardware frame do not lead to pixel rows swscale could read.
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL)) return false;
    const AVPixelFormat target = bitsPerPixel == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;

    // sws_getCachedContext frees or reuses the context it is given, so ownership is released first
    // and taken back with the result; a failure leaves `scaler` empty.
    scaler.reset(sws_getCachedContext(scaler.release(), picture->width, picture->height, source,
                                      width, height, target, swsFlags, nullptr, nullptr,
                                      swsParams));
    if (!scaler) return false;
    if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        // Set on every call, as a reused context may carry another picture's matrix or range. The
        // output is full range; brightness 0 and contrast and saturation of 1 << 16 (1.0 in 16.16
        // fixed point) change nothing.
        const int* sourceCoefficients = sws_getCoefficients(SwsColorspace(picture->colorspace));
        sws_setColorspaceDetails(scaler.get(), sourceCoefficients, fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    std::uint8_t* planes[4] = {destination, nullptr, nullptr, nullptr};
    int strides[4] = {destinationStride, 0, 0, 0};
    const int rows = sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height,
                               planes, strides);
    if (rows != height) return false;

    // Pictures with transparency keep their colours but become opaque.
    if (bitsPerPixel == 32 && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        for (int y = 0; y < height; ++y) {
            // With a stride of 32, pixel 2 of row 1 has its alpha at byte 32 + 2 * 4 + 3 = 43.
            std::uint8_t* row = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
            for (int x = 0; x < width; ++x) row[x * 4 + 3] = 255;
        }
    }
    return true;
}

}  // namespace clivora::media

namespace clivora::media {

bool ScaleBgr24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                std::uint8_t* destination, int width, int height, int destinationStride,
                int swsFlags, const double* swsParams) {
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 ||
        height <= 0) {
        return false;
    }
    SwsPtr scaler(sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_BGR24, width, height,
                                 AV_PIX_FMT_BGR24, swsFlags, nullptr, nullptr, swsParams));
    if (!scaler) return false;
    const std::uint8_t* sourcePlanes[4] = {source, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {sourceStride, 0, 0, 0};
    std::uint8_t* planes[4] = {destination, nullptr, nullptr, nullptr};
    const int strides[4] = {destinationStride, 0, 0, 0};
    // sws_scale returns the number of rows written, so anything but the full height counts as
    // failure.
    return sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, sourceHeight, planes, strides) ==
           height;
}

}  // namespace clivora::media
