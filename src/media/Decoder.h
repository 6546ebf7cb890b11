// The probing and frame decoder: opens a file (or a DVD address), reports the
// container and stream facts, decodes the pictures of the default video
// stream one by one and copies them into BGR/BGRA image buffers.
//
// One decoder is used by one thread at a time; different decoders are
// independent. Every call is safe on a closed decoder (false, -1 or empty).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FFmpegPtr.h"
#include "SourceLook.h"

namespace clivora::media {

// One audio or subtitle stream of a file, as a track choice lists it.
struct TrackFacts {
    int number = 0;        // 1-based among the file's streams of its kind
    std::string language;  // the stream's language tag ("eng"), empty when none
    std::string codec;     // FFmpeg's short codec name ("aac", "subrip", "hdmv_pgs_subtitle")
    int channels = 0;      // audio only
    bool isDefault = false;
    bool picture = false;  // a subtitle drawn as pictures (PGS, DVB, VobSub), not text
};

class FFDecoder {
  public:
    FFDecoder();
    ~FFDecoder();
    FFDecoder(const FFDecoder&) = delete;
    FFDecoder& operator=(const FFDecoder&) = delete;

    // Opens a UTF-8 path or an "opendvd:" address with no forced format and
    // reads the stream information. An open decoder is closed first. On
    // failure the decoder stays closed and ErrorText() says why. FIFOs,
    // sockets and character devices are refused, since reading them could
    // block without end.
    bool Open(const std::string& name);
    void Close();
    // Threads decoding pictures, from the next Open on: 0 (the default) as
    // many as the machine has, for playing; 1 decodes just the pictures asked
    // for, the cheapest way to look at one or two.
    void SetThreadCount(int threads) { threadCount_ = threads; }
    bool IsOpen() const { return format_ != nullptr; }
    const std::string& ErrorText() const { return error_; }
    const std::string& Name() const { return name_; }

    // Number of streams of the open file; 0 when closed.
    int StreamCount() const;

    // Moves to the key picture at or before `microseconds` (counted from the
    // start of the file, as PictureTimeUs()) on the default video stream and
    // flushes the decoder: FFmpeg's plain seek, no flags. The next
    // DecodeNextPicture() returns whatever picture comes first from there,
    // which may lie before the requested time; pictures are not skipped up to
    // it. Streams without an index of key pictures (MPEG program and
    // transport streams) land on a time stamp at or before the target, and
    // decoding then starts at the next key picture, which may lie after it.
    // A file that cannot seek is reopened, so decoding starts over from its
    // beginning; the result is then true only for a rewind to 0 or before.
    bool Seek(std::int64_t microseconds);

    // Decodes the next picture of the default video stream. False at the end
    // of the stream, without a decodable video stream, or when the stream
    // gives no picture within a bounded amount of input. A failed call keeps
    // the previous picture available for copying.
    bool DecodeNextPicture();
    bool HasPicture() const;
    // True once the input is exhausted and every buffered picture was returned.
    bool EndOfStream() const { return endOfStream_; }

    // Size of the current picture; before the first picture, the stream's
    // coded size. 0 without a video stream.
    int PictureWidth() const;
    int PictureHeight() const;

    // Time stamp of the current picture in microseconds from the start of the
    // file (the container's start time subtracted); -1 without a picture.
    std::int64_t PictureTimeUs() const { return pictureTimeUs_; }

    // Copies the current picture into a buffer of 24 (BGR) or 32 (BGRA, alpha
    // 255) bits per pixel, top row first. Rows are padded to a multiple of
    // `rowAlignment` bytes (1 = tightly packed); `stride` receives the row
    // length. False without a picture or for an unsupported depth.
    bool CopyPicture(int bitsPerPixel, std::vector<std::uint8_t>& out, int& stride,
                     int rowAlignment = 1) const;
    // The same into caller memory of PictureWidth() x PictureHeight() pixels
    // with the given row length in bytes.
    bool CopyPictureTo(int bitsPerPixel, std::uint8_t* destination, int destinationStride) const;

