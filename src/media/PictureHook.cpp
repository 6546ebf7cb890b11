#include "PictureHook.h"

#include "TranscodeSupport.h"

namespace clivora::media {
namespace {

// Accurate rounding keeps a grey picture grey through the round trip (plain
// rounding tints it green).
constexpr int kHookScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND;

}  // namespace

PictureHook::PictureHook(FrameHook hook, int task) : hook_(std::move(hook)), task_(task) {}

AVFrame* PictureHook::Apply(const AVFrame* frame) {
    const int w = frame->width, h = frame->height;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const int stride = (w * 3 + 3) & ~3;
    // swscale's vector code reads a little past the last row of the picture it
    // converts back; the padding keeps those reads inside the buffer.
    picture_.resize(static_cast<std::size_t>(stride) * (h + 1) + AV_INPUT_BUFFER_PADDING_SIZE);
    toHook_.reset(sws_getCachedContext(toHook_.release(), w, h, format, w, h, AV_PIX_FMT_BGR24,
                                       kHookScaleFlags, nullptr, nullptr, nullptr));
    fromHook_.reset(sws_getCachedContext(fromHook_.release(), w, h, AV_PIX_FMT_BGR24, w, h, format,
                                         kHookScaleFlags, nullptr, nullptr, nullptr));
    if (!toHook_ || !fromHook_) Fail("Cannot convert pictures for the frame hook");
    std::uint8_t* picture[4] = {picture_.data(), nullptr, nullptr, nullptr};
    int pictureStride[4] = {stride, 0, 0, 0};
    sws_scale(toHook_.get(), frame->data, frame->linesize, 0, h, picture, pictureStride);
    hook_(task_, picture_.data(), w, h, stride);
    if (!hooked_) hooked_ = MakeFrame();
    if (!hooked_) Fail("Out of memory");
    av_frame_unref(hooked_.get());
    hooked_->width = w;
    hooked_->height = h;
    hooked_->format = format;
    if (av_frame_get_buffer(hooked_.get(), 0) < 0) Fail("Out of memory");
    av_frame_copy_props(hooked_.get(), frame);
    sws_scale(fromHook_.get(), picture, pictureStride, 0, h, hooked_->data, hooked_->linesize);
    return hooked_.get();
}

}  // namespace clivora::media
