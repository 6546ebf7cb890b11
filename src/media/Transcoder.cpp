/*
 * Runs a conversion from opened inputs to a finished output file. Constructing a Transcoder builds
 * its State: inputs are opened, options parsed, and an OutputStream made for each chosen input
 * stream. Run then opens the muxer and lets Write read packets one by one; Route passes each to
 * the subtitle burner or to the stream that reads from its source, and NextInput moves a joined
 * task on to its next file. Run must come after construction, and ends in Finish for a complete or
 * stopped output or in Discard after an exception.
 */
#include "Transcoder.h"

#include <algorithm>
#include <chrono>

#include "AudioPipeline.h"
#include "CopiedStream.h"
#include "Input.h"
#include "Muxer.h"
#include "SubtitleStream.h"
#include "TaskInputs.h"
#include "TranscodeSupport.h"
#include "VideoPipeline.h"

namespace clivora::media {
namespace {

// Rethrows an option error as TranscodeError, so that callers of the constructor meet one kind of
// failure for bad options and bad inputs.
OutputSettings ReadOutputOptions(const std::string& options, const TaskInputs& inputs) {
    try {
        return ParseOutputOptions(options, [&] { return inputs.GuessNorm(); });
    } catch (const OptionError& e) {
        Fail(e.what());
    }
}

// Whether the output takes a stream of `type`: a codec was named, or the
// container has a default one.
bool Takes(const Muxer& muxer, AVMediaType type, const std::string& codecName) {
    return !codecName.empty() || av_guess_codec(muxer.Format(), nullptr, muxer.Name().c_str(),
                                                nullptr, type) != AV_CODEC_ID_NONE;
}

}  // namespace

// The order of the members matters. They are initialised from top to bottom: the settings are
// parsed with the inputs at hand, the muxer takes the settings, and the context takes both.
// Destruction runs the other way, so the streams go before the context, muxer and inputs they were
// built with.
struct Transcoder::State {
    State(const std::vector<TaskInput>& list, const TaskOutput& task, TaskHooks taskHooks,
          const std::atomic<bool>* interrupt);

    TaskInputs inputs;
    TaskOutput output;
    TaskHooks hooks;
    OutputSettings settings;
    Muxer muxer;
    StreamContext context;
    std::vector<std::unique_ptr<OutputStream>> streams;
    std::int64_t totalUs = 0;
    bool stopped = false;
    PacketPtr packet = MakePacket();

    void ChooseStreams();
    void ChooseMappedStreams();
    void AddStream(int index, AVMediaType type, const std::string& codecName);
    VideoHooks MakeVideoHooks() const;
    std::int64_t ComputeTotal() const;

