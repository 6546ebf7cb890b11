// Makes the Old Film overlay clip: a few seconds of worn-film texture that
// the effect multiplies into each frame. Mostly white (which leaves the frame
// unchanged), with grain, dust specks, hairs, faint blotches, a flicker of
// the whole picture, a light vignette and a slightly warm tint.
//
//   make-oldfilm-clip OUTPUT
//
// The pictures come from a fixed-seed generator and are encoded as Motion
// JPEG in AVI with libavcodec on one thread with bit-exact flags, so every
// build makes the same file. It is written under a temporary name and
// renamed when complete.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFramesPerSecond = 25;
constexpr int kFrames = 100;  // 4 seconds
constexpr int kQuality = 3;   // JPEG quantiser scale, 1 (best) .. 31

// SplitMix64: small, fast, and the same everywhere.
class Generator {
  public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double low, double high) { return low + (high - low) * Unit(); }
    int Below(int n) { return static_cast<int>(Unit() * n); }

  private:
    std::uint64_t state_;
};

// A hair caught in the gate: a bent thread that stays for a few frames.
struct Hair {
    double x = 0, y = 0, angle = 0, length = 0, darkness = 0;
    std::uint64_t shape = 0;  // seeds the wiggle, the same in every picture
    int framesLeft = 0;
};

// Darkens `shade` (a multiplier per pixel, 1 = untouched) with a soft round
// spot of the given radius and darkness.
void Spot(std::vector<double>& shade, double cx, double cy, double radius, double darkness) {
    const int x0 = std::max(0, static_cast<int>(cx - radius - 1));
    const int x1 = std::min(kWidth - 1, static_cast<int>(cx + radius + 1));
    const int y0 = std::max(0, static_cast<int>(cy - radius - 1));
    const int y1 = std::min(kHeight - 1, static_cast<int>(cy + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            shade[static_cast<std::size_t>(y * kWidth + x)] *= 1.0 - darkness * cover;
        }
    }
}

void DrawHair(std::vector<double>& shade, const Hair& hair, Generator& jitter) {
    // It shakes a little from picture to picture; its curls stay.
    Generator wiggle(hair.shape);
    double x = hair.x + jitter.Range(-0.7, 0.7), y = hair.y + jitter.Range(-0.7, 0.7);
    double angle = hair.angle, bend = 0;
    for (double walked = 0; walked < hair.length; walked += 0.5) {
        Spot(shade, x, y, 0.45, hair.darkness);
        bend = std::clamp(bend + wiggle.Range(-0.006, 0.006), -0.05, 0.05);
        angle += bend;
        x += 0.5 * std::cos(angle);
        y += 0.5 * std::sin(angle);
    }
}

// One picture of the texture as 8-bit red, green and blue.
void MakePicture(Generator& random, std::vector<Hair>& hairs, std::vector<std::uint8_t>& rgb) {
    std::vector<double> shade(static_cast<std::size_t>(kWidth * kHeight), 1.0);

    // Dust specks, most small and dark, a few larger and fainter.
    const int specks = 4 + random.Below(10);
    for (int i = 0; i < specks; ++i) {
        const bool large = random.Unit() < 0.2;
        Spot(shade, random.Range(0, kWidth), random.Range(0, kHeight),
             large ? random.Range(2.0, 3.5) : random.Range(0.4, 1.6),
             large ? random.Range(0.2, 0.45) : random.Range(0.35, 0.8));
    }
    // Now and then a faint blotch.
    if (random.Unit() < 0.12) {
        Spot(shade, random.Range(0, kWidth), random.Range(0, kHeight), random.Range(8, 20),
             random.Range(0.05, 0.12));
    }
    // Hairs: a new one about every fifth picture, each lasting a few pictures.
    if (random.Unit() < 0.2) {
        Hair hair;
        hair.x = random.Range(20, kWidth - 20);
        hair.y = random.Range(20, kHeight - 20);
        hair.angle = random.Range(0, 2 * M_PI);
        hair.shape = random.Next();
        hair.length = random.Range(25, 90);
        hair.darkness = random.Range(0.45, 0.8);
        hair.framesLeft = 2 + random.Below(7);
        hairs.push_back(hair);
    }
    for (Hair& hair : hairs) {
        DrawHair(shade, hair, random);
        --hair.framesLeft;
    }
    std::erase_if(hairs, [](const Hair& h) { return h.framesLeft <= 0; });

    // The whole picture flickers a little, once in a while more.
    const double flicker = random.Unit() < 0.06 ? random.Range(0.82, 0.9) : random.Range(0.93, 1.0);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const double corner = std::hypot(cx, cy);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / corner;
            const double vignette = 1.0 - 0.3 * std::pow(d, 2.5);
            const double grain = 1.0 - 0.035 * (random.Unit() + random.Unit());
            const double v =
                shade[static_cast<std::size_t>(y * kWidth + x)] * vignette * grain * flicker;
            std::uint8_t* p = &rgb[static_cast<std::size_t>(3 * (y * kWidth + x))];
            p[0] = static_cast<std::uint8_t>(std::lround(std::clamp(255.0 * v, 0.0, 255.0)));
            p[1] = static_cast<std::uint8_t>(std::lround(std::clamp(250.0 * v, 0.0, 255.0)));
            p[2] = static_cast<std::uint8_t>(std::lround(std::clamp(236.0 * v, 0.0, 255.0)));
        }
    }
}

