// The inputs of a transcoding task: opened, moved to their -ss, and, for a
// joined task, read one after another on one time line.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EncoderOptions.h"
#include "FFmpegPtr.h"
#include "SubpictureBurner.h"
#include "Transcoder.h"

namespace clivora::media {

struct InputFile {
    std::string name;
    InputFormatPtr ctx;
    InputSettings settings;
    std::int64_t tsOffsetUs = 0;  // added to every time stamp (AV_TIME_BASE units)
    std::int64_t beginUs = 0;     // where this input starts in the output's time line
    // The subpictures of a DVD title that are burned into its pictures.
    std::unique_ptr<SubpictureBurner> burner;

    // The input's offset in the time base of one of its streams.
    std::int64_t OffsetIn(AVRational timeBase) const;
};

// The stream a conversion takes from an input: the largest picture, or the
// most audio channels; -1 when there is none.
int BestStream(const AVFormatContext* ic, AVMediaType type);

// The streams a -map list picks from an input, in the order of the maps and
// each once. Throws TranscodeError for a map that matches no stream and is
// not optional.
std::vector<int> MappedStreams(const AVFormatContext* ic, const std::vector<StreamMap>& maps);

class TaskInputs {
  public:
    // Opens every input; several need `join`. Throws TranscodeError.
    // `interrupt` (see OpenInput) may be null.
    TaskInputs(const std::vector<TaskInput>& list, bool join,
               const std::atomic<bool>* interrupt = nullptr);

    bool Joined() const { return files_.size() > 1; }
    InputFile& Front() { return files_.front(); }
    InputFile& Current() { return files_[current_]; }
    const std::vector<InputFile>& Files() const { return files_; }
    bool HasNext() const { return current_ + 1 < files_.size(); }

    // Makes the next input current, its time stamps going on from `endUs`.
    // False after the last one. Only its subpicture streams are read until
    // the output's streams choose theirs.
    bool Advance(std::int64_t endUs);

    // The norm the FFmpeg tools assume for a -target without prefix: taken
    // from the time base of the first video stream that tells.
    TvNorm GuessNorm() const;

    // Length of all inputs, each cut to its own -ss and -t.
    std::int64_t LengthUs() const;

    // Draws picture subtitle stream `number` (0-based among the first
    // input's subtitle streams) into the pictures. Throws TranscodeError
    // when there is no such stream or it holds text.
    void BurnSubtitle(int number);

    // Streams nobody converts are not even demuxed: stops reading every
    // stream but the subpictures that are burned in.
    void DiscardAll();

  private:
    InputFile Open(const TaskInput& item) const;
    static void KeepSubpictures(InputFile& input);

    std::vector<InputFile> files_;
    std::size_t current_ = 0;
    const std::atomic<bool>* interrupt_ = nullptr;
};

}  // namespace clivora::media
