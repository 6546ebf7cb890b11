/*
 * Reads a media file's facts and turns its video packets into pictures, one per call. Open builds
 * all the state for one file and Close takes it down again; DecodeNextPicture moves packets from
 * the demuxer to the codec and passes each decoded frame through ShowAsSeen into picture_, which
 * the copying methods read by way of Convert. Seek moves the demuxer and then empties the codec,
 * or opens the file anew when no seek works. The methods that report on a stream go through Stream
 * or test format_ themselves, so they also answer on a closed decoder. The copying methods are
 * const but share the cached scaler_, so they must not run at the same time on one decoder.
 */
#include "Decoder.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "Input.h"
#include "PictureConvert.h"
#include "SourceLook.h"
#include "TextFormats.h"

namespace clivora::media {
namespace {

// Bounds for one DecodeNextPicture() call, so that a stream that never yields
// a picture (damaged data, a codec that rejects every packet) ends the call
// instead of reading a large file to its end.
constexpr int kMaxPacketsPerPicture = 200000;
// Counts packets of the video stream alone. The larger bound above counts those of every stream,
// so long runs of sound between two pictures do not end the call early.
constexpr int kMaxVideoPacketsPerPicture = 3000;
// Consecutive EAGAIN answers from the demuxer before it counts as the end.
constexpr int kMaxDemuxerRetries = 1000;

// A file name that would block on open or read: pipes, sockets, devices.
bool IsBlockingSpecialFile(const std::string& name) {
    // With an error_code the query does not throw. It follows symbolic links, so a link to a pipe
    // is refused like the pipe itself.
    std::error_code ec;
    const auto type = std::filesystem::status(std::filesystem::path(name), ec).type();
    if (ec) return false;  // missing files fail in the open itself, with FFmpeg's text
    return type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket ||
           type == std::filesystem::file_type::character;
}

std::int64_t ToMicroseconds(std::int64_t value, AVRational timeBase) {
    return av_rescale_q(value, timeBase, AV_TIME_BASE_Q);
}

// Frame rates and time bases as FFmpeg's dump writes them ("25", "29.97", "90k").
std::string RateText(double rate) {
    // The rate in whole hundredths picks the form. 23.976 gives 2398, no multiple of 100, so two
    // decimals; 12800 gives 1280000, whole but not whole thousands, so none; 90000 gives 9000000
    // and is shown in thousands. Rates that round to 0 hundredths get four decimals.
    const long long hundredths = std::llround(rate * 100);
    if (hundredths == 0) return FixedText(rate, 4);
    if (hundredths % 100) return FixedText(rate, 2);
    if (hundredths % (100 * 1000)) return FixedText(rate, 0);
    return FixedText(rate / 1000, 0) + "k";
}

std::string ClockWithHundredths(std::int64_t microseconds) {
    // Rounded to hundredths, as FFmpeg shows durations.
    if (microseconds <= INT64_MAX - 5000) microseconds += 5000;
    // Rounding comes before the split so that a carry reaches the higher places: 59996000 becomes
    // 60001000 and prints as 00:01:00.00, not as 60 in the hundredths' neighbour. Hours are not
    // wrapped and may take more than two digits.
    const std::int64_t seconds = microseconds / AV_TIME_BASE;
    const std::int64_t hundredths = (microseconds % AV_TIME_BASE) * 100 / AV_TIME_BASE;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%02" PRId64,
                  seconds / 3600, (seconds / 60) % 60, seconds % 60, hundredths);
    return buffer;
}

}  // namespace

FFDecoder::FFDecoder() = default;
FFDecoder::~FFDecoder() = default;

