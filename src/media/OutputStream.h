// One stream of a task's output and the stages it runs through: a base for
// every stream, one for streams that are decoded, and one for streams that
// are decoded, filtered and encoded again.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "EncoderOptions.h"
#include "FFmpegPtr.h"
#include "FilterChain.h"
#include "Muxer.h"
#include "TaskInputs.h"

namespace clivora::media {

// What every stream of a task shares.
struct StreamContext {
    const OutputSettings& settings;
    Muxer& muxer;
    bool joined = false;  // several inputs, one after another
};

class OutputStream {
  public:
    OutputStream(AVMediaType type, AVStream* in, const StreamContext& task);
    virtual ~OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    AVMediaType Type() const { return type_; }
    // The input stream it takes its packets from; nullptr while the current
    // input of a joined task has none for it.
    AVStream* Input() const { return in_; }
    bool Finished() const { return finished_.load(); }
    // End of what it took from the inputs so far, output time (joined tasks).
    std::int64_t EndUs() const { return endUs_; }

    // A packet of Input() from `input`.
    virtual void Take(AVPacket* pkt, InputFile& input) = 0;
    // The current input of a joined task ends: what it holds is passed on.
    virtual void EndInput(InputFile& input) { (void)input; }
    // Goes on with `next` of the joined task's next input (nullptr: none).
    virtual void StartInput(AVStream* next, InputFile& input);
    // The last input, `input`, has ended: what the stream holds is written.
    virtual void Flush(InputFile& input) {
        (void)input;
        finished_ = true;
    }
    // The task stops or failed: work still under way is dropped.
    virtual void Abandon() {}

  protected:
    const AVMediaType type_;
    AVStream* in_;
    AVStream* out_;
    // Trim filter arguments for an input's -ss and -t, and for the output's;
    // empty when there is nothing to cut (joined inputs are cut one by one).
    std::string InputTrim(const InputFile& input) const;
    std::string OutputTrim() const;

    StreamContext task_;
    std::atomic<bool> finished_{false};
    std::int64_t endUs_ = 0;
};

class DecodedStream : public OutputStream {
  public:
    using OutputStream::OutputStream;
    void Take(AVPacket* pkt, InputFile& input) override { Decode(pkt, input); }
    void EndInput(InputFile& input) override { Decode(nullptr, input); }
    void StartInput(AVStream* next, InputFile& input) override;

  protected:
    void OpenDecoder(const InputFile& input);
    // Sends `pkt` (nullptr: the end) to the decoder and hands on each frame.
    void Decode(const AVPacket* pkt, InputFile& input);
    virtual void Frame(AVFrame* frame, InputFile& input) = 0;

    CodecContextPtr dec_;
    FramePtr decoded_ = MakeFrame();
};

class EncodedStream : public DecodedStream {
  public:
    EncodedStream(AVMediaType type, AVStream* in, const StreamContext& task);
    ~EncodedStream() override;
    EncodedStream(const EncodedStream&) = delete;
    EncodedStream& operator=(const EncodedStream&) = delete;
    void Flush(InputFile& input) override;

  protected:
    // Gives a frame to the filters and encodes what comes out.
    void Filter(AVFrame* frame);
    void PullFiltered();
    virtual void Encode(AVFrame* frame) = 0;
    // Passes a frame (nullptr: the end) on to the encoder.
    virtual void Submit(AVFrame* frame) { SendToEncoder(frame); }
    // Sends a frame (nullptr: the end) to the encoder and writes its packets.
    void SendToEncoder(AVFrame* frame);
    // Gives the filters their end and passes on what they still hold.
    void EndFilters();
    // Opens enc_ with the codec options of its kind ('v' or 'a') and fills
    // in the output stream from it.
    void OpenEncoder(const AVCodec* codec, char kind);

    FilterChain chain_;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    CodecContextPtr enc_;

  private:
    // SVT-AV1 waits for ever when an encoder that never got a picture is
    // flushed or closed (a set-up that only proved the options, a stopped
    // task, a stream without pictures): such an encoder is not flushed,
    // and gets one blank picture, whose packet is dropped, before it closes.
    bool HangsWithoutPicture() const;
    void FeedBlankPicture();

    FramePtr filtered_ = MakeFrame();
    PacketPtr encoded_ = MakePacket();
    bool fed_ = false;  // the encoder got a picture
};

// The encoder of `type` for the codec named (-c:v, -c:a), or the container's
// default for it.
const AVCodec* ChooseEncoder(const Muxer& muxer, AVMediaType type, const std::string& name);

}  // namespace clivora::media