    void Write(const std::atomic<bool>& stop, const std::function<void()>& tick);
    void Route(AVPacket* pkt);
    OutputStream* StreamFor(const AVPacket* pkt);
    bool NextInput();
    bool AllFinished() const;
    void Abandon();
    std::vector<std::string> InputNames() const;
};

Transcoder::State::State(const std::vector<TaskInput>& list, const TaskOutput& task,
                         TaskHooks taskHooks, const std::atomic<bool>* interrupt)
    : inputs(list, task.join, interrupt),
      output(task),
      hooks(std::move(taskHooks)),
      settings(ReadOutputOptions(task.options, inputs)),
      muxer(task.name, settings, interrupt),
      context{settings, muxer, inputs.Joined()} {
    if (!packet) Fail("Out of memory");
    if (settings.burnSubtitle) inputs.BurnSubtitle(*settings.burnSubtitle);
    inputs.DiscardAll();
    muxer.CopyMetadata(inputs.Front().ctx->metadata);
    ChooseStreams();
    totalUs = ComputeTotal();
}

void Transcoder::State::ChooseStreams() {
    InputFile& input = inputs.Front();
    AVFormatContext* ic = input.ctx.get();
    // Any -map replaces the automatic choice below completely.
    if (!settings.maps.empty()) {
        ChooseMappedStreams();
        return;
    }
    // Video: the stream with the largest picture; audio: the most channels.
    if (!settings.noVideo && !input.settings.noVideo &&
        Takes(muxer, AVMEDIA_TYPE_VIDEO, settings.videoCodec)) {
        const int best = BestStream(ic, AVMEDIA_TYPE_VIDEO);
        if (best >= 0) AddStream(best, AVMEDIA_TYPE_VIDEO, settings.videoCodec);
    }
    if (Takes(muxer, AVMEDIA_TYPE_AUDIO, settings.audioCodec)) {
        const int best = BestStream(ic, AVMEDIA_TYPE_AUDIO);
        if (best >= 0) AddStream(best, AVMEDIA_TYPE_AUDIO, settings.audioCodec);
    }
    // A DVD title's subpictures are burned into the picture or left out.
    if (!settings.noSubtitles && !input.settings.noSubtitles && !DvdOptionsOf(ic)) {
        std::string codecName;
        const int index = ChooseSubtitles(ic, muxer.Format(), settings.copySubtitles, codecName);
        if (index >= 0) AddStream(index, AVMEDIA_TYPE_SUBTITLE, codecName);
    }
    if (streams.empty()) Fail("Output file does not contain any stream");
}

// -map names the streams; -vn and -sn still leave theirs out.
void Transcoder::State::ChooseMappedStreams() {
    InputFile& input = inputs.Front();
    AVFormatContext* ic = input.ctx.get();
    for (const int index : MappedStreams(ic, settings.maps)) {
        const AVMediaType type = ic->streams[index]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO) {
            if (settings.noVideo || input.settings.noVideo) continue;
            AddStream(index, type, settings.videoCodec);
        } else if (type == AVMEDIA_TYPE_AUDIO) {
            AddStream(index, type, settings.audioCodec);
        } else if (!settings.noSubtitles && !input.settings.noSubtitles && !DvdOptionsOf(ic)) {
            // An empty name leaves the choice of encoder to ChooseEncoder.
            AddStream(index, type, settings.copySubtitles ? "copy" : "");
        }
    }
    if (streams.empty()) Fail("Output file does not contain any stream");
}

// `index` counts within the front input, and `codecName` may be empty. "copy" is settled first
// because such a stream needs no encoder.
void Transcoder::State::AddStream(int index, AVMediaType type, const std::string& codecName) {
    InputFile& input = inputs.Front();
    AVStream* in = input.ctx->streams[index];
    if (codecName == "copy") {
        streams.push_back(std::make_unique<CopiedStream>(input, type, in, context));
        return;
    }
    const AVCodec* codec = ChooseEncoder(muxer, type, codecName);
    if (type == AVMEDIA_TYPE_VIDEO) {
        streams.push_back(
            std::make_unique<VideoPipeline>(input, in, codec, context, MakeVideoHooks()));
    } else if (type == AVMEDIA_TYPE_AUDIO) {
        streams.push_back(std::make_unique<AudioPipeline>(input, in, codec, context));
    } else {
        streams.push_back(std::make_unique<SubtitleStream>(input, in, codec, context));
    }
}

// A hook is set only when the output asks for it and the caller supplied one; otherwise that side
// stays empty.
VideoHooks Transcoder::State::MakeVideoHooks() const {
    VideoHooks made;
    if (output.videoInputHook && hooks.input) {
        made.input = PictureHook(hooks.input, hooks.task);
    }
    if (output.videoOutputHook && hooks.output) {
        made.output = PictureHook(hooks.output, hooks.task);
    }
    return made;
}

// A 60 s input started at 50 s with a duration of 20 s gives min(10, 20) = 10 s; a start at 70 s
// gives -10 s, raised to 0. For joined inputs the full length counts, without start and duration.
// A total of 0 means unknown to the progress report and to EndedEarly.
std::int64_t Transcoder::State::ComputeTotal() const {
    std::int64_t total = inputs.LengthUs();
    if (!inputs.Joined()) {
        total -= settings.startUs.value_or(0);
        if (settings.durationUs) total = std::min(total, *settings.durationUs);
    }
    return std::max<std::int64_t>(total, 0);
}