// The new format context stays in a local until the open has worked, so a failure up to there
// leaves the decoder closed. A missing video decoder is no failure: codec_ then stays null, and
// DecodeNextPicture answers false.
bool FFDecoder::Open(const std::string& name) {
    Close();
    error_.clear();
    if (!IsDvdAddress(name) && IsBlockingSpecialFile(name)) {
        error_ = name + ": not a regular file";
        return false;
    }
    InputFormatPtr format = OpenInput(name, error_);
    if (!format) return false;

    format_ = std::move(format);
    name_ = name;
    packet_ = MakePacket();
    scratch_ = MakeFrame();
    picture_ = MakeFrame();
    if (!packet_ || !scratch_ || !picture_) {
        // Frees whichever of the three was made. Close leaves error_ alone, so a reason set before
        // or after it lasts.
        Close();
        error_ = name + ": out of memory";
        return false;
    }
    videoStream_ = FindVideoStream(format_.get());
    // Naming the video stream as the related one makes FFmpeg prefer sound of the same program.
    // Its negative error codes are all folded into -1 below.
    const int audio =
        av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    audioStream_ = audio >= 0 ? audio : -1;
    // A video stream without a usable decoder still leaves the file open for
    // its facts; it just yields no pictures.
    if (videoStream_ >= 0) {
        look_ = LookOfStream(format_->streams[videoStream_]);
        OpenCodec();
    }
    return true;
}

bool FFDecoder::OpenCodec() {
    AVStream* stream = format_->streams[videoStream_];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return false;
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) return false;
    // Tells the codec the unit of the packets' time stamps, which it cannot learn from the codec
    // parameters.
    codec->pkt_timebase = stream->time_base;
    // FFmpeg reads the thread count while opening the codec, so a later change has no effect until
    // the file is opened again.
    codec->thread_count = threadCount_;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return false;
    // Stored only once it is open, so a codec_ that is not null can be used for decoding.
    codec_ = std::move(codec);
    return true;
}

// Returns every member to its initial state except error_ and threadCount_: the reason of a failed
// Open and the caller's choice of threads must outlive it. A new member that belongs to one file
// has to be reset here too, since Open relies on this.
void FFDecoder::Close() {
    // The codec context refers to nothing in the format context, but free it
    // first all the same: it is the younger of the two.
    codec_.reset();
    format_.reset();
    packet_.reset();
    scratch_.reset();
    picture_.reset();
    scaler_.reset();
    name_.clear();
    videoStream_ = -1;
    audioStream_ = -1;
    demuxerDone_ = false;
    endOfStream_ = false;
    pictureTimeUs_ = -1;
    look_ = SourceLook{};
    lookKnown_ = false;
    lookFilter_.SetChain({});
    lookFilter_.Reset();
}

int FFDecoder::StreamCount() const { return format_ ? static_cast<int>(format_->nb_streams) : 0; }

// The one gate to the streams: a closed decoder, the index -1 for a missing stream and an index
// past the end all give null, which callers turn into their answer for unknown.
const AVStream* FFDecoder::Stream(int index) const {
    if (!format_ || index < 0 || index >= static_cast<int>(format_->nb_streams)) return nullptr;
    return format_->streams[index];
}

std::int64_t FFDecoder::StartTimeUs() const { return format_ ? StartTimeOf(format_.get()) : 0; }

// Flushing drops pictures held from before a seek and lets a drained codec take packets again.
// Clearing both flags allows decoding to go on after the end was reached. The current picture and
// its time are kept.
void FFDecoder::ResetDecodingState() {
    if (codec_) avcodec_flush_buffers(codec_.get());
    demuxerDone_ = false;
    endOfStream_ = false;
}

bool FFDecoder::ReopenAtStart() {
    // A copy is needed because Open takes a reference and its Close clears name_ before the name
    // is used.
    const std::string name = name_;
    return Open(name);
}

bool FFDecoder::Seek(std::int64_t microseconds) {
    if (!format_) return false;
    // Callers count from the start of the file, the container from its own start time: with a
    // start of 1.4 s, a request for 10 s seeks to 11.4 s, or 1026000 in a time base of 1/90000.
    const std::int64_t target = microseconds + StartTimeUs();
    bool done = false;
    if (const AVStream* stream = Stream(videoStream_)) {
        // The key picture at or before the target; failing that (a target
        // before the first indexed key picture) the nearest one.
        const std::int64_t ts = av_rescale_q(target, AV_TIME_BASE_Q, stream->time_base);
        // The first try has the target as its upper limit and so cannot land behind it; the second
        // lifts that limit.
        done = avformat_seek_file(format_.get(), videoStream_, INT64_MIN, ts, ts, 0) >= 0 ||
               avformat_seek_file(format_.get(), videoStream_, INT64_MIN, ts, INT64_MAX, 0) >= 0;
    }
    if (!done) {
        // With stream -1 FFmpeg expects microseconds, so the target goes in unconverted. This is
        // also the way for files without a video stream.
        done = avformat_seek_file(format_.get(), -1, INT64_MIN, target, target, 0) >= 0 ||
               avformat_seek_file(format_.get(), -1, INT64_MIN, target, INT64_MAX, 0) >= 0;
    }
    if (!done) {
        // Some inputs cannot seek at all (raw streams without time stamps),
        // and a failed attempt may leave the demuxer anywhere, even at the
        // end. Reopening puts it back at the start: a rewind still works, and
        // any other target gets the pictures before it, as a key picture
        // before the target would.
        const bool reopened = ReopenAtStart();
        // Open has already reset the flags and dropped the current picture. Should it fail, the
        // decoder is left closed.
        return reopened && microseconds <= 0;
    }
    ResetDecodingState();
    return done;
}

