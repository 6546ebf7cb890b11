// The video of a task: decoded pictures go through the filters (the input
// cut, -vf, the target's size and pixel format, the output cut, the frame
// rate), the frame hooks and the encoder, timed against the output rate.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "FrameQueue.h"
#include "OutputStream.h"
#include "PictureHook.h"

namespace clivora::media {

// How encoded video frames are timed against the output frame rate.
enum class VideoSync { Cfr, StartCfr, Vfr, Passthrough };

struct VideoHooks {
    PictureHook input;   // before the -vf chain and the scaling
    PictureHook output;  // after them
};

// The pictures run through two threads: the task's own (reading, decoding,
// the filters and the hooks) and one that feeds the encoder, linked by a
// small queue. Each picture passes every step in order. Decoded pictures,
// the large ones, are filtered as they come and never wait in a queue.
class VideoPipeline : public EncodedStream {
  public:
    VideoPipeline(InputFile& input, AVStream* in, const AVCodec* codec, const StreamContext& task,
                  VideoHooks hooks);
    ~VideoPipeline() override;

    void EndInput(InputFile& input) override;
    void Flush(InputFile& input) override;
    void Abandon() override;

  protected:
    void Frame(AVFrame* frame, InputFile& input) override;
    void Encode(AVFrame* frame) override;
    void Submit(AVFrame* frame) override;

  private:
    AVFilterContext* AddSource(const InputFile& input);
    AVFilterContext* AddOutputFilters(AVFilterContext* last, const AVCodec* codec);
    AVRational OutputFrameRate(const AVCodec* codec, AVRational inRate) const;
    void ChooseSync(const InputFile& input);
    void SetUpEncoder(const AVCodec* codec, AVRational rate);
    void SetDisplayMatrix(const InputFile& input);

    void StartEncoder();
    void RunEncoder();
    // Keeps the encoder thread's first error and closes its queue: the
    // task's next frame stops with that error.
    void Abort(std::exception_ptr error);
    void Join();
    [[noreturn]] void ThrowClosed();

    // Puts a decoded picture on the output's time line; false when a joined
    // input's cut drops it.
    bool Stamp(AVFrame* frame, InputFile& input);
    // Stamps, burns and filters a decoded picture.
    void Pass(AVFrame* frame, InputFile& input);
    // Program and transport streams carry each picture up to a second ahead
    // of its display time, but a subpicture at about its own: pictures wait
    // until the subpictures of their time have been read.
    bool HoldsForSubpictures(const InputFile& input) const;
    // Passes on the held pictures whose subpictures are in (all of them
    // when the input ends).
    void ReleaseHeld(bool all);
    void FilterPicture(AVFrame* frame);
    // Brings a picture to the format the filters were set up for.
    AVFrame* Conform(AVFrame* frame);
    // How many frames the filtered picture `frame` becomes (0 drops it), and
    // how many of them show the picture before it instead.
    struct Repeat {
        long long count = 1;
        long long previous = 0;
    };
    Repeat Repeats(const AVFrame* frame);
    double OutputTime(const AVFrame* frame) const;
    double FrameLength(const AVFrame* frame) const;
    // Ends the stream once the next frame would start at the output's -t.
    bool PastTheEnd();

    VideoHooks hooks_;
    // Filtered frames on their way to the encoder. A few may wait, so that
    // the decoder and the filters can work ahead while the encoder's threads
    // leave a processor idle, and catch up with less when they do not.
    FrameQueue toEncoder_{6};
    std::thread encoder_;
    std::mutex errorMutex_;
    std::exception_ptr error_;
    struct HeldPicture {
        FramePtr frame;
        InputFile* input = nullptr;
        std::int64_t timeUs = 0;  // streams' clock
    };
    std::deque<HeldPicture> held_;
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
    FramePtr last_;  // the picture encoded last
    AVRational encTimeBase_{1, 25};
    AVRational inTimeBase_{1, 25};
    AVRational encAspect_{0, 1};
    int encQuality_ = 0;
};

}  // namespace clivora::media