    // The current picture scaled to `width` x `height` with the given swscale
    // filter flags (SWS_GAUSS, SWS_BICUBIC ...) and, when not null, the two
    // filter parameters (SWS_BICUBIC with 0, 0 is the Hermite cubic).
    bool CopyPictureScaled(int width, int height, int bitsPerPixel, int swsFlags,
                           std::vector<std::uint8_t>& out, int& stride,
                           const double* swsParams = nullptr, int rowAlignment = 1) const;
    bool CopyPictureScaledTo(int width, int height, int bitsPerPixel, int swsFlags,
                             std::uint8_t* destination, int destinationStride,
                             const double* swsParams = nullptr) const;

    // Container facts: duration in microseconds (-1 unknown), file size in
    // bytes (-1 unknown), overall bit rate in bit/s (0 unknown).
    std::int64_t DurationUs() const;
    std::int64_t FileSize() const;
    std::int64_t BitRate() const;

    // Default video stream (-1 without one) and its facts. The codec name is
    // FFmpeg's short codec name ("mpeg4", "h264"); the bit rate is 0 when the
    // stream states none; the frame rate is FFmpeg's best guess, 0/1 unknown.
    int VideoStreamIndex() const { return videoStream_; }
    std::string VideoCodecName() const;
    // FFmpeg's name of the stored pixel format ("yuv420p10le"); empty when unknown.
    std::string VideoPixelFormat() const;
    std::int64_t VideoBitRate() const;
    int FrameRateNumerator() const;
    int FrameRateDenominator() const;
    // Duration of the video stream itself in microseconds, -1 unknown.
    std::int64_t VideoDurationUs() const;

    // Default audio stream (-1 without one) and its facts: empty name and -1
    // for every number without an audio stream; bit rate 0 when not stated.
    int AudioStreamIndex() const { return audioStream_; }
    std::string AudioCodecName() const;
    std::int64_t AudioBitRate() const;
    int AudioChannels() const;
    int AudioSampleRate() const;

    // The file's audio or subtitle streams, in stream order.
    std::vector<TrackFacts> Tracks(AVMediaType type) const;

    // Display aspect ratio of the first video stream (width x sample aspect
    // / height), which need not be stream 0: DVD-style program streams carry
    // their navigation data first. -1 without a video stream or when it states
    // no sample aspect, in which case a caller takes width / height.
    double DisplayAspect() const;

    // The file information in the style of FFmpeg's own dump:
    //   Input #0, avi, from 'clip.avi':
    //     Duration: 00:00:03.00, start: 0.000000, bitrate: 1234 kb/s
    //     Stream #0:0: Video: mpeg4 ..., 640x480 [SAR 1:1 DAR 4:3], 25 fps, 25 tbr, 25 tbn
    // "Duration: " is followed by hh:mm:ss.cc (rounded to hundredths) or N/A.
    std::string FileInfoText() const;

    // What the default video stream's pictures need to look as they were
    // seen (SourceLook.h); the pictures this decoder gives have it applied:
    // upright and tone mapped. Interlacing and the mastering peak are known
    // once a picture was decoded.
    const SourceLook& Look() const { return look_; }

  private:
    bool OpenCodec();
    bool ReopenAtStart();
    void ResetDecodingState();
    bool Convert(int width, int height, int bitsPerPixel, int swsFlags, const double* swsParams,
                 std::uint8_t* destination, int destinationStride) const;
    const AVStream* Stream(int index) const;
    void ShowAsSeen();
    std::int64_t StartTimeUs() const;

    std::string name_;
    std::string error_;
    InputFormatPtr format_;
    CodecContextPtr codec_;
    PacketPtr packet_;
    FramePtr scratch_;  // receives pictures; moved into picture_ on success
    FramePtr picture_;
    mutable SwsPtr scaler_;
    int videoStream_ = -1;
    int threadCount_ = 0;
    int audioStream_ = -1;
    bool demuxerDone_ = false;  // end of input reached, decoder being drained
    bool endOfStream_ = false;
    std::int64_t pictureTimeUs_ = -1;
    SourceLook look_;
    bool lookKnown_ = false;  // the first picture added its facts to look_
    PictureFilter lookFilter_;
};

}  // namespace clivora::media
