// The audio of a task: decoded samples go through the filters (volume, the
// input cut, the encoder's formats, -ar and -ac, the output cut) and the
// encoder.
#pragma once

#include <cstdint>
#include <string>

#include "OutputStream.h"

namespace clivora::media {

// A damaged source can decode to samples such as 2e9 or NaN, on which some
// encoders spin for ever. Float samples beyond +-kSampleLimit (full scale
// is 1) are clipped to it and those that are not a number become silence;
// integer formats cannot hold such values. Returns how many samples of
// `frame` were changed; the frame is made writable first when any is.
inline constexpr double kSampleLimit = 2.0;
std::int64_t ClipWildSamples(AVFrame* frame);

class AudioPipeline : public EncodedStream {
  public:
    AudioPipeline(InputFile& input, AVStream* in, const AVCodec* codec, const StreamContext& task);
    ~AudioPipeline() override;

    void StartInput(AVStream* next, InputFile& input) override;

  protected:
    void Frame(AVFrame* frame, InputFile& input) override;
    void Encode(AVFrame* frame) override;

  private:
    AVFilterContext* AddSource();
    AVFilterContext* AddFormat(AVFilterContext* last, const AVCodec* codec, const InputFile& input);
    void SetUpEncoder(const AVCodec* codec);
    // Brings samples of a joined input with another rate, layout or sample
    // format to what the filters were set up for; nullptr when none come out.
    AVFrame* Conform(AVFrame* frame);

    // What the filter graph's source was set up for.
    int srcSampleRate_ = 0;
    AVSampleFormat srcSampleFormat_ = AV_SAMPLE_FMT_NONE;
    AVChannelLayout srcLayout_{};
    SwrPtr resample_;
    FramePtr resampled_;
    // Next sample position when a frame has no time stamp, input side and
    // encoder side.
    std::int64_t nextInputPts_ = 0;
    std::int64_t nextPts_ = 0;
    // Samples clipped before the encoder, told in the log at the end.
    std::int64_t clippedSamples_ = 0;
    std::string encoderName_;
};

}  // namespace clivora::media
