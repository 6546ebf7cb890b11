// The output file of a transcoding task: its streams, header, packets with
// their time stamps kept rising, and trailer. A failed task's file is removed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EncoderOptions.h"
#include "FFmpegPtr.h"

namespace clivora::media {

class Muxer {
  public:
    // Chooses the container (-f, else by the name's ending); creates no file.
    // `interrupt`, when given, ends a write that waits once it is true, up
    // to Finish: what was written before a stop still gets its trailer.
    Muxer(const std::string& name, const OutputSettings& settings,
          const std::atomic<bool>* interrupt = nullptr);
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    const std::string& Name() const { return name_; }
    const AVOutputFormat* Format() const { return ctx_->oformat; }
    bool WantsGlobalHeader() const { return Format()->flags & AVFMT_GLOBALHEADER; }
    void CopyMetadata(const AVDictionary* metadata);

    // A new output stream taking the metadata of the stream it comes from.
    AVStream* AddStream(const AVStream* from);
    int StreamCount() const { return static_cast<int>(ctx_->nb_streams); }

    // Creates the file and writes its header; refuses to replace an input.
    void Open(const std::vector<std::string>& inputNames,
              const std::vector<std::pair<std::string, std::string>>& options);

    // Writes a packet of `stream`, its times given in `fromTimeBase`. Safe to
    // call from several threads.
    void Write(AVStream* stream, AVPacket* pkt, AVRational fromTimeBase);

    // Number of packets written so far.
    std::int64_t PacketsWritten() const { return packets_.load(); }

    // End of the latest packet written, output time in microseconds.
    std::int64_t PositionUs() const { return positionUs_.load(); }

    // Writes the trailer and closes the file.
    void Finish();
    // Closes and removes a file this task created.
    void Discard();

  private:
    static int Interrupted(void* self);

    struct OutputFormatDeleter {
        void operator()(AVFormatContext* ctx) const;
    };
    void KeepDtsRising(int index, AVPacket* pkt);

    std::string name_;
    const std::atomic<bool>* interrupt_ = nullptr;
    std::atomic<bool> finishing_{false};
    std::unique_ptr<AVFormatContext, OutputFormatDeleter> ctx_;
    bool created_ = false;
    std::mutex mutex_;
    std::vector<std::int64_t> lastDts_;  // per stream, output time base
    std::atomic<std::int64_t> positionUs_{0};
    std::atomic<std::int64_t> packets_{0};
};

}  // namespace clivora::media