// The codec is asked for a picture before it is fed, since one packet may yield several pictures
// or none. Reaching a packet limit returns false without setting endOfStream_, so another call
// carries on from the same place.
bool FFDecoder::DecodeNextPicture() {
    if (!codec_ || endOfStream_) return false;
    int packets = 0;
    int videoPackets = 0;
    int retries = 0;
    while (packets < kMaxPacketsPerPicture && videoPackets < kMaxVideoPacketsPerPicture) {
        const int received = avcodec_receive_frame(codec_.get(), scratch_.get());
        if (received == 0) {
            // Read before ShowAsSeen, which moves the contents of scratch_ away.
            std::int64_t ts = scratch_->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE) ts = scratch_->pts;
            ShowAsSeen();
            if (ts != AV_NOPTS_VALUE) {
                pictureTimeUs_ =
                    ToMicroseconds(ts, Stream(videoStream_)->time_base) - StartTimeUs();
            } else {
                // No time stamp at all: count on from the previous picture.
                const AVRational rate = {FrameRateNumerator(), FrameRateDenominator()};
                // At 25/1 the step is 40000 microseconds, at 30000/1001 it is 33367. An unknown
                // rate gives a step of 0, so the time stands still; a first picture without a time
                // stamp gets 0.
                const std::int64_t step =
                    rate.num > 0 ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : 0;
                pictureTimeUs_ = pictureTimeUs_ < 0 ? 0 : pictureTimeUs_ + step;
            }
            return true;
        }
        if (received != AVERROR(EAGAIN)) {
            // AVERROR_EOF after draining, or a decoder that gave up.
            endOfStream_ = true;
            return false;
        }
        if (demuxerDone_) {
            // Draining yet asking for input cannot happen; stop rather than spin.
            endOfStream_ = true;
            return false;
        }
        const int read = av_read_frame(format_.get(), packet_.get());
        // The retry goes back through the codec, which still wants input, and then reads again.
        // The thousandth refusal in a row falls through to the branch for the end.
        if (read == AVERROR(EAGAIN) && ++retries < kMaxDemuxerRetries) continue;
        retries = 0;
        if (read < 0) {
            // The end of the file, or damage the demuxer cannot pass: drain
            // the pictures the decoder still holds.
            demuxerDone_ = true;
            // A null packet starts draining: the loop then receives the remaining pictures until
            // the codec reports its end.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        ++packets;
        if (packet_->stream_index == videoStream_) {
            ++videoPackets;
            // A damaged packet is dropped; the decoder goes on with the next.
            avcodec_send_packet(codec_.get(), packet_.get());
        }
        // Each successful read hands over a reference, which must be released before the next
        // read, for packets of other streams as well.
        av_packet_unref(packet_.get());
    }
    return false;
}

// The decoded picture as its owner saw it: turned upright, HDR tone mapped.
void FFDecoder::ShowAsSeen() {
    // The filters are chosen once per file, at its first picture, because some facts show only in
    // decoded frames. Seeking keeps the choice; Close discards it.
    if (!lookKnown_) {
        AddPictureFacts(look_, scratch_.get());
        lookFilter_.SetChain(LookFilters(look_, false));
        lookKnown_ = true;
    }
    // Moving a reference into a frame does not free what that frame held, so the previous picture
    // is released first.
    av_frame_unref(picture_.get());
    if (!lookFilter_.Empty()) {
        // When the filter gives no picture, control falls through and the decoded frame is taken
        // unfiltered.
        if (FramePtr shown = lookFilter_.Apply(scratch_.get(), Stream(videoStream_)->time_base)) {
            av_frame_move_ref(picture_.get(), shown.get());
            av_frame_unref(scratch_.get());
            return;
        }
    }
    av_frame_move_ref(picture_.get(), scratch_.get());
}