std::vector<std::string> Transcoder::State::InputNames() const {
    std::vector<std::string> names;
    for (const auto& input : inputs.Files()) names.push_back(input.name);
    return names;
}

// Reads the inputs to their end (or until every stream is done, or `stop`)
// and hands each packet to its stream.
void Transcoder::State::Write(const std::atomic<bool>& stop, const std::function<void()>& tick) {
    while (!AllFinished()) {
        AVFormatContext* ic = inputs.Current().ctx.get();
        // Returning here skips the Flush below, so what the streams still hold is not written; Run
        // abandons them instead.
        if (stop.load()) {
            stopped = true;
            return;
        }
        const int rc = av_read_frame(ic, packet.get());
        // No packet is ready yet. Going round again also looks at `stop`, so this cannot hold up a
        // stop.
        if (rc == AVERROR(EAGAIN)) continue;
        if (rc < 0 && stop.load()) {
            stopped = true;  // a read that waited gave up
            return;
        }
        if (rc < 0) {
            // Only an error recorded by the input's I/O layer fails the task. Other read errors
            // count as the end of this input, just like end of file.
            if (rc != AVERROR_EOF && ic->pb && ic->pb->error) {
                Fail("Cannot read the input: " + ErrorText(rc));
            }
            if (NextInput()) continue;
            break;  // end of the last input
        }
        Route(packet.get());
        // The one packet is reused for every read, so its data has to be released before the next.
        av_packet_unref(packet.get());
        tick();
    }
    // Reached when the streams are done or the last input has ended. Encoders and filters may
    // still hold pictures or sound, which come out only now.
    for (auto& s : streams) s->Flush(inputs.Current());
}

// The burner is asked first: a packet it burns into the picture does not reach an output stream as
// well. Packets without a stream, or whose stream has finished, are dropped.
void Transcoder::State::Route(AVPacket* pkt) {
    InputFile& input = inputs.Current();
    const AVStream* from = input.ctx->streams[pkt->stream_index];
    if (input.burner && input.burner->Burns(from)) {
        input.burner->Feed(from, pkt);
        return;
    }
    OutputStream* s = StreamFor(pkt);
    if (s && !s->Finished()) s->Take(pkt, input);
}

// Compares stream pointers of the current input, so each output stream must have been moved to the
// new input by StartInput before packets of that input arrive. Null means that no output stream
// reads from this one.
OutputStream* Transcoder::State::StreamFor(const AVPacket* pkt) {
    const AVStream* st = inputs.Current().ctx->streams[pkt->stream_index];
    for (auto& s : streams) {
        if (s->Input() == st) return s.get();
    }
    return nullptr;
}

// Ends the current input of a joined task and starts reading the next one,
// its time stamps going on where the last one ended.
bool Transcoder::State::NextInput() {
    if (!inputs.HasNext()) return false;
    // The next input begins at the latest end of any stream: with video ending at 10.00 s and
    // audio at 10.02 s, it begins at 10.02 s and overlaps neither. Starting from beginUs keeps
    // time from running backwards. All streams have to end their input before Advance, which
    // changes what Current returns.
    std::int64_t endUs = inputs.Current().beginUs;
    for (auto& s : streams) {
        if (s->Input()) s->EndInput(inputs.Current());
        endUs = std::max(endUs, s->EndUs());
    }
    inputs.Advance(endUs);
    InputFile& input = inputs.Current();
    for (auto& s : streams) {
        // Streams are matched by type, not by index, as joined files may order theirs differently.
        // An input without a stream of the type passes null to StartInput.
        const int index = BestStream(input.ctx.get(), s->Type());
        AVStream* next = index >= 0 ? input.ctx->streams[index] : nullptr;
        s->StartInput(next, input);
        if (s->Input()) s->Input()->discard = AVDISCARD_DEFAULT;
    }
    return true;
}

