/*
 * Opens a task's input files, lines their clocks up with the output and picks streams from them.
 * Each input carries tsOffsetUs, the shift that puts its wanted start at zero; Advance adds the
 * end of the previous input, so that joined files follow one another. Streams are switched by
 * their discard flags: DiscardAll and Advance turn all off except the subpictures to burn, and the
 * streams to convert have to be turned on after that. BurnSubtitle therefore belongs before
 * DiscardAll, or its stream would stay discarded.
 */
#include "TaskInputs.h"

#include <algorithm>

#include "Input.h"
#include "TranscodeSupport.h"

namespace clivora::media {
namespace {

// Where a seek to `timestamp` should aim: demuxers that seek by decoding
// time land after the wanted picture when pictures are reordered, so they
// aim a little earlier (as the FFmpeg tools do).
std::int64_t SeekTarget(const AVFormatContext* ic, std::int64_t timestamp) {
    if (ic->iformat->flags & AVFMT_SEEK_TO_PTS) return timestamp;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        // 3 * 1000000 / 23 is 130434 µs, about 0.13 s earlier. It applies as soon as one stream
        // reorders its pictures.
        if (ic->streams[i]->codecpar->video_delay) return timestamp - 3 * AV_TIME_BASE / 23;
    }
    return timestamp;
}

}  // namespace

// Converts the offset to a stream's units: -10 s is -900000 in a 1/90000 time base.
std::int64_t InputFile::OffsetIn(AVRational timeBase) const {
    return av_rescale_q(tsOffsetUs, AV_TIME_BASE_Q, timeBase);
}

// Prefers the video with the most pixels or the audio with the most channels. On a tie the earlier
// stream stays, as only a higher score replaces it. Cover art is passed over, and -1 means no
// stream of the type.
int BestStream(const AVFormatContext* ic, AVMediaType type) {
    int best = -1;
    std::int64_t bestScore = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type != type) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        const std::int64_t score = type == AVMEDIA_TYPE_VIDEO
                                       ? std::int64_t(st->codecpar->width) * st->codecpar->height
                                       : st->codecpar->ch_layout.nb_channels;
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The result follows the order of the maps, not of the file. A stream that two maps name is listed
// once, yet counts as a match for both.
std::vector<int> MappedStreams(const AVFormatContext* ic, const std::vector<StreamMap>& maps) {
    std::vector<int> picked;
    for (const StreamMap& map : maps) {
        const AVMediaType type = map.kind == 'a'   ? AVMEDIA_TYPE_AUDIO
                                 : map.kind == 's' ? AVMEDIA_TYPE_SUBTITLE
                                                   : AVMEDIA_TYPE_VIDEO;
        int seen = 0;
        bool matched = false;
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            const AVStream* st = ic->streams[i];
            if (st->codecpar->codec_type != type) continue;
            if (map.kind == 'V' && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
            // Numbers count within the kind, from 0: with audio at streams 1, 2 and 3, number 1
            // picks stream 2. A negative number takes every stream of the kind.
            if (map.number >= 0 && seen++ != map.number) continue;
            matched = true;
            if (std::find(picked.begin(), picked.end(), int(i)) == picked.end()) {
                picked.push_back(static_cast<int>(i));
            }
        }
        if (!matched && !map.optional) {
            Fail("Stream map '" + map.text + "' matches no streams.");
        }
    }
    return picked;
}

TaskInputs::TaskInputs(const std::vector<TaskInput>& list, bool join,
                       const std::atomic<bool>* interrupt)
    : interrupt_(interrupt) {
    if (list.empty()) Fail("No input");
    if (list.size() > 1 && !join) Fail("Several inputs need the join flag");
    // All inputs are opened up front, so a bad file in a join fails before any conversion starts.
    for (const auto& item : list) files_.push_back(Open(item));
}