// After Open the frame exists but is empty until the first picture arrives, so the pointer alone
// proves nothing.
bool FFDecoder::HasPicture() const { return picture_ && picture_->data[0] && picture_->width > 0; }

int FFDecoder::PictureWidth() const {
    if (HasPicture()) return picture_->width;
    const AVStream* stream = Stream(videoStream_);
    if (!stream) return 0;
    // The stream states the stored size, while a decoded picture has already been turned. Stored
    // as 1920x1080 and shown turned a quarter, it reports a width of 1080 both before and after
    // the first picture.
    return look_.SwapsSides() ? stream->codecpar->height : stream->codecpar->width;
}

int FFDecoder::PictureHeight() const {
    if (HasPicture()) return picture_->height;
    const AVStream* stream = Stream(videoStream_);
    if (!stream) return 0;
    return look_.SwapsSides() ? stream->codecpar->width : stream->codecpar->height;
}

bool FFDecoder::Convert(int width, int height, int bitsPerPixel, int swsFlags,
                        const double* swsParams, std::uint8_t* destination,
                        int destinationStride) const {
    if (!HasPicture()) return false;
    return ConvertPicture(picture_.get(), scaler_, width, height, bitsPerPixel, swsFlags, swsParams,
                          destination, destinationStride);
}

namespace {

// Works in a buffer of its own and hands it over only after the conversion succeeded, so a failure
// leaves `out` and `stride` as they were.
bool CopyIntoVector(int width, int height, int bitsPerPixel, int rowAlignment,
                    std::vector<std::uint8_t>& out, int& stride,
                    const std::function<bool(std::uint8_t*, int)>& convert) {
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width <= 0 || height <= 0) return false;
    // Refuses sizes too large for int before the row length is multiplied out.
    if (av_image_check_size(width, height, 0, nullptr) < 0) return false;
    const int alignment = rowAlignment < 1 ? 1 : rowAlignment;
    const int rowBytes = width * (bitsPerPixel / 8);
    // Rounds up to the next multiple: 5 pixels of 24 bits are 15 bytes, which an alignment of 4
    // pads to 16.
    const int padded = (rowBytes + alignment - 1) / alignment * alignment;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(padded) * height, 0);
    if (!convert(buffer.data(), padded)) return false;
    out = std::move(buffer);
    stride = padded;
    return true;
}

}  // namespace

bool FFDecoder::CopyPicture(int bitsPerPixel, std::vector<std::uint8_t>& out, int& stride,
                            int rowAlignment) const {
    if (!HasPicture()) return false;
    return CopyPictureScaled(picture_->width, picture_->height, bitsPerPixel, SWS_BILINEAR, out,
                             stride, nullptr, rowAlignment);
}

bool FFDecoder::CopyPictureTo(int bitsPerPixel, std::uint8_t* destination,
                              int destinationStride) const {
    if (!HasPicture()) return false;
    return Convert(picture_->width, picture_->height, bitsPerPixel, SWS_BILINEAR, nullptr,
                   destination, destinationStride);
}

bool FFDecoder::CopyPictureScaled(int width, int height, int bitsPerPixel, int swsFlags,
                                  std::vector<std::uint8_t>& out, int& stride,
                                  const double* swsParams, int rowAlignment) const {
    // Convert tests this as well, but only after the buffer would have been allocated.
    if (!HasPicture()) return false;
    return CopyIntoVector(width, height, bitsPerPixel, rowAlignment, out, stride,
                          [&](std::uint8_t* destination, int destinationStride) {
                              return Convert(width, height, bitsPerPixel, swsFlags, swsParams,
                                             destination, destinationStride);
                          });
}

// The size of the memory is not passed on, so the caller must provide at least `destinationStride`
// times `height` bytes.
bool FFDecoder::CopyPictureScaledTo(int width, int height, int bitsPerPixel, int swsFlags,
                                    std::uint8_t* destination, int destinationStride,
                                    const double* swsParams) const {
    return Convert(width, height, bitsPerPixel, swsFlags, swsParams, destination,
                   destinationStride);
}