void Transcoder::State::Abandon() {
    for (auto& s : streams) s->Abandon();
}

// Once picture and sound have reached their end, for instance at a set duration, reading stops
// even if a subtitle stream is unfinished.
bool Transcoder::State::AllFinished() const {
    // Subtitles come and go; they never keep the run going on their own.
    return std::all_of(streams.begin(), streams.end(), [](const auto& s) {
        return s->Finished() || s->Type() == AVMEDIA_TYPE_SUBTITLE;
    });
}

Transcoder::Transcoder(const std::vector<TaskInput>& inputs, const TaskOutput& output,
                       TaskHooks hooks, const std::atomic<bool>* interrupt)
    : state_(std::make_unique<State>(inputs, output, std::move(hooks), interrupt)) {}

Transcoder::~Transcoder() = default;

std::int64_t Transcoder::TotalUs() const { return state_->totalUs; }

bool Transcoder::Stopped() const { return state_->stopped; }

std::int64_t Transcoder::WrittenUs() const { return state_->muxer.PositionUs(); }

// Containers announce lengths a little off their streams' ends; only an
// input that stops more than a second and 1 % short was cut off.
bool Transcoder::EndedEarly() const {
    const std::int64_t announced = state_->totalUs;
    const std::int64_t missing = announced - WrittenUs();
    return announced > 0 && missing > std::max<std::int64_t>(1'000'000, announced / 100);
}

void Transcoder::Run(const std::atomic<bool>& stop, const ProgressCallback& progress,
                     int progressIntervalMs) {
    State& st = *state_;
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();
    // Keeps the position from passing a known total; with a total of 0 the position is reported as
    // it is.
    auto report = [&](std::int64_t positionUs) {
        if (progress)
            progress(std::min(positionUs, st.totalUs > 0 ? st.totalUs : positionUs), st.totalUs);
    };
    // Called after each packet, so the interval is the least time between two reports; while a
    // read waits, none is made.
    const auto tick = [&] {
        if (Clock::now() - lastReport < std::chrono::milliseconds(progressIntervalMs)) return;
        lastReport = Clock::now();
        report(st.muxer.PositionUs());
    };
    try {
        st.muxer.Open(st.InputNames(), st.settings.formatOptions);
        st.Write(stop, tick);
        // A stop drops the streams' pending work but still goes on to Finish, so the part written
        // so far is completed as a file. It may hold no packets at all, hence the check below is
        // for runs that were not stopped.
        if (st.stopped) st.Abandon();
        if (!st.stopped && st.muxer.PacketsWritten() == 0) {
            Fail("Nothing to write to " + st.muxer.Name() +
                 ": the input holds no pictures or sound in the chosen range");
        }
        st.muxer.Finish();
    } catch (...) {
        // A failed read or write, or anything a frame hook or the memory
        // threw: the threads of the streams end and nothing is left behind.
        st.Abandon();
        st.muxer.Discard();
        // Rethrown unchanged, so an exception from a frame hook reaches the caller with its own
        // type.
        throw;
    }
    // A finished run reports the full total even when the last packet ends slightly before it; a
    // stopped one reports how far it really came.
    report(st.stopped ? st.muxer.PositionUs() : std::max(st.muxer.PositionUs(), st.totalUs));
}

std::string CheckInputOptions(const std::string& options) {
    try {
        ParseInputOptions(options);
    } catch (const OptionError& e) {
        return e.what();
    }
    return {};
}

std::string CheckInput(const TaskInput& input, const std::atomic<bool>* interrupt) {
    // The option string is checked first because that needs no file, while opening may wait on a
    // slow source.
    if (std::string error = CheckInputOptions(input.options); !error.empty()) return error;
    std::string error;
    // The opened input is a temporary, closed again by the end of this statement.
    return OpenInput(input.name, error, interrupt) ? std::string() : error;
}

}  // namespace clivora::media