InputFile TaskInputs::Open(const TaskInput& item) const {
    InputFile input;
    input.name = item.name;
    try {
        input.settings = ParseInputOptions(item.options);
    } catch (const OptionError& e) {
        Fail(e.what());
    }
    std::string error;
    input.ctx = OpenInput(item.name, error, interrupt_);
    if (!input.ctx) Fail(error);
    // Option times count from the file's first moment, so the container's own start is added: a
    // start of 10 s in a file that begins at 1.4 s is 11.4 s on its clock.
    std::int64_t timestamp = input.settings.startUs.value_or(0) + StartTimeOf(input.ctx.get());
    // A start at the beginning needs no seek. A seek the demuxer cannot
    // make leaves it wherever probing stopped (an FLV file without an
    // index lost its first 1.7 s that way), so the input is read again
    // from the beginning and the trim drops what comes before the start.
    if (input.settings.startUs && *input.settings.startUs > 0) {
        const std::int64_t seekTo = SeekTarget(input.ctx.get(), timestamp);
        // The target is also the upper limit, so the demuxer may land before it but not after.
        if (avformat_seek_file(input.ctx.get(), -1, INT64_MIN, seekTo, seekTo, 0) < 0) {
            input.ctx = OpenInput(item.name, error, interrupt_);
            if (!input.ctx) Fail(error);
        }
    }
    // Uses the wanted time, not the earlier seek target. With 11.4 s wanted, a picture at 11.4 s
    // maps to 0 and one at 11.3 s to -0.1 s, which marks it as before the start.
    input.tsOffsetUs = -timestamp;
    // Asked only now because the reopening above may have replaced the context. The burner keeps
    // its own copy of the options.
    if (const DvdOptions* dvd = DvdOptionsOf(input.ctx.get()); dvd && dvd->burnSubtitles) {
        input.burner = std::make_unique<SubpictureBurner>(*dvd);
    }
    return input;
}

// `number` counts subtitle streams from 0, while the messages count from 1.
void TaskInputs::BurnSubtitle(int number) {
    InputFile& input = Front();
    if (input.burner) Fail("A DVD title burns its own subpictures");
    int seen = 0;
    for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
        const AVStream* st = input.ctx->streams[i];
        // The type is tested first, so seen goes up for subtitle streams only.
        if (st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || seen++ != number) continue;
        const AVCodecDescriptor* d = avcodec_descriptor_get(st->codecpar->codec_id);
        if (!d || !(d->props & AV_CODEC_PROP_BITMAP_SUB)) {
            Fail("Subtitle stream " + std::to_string(number + 1) +
                 " holds text; text subtitles are drawn by the subtitles filter");
        }
        input.burner = std::make_unique<SubpictureBurner>(static_cast<int>(i));
        return;
    }
    Fail("The input has no subtitle stream " + std::to_string(number + 1));
}

// Returns false and changes nothing when the last input is already current.
bool TaskInputs::Advance(std::int64_t endUs) {
    if (current_ + 1 >= files_.size()) return false;
    ++current_;
    InputFile& input = files_[current_];
    input.beginUs = endUs;
    // An input with offset -2 s that follows 60 s of output gets 58 s, so its picture at 2 s lands
    // at 60 s. The offset is added to, so this may happen only once per input.
    input.tsOffsetUs += endUs;
    AVFormatContext* ic = input.ctx.get();
    for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
    KeepSubpictures(input);
    return true;
}

void TaskInputs::DiscardAll() {
    for (auto& input : files_) {
        for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
            input.ctx->streams[i]->discard = AVDISCARD_ALL;
        }
        // Comes after the loop, which has just turned these streams off as well.
        KeepSubpictures(input);
    }
}

// The subpicture streams an input burns in are read along with the
// converted streams.
void TaskInputs::KeepSubpictures(InputFile& input) {
    if (!input.burner) return;
    for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
        if (input.burner->Burns(input.ctx->streams[i])) {
            input.ctx->streams[i]->discard = AVDISCARD_DEFAULT;
        }
    }
}

TvNorm TaskInputs::GuessNorm() const {
    for (const auto& input : files_) {
        for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
            const AVStream* st = input.ctx->streams[i];
            if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || st->time_base.num == 0) continue;
            // Derives a rate from the time base, in thousandths: 1/25 gives 25000, 1001/30000
            // gives 29970 and 1001/24000 gives 23976. A finer base such as 1/90000 matches
            // nothing, and the search goes on. The check for a zero numerator above prevents a
            // division by zero.
            const std::int64_t fr = st->time_base.den * 1000LL / st->time_base.num;
            if (fr == 25000) return TvNorm::Pal;
            if (fr == 29970 || fr == 23976) return TvNorm::Ntsc;
        }
    }
    return TvNorm::Unknown;
}

// Adds up what each input contributes: 60 s with a start of 10 s and a limit of 20 s counts as 20
// s. An unknown duration counts as 0 even when a limit is set, so the total can be too short.
std::int64_t TaskInputs::LengthUs() const {
    std::int64_t total = 0;
    for (const InputFile& in : files_) {
        std::int64_t length = in.ctx->duration == AV_NOPTS_VALUE ? 0 : in.ctx->duration;
        length -= in.settings.startUs.value_or(0);
        if (in.settings.durationUs) length = std::min(length, *in.settings.durationUs);
        // A start beyond the end, or a start with an unknown duration, would go negative and eat
        // into the other inputs' time.
        total += std::max<std::int64_t>(length, 0);
    }
    return total;
}

}  // namespace clivora::media