std::int64_t FFDecoder::DurationUs() const {
    if (!format_ || format_->duration == AV_NOPTS_VALUE || format_->duration < 0) return -1;
    // The container's duration is already in microseconds, unlike that of a stream, which
    // VideoDurationUs converts from the stream's time base.
    return format_->duration;
}

std::int64_t FFDecoder::FileSize() const {
    // Formats that do their own reading have no pb, and avio_size is negative where the size
    // cannot be told; both count as unknown.
    if (!format_ || !format_->pb) return -1;
    const std::int64_t size = avio_size(format_->pb);
    return size >= 0 ? size : -1;
}

std::int64_t FFDecoder::BitRate() const {
    return format_ && format_->bit_rate > 0 ? format_->bit_rate : 0;
}

std::string FFDecoder::VideoCodecName() const {
    const AVStream* stream = Stream(videoStream_);
    return stream ? avcodec_get_name(stream->codecpar->codec_id) : "";
}

std::int64_t FFDecoder::VideoBitRate() const {
    const AVStream* stream = Stream(videoStream_);
    return stream && stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : 0;
}

int FFDecoder::FrameRateNumerator() const {
    if (!Stream(videoStream_)) return 0;
    const AVRational rate =
        av_guess_frame_rate(format_.get(), format_->streams[videoStream_], nullptr);
    return rate.den > 0 ? rate.num : 0;
}

// Takes the same guess as FrameRateNumerator, and the two must agree on what is unknown: together
// they give 0/1, so dividing them never divides by zero.
int FFDecoder::FrameRateDenominator() const {
    if (!Stream(videoStream_)) return 1;
    const AVRational rate =
        av_guess_frame_rate(format_.get(), format_->streams[videoStream_], nullptr);
    return rate.den > 0 && rate.num > 0 ? rate.den : 1;
}

std::int64_t FFDecoder::VideoDurationUs() const {
    const AVStream* stream = Stream(videoStream_);
    if (!stream || stream->duration == AV_NOPTS_VALUE || stream->duration < 0) return -1;
    return ToMicroseconds(stream->duration, stream->time_base);
}

std::string FFDecoder::AudioCodecName() const {
    const AVStream* stream = Stream(audioStream_);
    return stream ? avcodec_get_name(stream->codecpar->codec_id) : "";
}

std::int64_t FFDecoder::AudioBitRate() const {
    const AVStream* stream = Stream(audioStream_);
    if (!stream) return -1;
    return stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : 0;
}

int FFDecoder::AudioChannels() const {
    const AVStream* stream = Stream(audioStream_);
    return stream ? stream->codecpar->ch_layout.nb_channels : -1;
}

int FFDecoder::AudioSampleRate() const {
    const AVStream* stream = Stream(audioStream_);
    return stream ? stream->codecpar->sample_rate : -1;
}

std::vector<TrackFacts> FFDecoder::Tracks(AVMediaType type) const {
    std::vector<TrackFacts> tracks;
    for (int i = 0; i < StreamCount(); ++i) {
        const AVStream* stream = Stream(i);
        if (stream->codecpar->codec_type != type) continue;
        TrackFacts track;
        // Counted from the tracks found so far, not from the stream index: in a file of video,
        // audio, subtitle and audio, the two audio streams get 1 and 2.
        track.number = static_cast<int>(tracks.size()) + 1;
        if (const AVDictionaryEntry* e = av_dict_get(stream->metadata, "language", nullptr, 0)) {
            track.language = e->value;
        }
        track.codec = avcodec_get_name(stream->codecpar->codec_id);
        track.channels = stream->codecpar->ch_layout.nb_channels;
        track.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
        // Null for a codec FFmpeg has no description of; such a track counts as not drawn in
        // pictures.
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
        track.picture = descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
        tracks.push_back(std::move(track));
    }
    return tracks;
}

std::string FFDecoder::VideoPixelFormat() const {
    const AVStream* stream = Stream(videoStream_);
    if (!stream) return "";
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
    // The name is null for an unknown format, and a std::string must not be built from null.
    return name ? name : "";
}