// Full-range BT.601, as JPEG stores it; chroma averaged over 2 x 2 pixels.
void ToYuv(const std::vector<std::uint8_t>& rgb, AVFrame* frame) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = &rgb[static_cast<std::size_t>(3 * (y * kWidth + x))];
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            frame->data[0][y * frame->linesize[0] + x] =
                static_cast<std::uint8_t>(std::clamp(std::lround(luma), 0L, 255L));
        }
    }
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint8_t* p =
                        &rgb[static_cast<std::size_t>(3 * ((2 * y + dy) * kWidth + 2 * x + dx))];
                    r += p[0] / 4.0;
                    g += p[1] / 4.0;
                    b += p[2] / 4.0;
                }
            }
            const double u = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
            const double v = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
            frame->data[1][y * frame->linesize[1] + x] =
                static_cast<std::uint8_t>(std::clamp(std::lround(u), 0L, 255L));
            frame->data[2][y * frame->linesize[2] + x] =
                static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
}

struct Fail {
    std::string text;
};

void Check(int rc, const char* what) {
    if (rc < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(rc, reason, sizeof reason);
        throw Fail{std::string(what) + ": " + reason};
    }
}

struct FormatDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

void WritePackets(AVCodecContext* codec, AVFormatContext* format, AVStream* stream,
                  AVPacket* packet) {
    for (;;) {
        const int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        Check(rc, "encoding");
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        Check(av_interleaved_write_frame(format, packet), "writing");
    }
}

void MakeClip(const std::string& path) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!encoder) throw Fail{"no Motion JPEG encoder"};
    AVFormatContext* rawFormat = nullptr;
    Check(avformat_alloc_output_context2(&rawFormat, nullptr, "avi", path.c_str()), "container");
    std::unique_ptr<AVFormatContext, FormatDeleter> format(rawFormat);
    format->flags |= AVFMT_FLAG_BITEXACT;

    std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(encoder));
    codec->width = kWidth;
    codec->height = kHeight;
    codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    codec->time_base = AVRational{1, kFramesPerSecond};
    codec->framerate = AVRational{kFramesPerSecond, 1};
    codec->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    codec->global_quality = FF_QP2LAMBDA * kQuality;
    codec->thread_count = 1;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(codec.get(), encoder, nullptr), "opening the encoder");

    AVStream* stream = avformat_new_stream(format.get(), nullptr);
    if (!stream) throw Fail{"no stream"};
    Check(avcodec_parameters_from_context(stream->codecpar, codec.get()), "stream parameters");
    stream->time_base = codec->time_base;
    Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
    Check(avformat_write_header(format.get(), nullptr), "writing the header");

    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = AV_PIX_FMT_YUVJ420P;
    Check(av_frame_get_buffer(frame.get(), 0), "picture buffer");
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());

    Generator random(0x01DF11A5EEDULL);
    std::vector<Hair> hairs;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(3 * kWidth * kHeight));
    for (int i = 0; i < kFrames; ++i) {
        MakePicture(random, hairs, rgb);
        Check(av_frame_make_writable(frame.get()), "picture buffer");
        ToYuv(rgb, frame.get());
        frame->pts = i;
        frame->quality = codec->global_quality;
        Check(avcodec_send_frame(codec.get(), frame.get()), "encoding");
        WritePackets(codec.get(), format.get(), stream, packet.get());
    }
    Check(avcodec_send_frame(codec.get(), nullptr), "encoding");
    WritePackets(codec.get(), format.get(), stream, packet.get());
    Check(av_write_trailer(format.get()), "writing the trailer");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const std::filesystem::path target = argv[1];
    const std::filesystem::path temporary = target.string() + ".part";
    try {
        MakeClip(temporary.string());
        std::filesystem::rename(temporary, target);
    } catch (const Fail& e) {
        std::fprintf(stderr, "make-oldfilm-clip: %s\n", e.text.c_str());
        std::filesystem::remove(temporary);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-oldfilm-clip: %s\n", e.what());
        std::filesystem::remove(temporary);
        return 1;
    }
    return 0;
}
