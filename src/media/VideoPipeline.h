// The video of a task: decoded pictures go through the filters (the input
// cut, -vf, the target's size and pixel format, the output cut, the frame
// rate), the frame hooks and the encoder, timed against the output rate.
#pragma once

#include <cstdint>

#include "media/OutputStream.h"
#include "media/PictureHook.h"

namespace clivora::media {

// How encoded video frames are timed against the output frame rate.
enum class VideoSync { Cfr, StartCfr, Vfr, Passthrough };

struct VideoHooks {
    PictureHook input;   // before the -vf chain and the scaling
    PictureHook output;  // after them
};

class VideoPipeline : public EncodedStream {
public:
    VideoPipeline(InputFile& input, AVStream* in, const AVCodec* codec, const StreamContext& task,
                  VideoHooks hooks);

protected:
    void Frame(AVFrame* frame, InputFile& input) override;
    void Encode(AVFrame* frame) override;

private:
    AVFilterContext* AddSource(const InputFile& input);
    AVFilterContext* AddOutputFilters(AVFilterContext* last, const AVCodec* codec, AVRational rate);
    AVRational OutputFrameRate(const AVCodec* codec, AVRational inRate) const;
    void ChooseSync(const InputFile& input);
    void SetUpEncoder(const AVCodec* codec, AVRational rate);

    // Puts a decoded picture on the output's time line; false when a joined
    // input's cut drops it.
    bool Stamp(AVFrame* frame, InputFile& input);
    // Brings a picture to the format the filters were set up for.
    AVFrame* Conform(AVFrame* frame);
    // How many times the filtered picture `frame` is encoded (0 drops it),
    // and the time of the first.
    long long Repeats(AVFrame* frame);

    VideoHooks hooks_;

    // What the filter graph's source was set up for.
    int srcWidth_ = 0, srcHeight_ = 0;
    AVRational srcTimeBase_{1, 1};
    AVPixelFormat srcFormat_ = AV_PIX_FMT_NONE;
    SwsPtr conform_;
    FramePtr conformed_;
    // Timing of the encoded frames.
    VideoSync sync_ = VideoSync::Cfr;
    std::int64_t syncOpts_ = 0;
    std::int64_t framesOut_ = 0;
    AVRational encTimeBase_{1, 25};
    AVRational encAspect_{0, 1};
    int encQuality_ = 0;
};

}  // namespace clivora::media