double FFDecoder::DisplayAspect() const {
    const AVStream* stream = nullptr;
    for (int i = 0; i < StreamCount() && !stream; ++i) {
        const AVStream* candidate = Stream(i);
        // Cover art is stored as a video stream too, but its shape says nothing about the film.
        if (candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(candidate->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            stream = candidate;
        }
    }
    if (!stream) return -1;
    const AVCodecParameters* par = stream->codecpar;
    const AVRational sar =
        av_guess_sample_aspect_ratio(format_.get(), const_cast<AVStream*>(stream), nullptr);
    if (sar.num <= 0 || sar.den <= 0 || par->width <= 0 || par->height <= 0) return -1;
    AVRational dar{};
    // The products are formed in 64 bits before they are reduced: 720x576 with a sample aspect of
    // 64:45 gives 46080:25920, which becomes 16:9.
    av_reduce(&dar.num, &dar.den, static_cast<std::int64_t>(par->width) * sar.num,
              static_cast<std::int64_t>(par->height) * sar.den, 1024 * 1024);
    if (dar.num <= 0 || dar.den <= 0) return -1;
    // A picture shown turned a quarter has the inverse shape.
    const bool turned = stream->index == videoStream_ && look_.SwapsSides();
    return turned ? static_cast<double>(dar.den) / dar.num : static_cast<double>(dar.num) / dar.den;
}

std::string FFDecoder::FileInfoText() const {
    if (!format_) return "";
    std::string text = "Input #0, ";
    text += format_->iformat ? format_->iformat->name : "unknown";
    text += ", from '" + name_ + "':\n  Duration: ";
    const std::int64_t duration = DurationUs();
    text += duration >= 0 ? ClockWithHundredths(duration) : "N/A";
    if (format_->start_time != AV_NOPTS_VALUE) {
        const std::int64_t start = format_->start_time;
        // The sign is written apart, since dividing a negative number would put a minus into both
        // parts and lose it from a whole part of 0: -500000 prints as -0.500000.
        const std::int64_t magnitude = start < 0 ? -start : start;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, ", start: %s%" PRId64 ".%06" PRId64,
                      start < 0 ? "-" : "", magnitude / AV_TIME_BASE, magnitude % AV_TIME_BASE);
        text += buffer;
    }
    text += ", bitrate: ";
    text += format_->bit_rate > 0 ? std::to_string(format_->bit_rate / 1000) + " kb/s" : "N/A";
    text += "\n";

    const bool showIds = format_->iformat && (format_->iformat->flags & AVFMT_SHOW_IDS);
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        text += "  Stream #0:" + std::to_string(i);
        if (showIds) {
            char id[32];
            std::snprintf(id, sizeof id, "[0x%x]", static_cast<unsigned>(stream->id));
            text += id;
        }
        if (const AVDictionaryEntry* language =
                av_dict_get(stream->metadata, "language", nullptr, 0)) {
            text += std::string("(") + language->value + ")";
        }
        text += ": ";
        char description[512] = {};
        // A temporary context, filled from the stream's parameters, because avcodec_string
        // describes only a context. If that fails, the zeroed buffer adds an empty text.
        CodecContextPtr codec(avcodec_alloc_context3(nullptr));
        if (codec && avcodec_parameters_to_context(codec.get(), stream->codecpar) >= 0) {
            avcodec_string(description, sizeof description, codec.get(), 0);
        }
        text += description;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            const AVRational fps = stream->avg_frame_rate;
            const AVRational tbr = stream->r_frame_rate;
            // The rates are tested for zero parts first, as an unknown one would divide by zero;
            // it is then left out of the line.
            if (fps.num > 0 && fps.den > 0) text += ", " + RateText(av_q2d(fps)) + " fps";
            if (tbr.num > 0 && tbr.den > 0) text += ", " + RateText(av_q2d(tbr)) + " tbr";
            if (stream->time_base.num > 0 && stream->time_base.den > 0) {
                // The inverse of the time base, in ticks per second: 1/90000 is shown as 90k.
                // RateText rounds away the small error of the two divisions.
                text += ", " + RateText(1 / av_q2d(stream->time_base)) + " tbn";
            }
        }
        text += "\n";
    }
    return text;
}

}  // namespace clivora::media
