/*
 * Builds a complete BMP or JPEG in memory from a BGR picture and only then hands the bytes to
 * ReplaceFileContents, so a failure while encoding never touches the disk. The BMP is laid out by
 * hand, header first and then padded rows; the JPEG comes from FFmpeg's MJPEG encoder after
 * swscale has converted the colours. Both writers rely on bgr holding width x height x 3 bytes.
 */
#include "SnapshotFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string_view>
#include <vector>

#include "FFmpegPtr.h"
#include "FileReplace.h"

namespace clivora {
namespace {

// Appends the lowest `bytes` bytes of the value, least significant first, whatever the byte order
// of the machine: 54 in 4 bytes becomes 36 00 00 00 in hex.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A failed write (a full disk) leaves the earlier picture of that name.
bool WriteWhole(const std::string& file, const std::uint8_t* bytes, std::size_t size) {
    return ReplaceFileContents(file, std::string_view(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace

bool WriteBmp(const SnapshotPicture& picture, const std::string& file) {
    // BMP rows take a multiple of four bytes. A width of 5 needs 15 bytes: 15 + 3 = 18, and
    // clearing the low two bits gives 16.
    const std::uint32_t row = (static_cast<std::uint32_t>(picture.width) * 3 + 3) & ~3u;
    const std::uint32_t pixels = row * static_cast<std::uint32_t>(picture.height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixels);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, 54 + pixels, 4);  // file size
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 54, 4);  // where the pixels start
    PutLittleEndian(out, 40, 4);  // BITMAPINFOHEADER
    PutLittleEndian(out, static_cast<std::uint32_t>(picture.width), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(picture.height), 4);  // bottom row first
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 24, 2);
    PutLittleEndian(out, 0, 4);  // no compression
    PutLittleEndian(out, pixels, 4);
    PutLittleEndian(out, 3780, 4);  // 96 dots per inch
    PutLittleEndian(out, 3780, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    // The positive height in the header promises the bottom row first, while the picture has its
    // top row first, so the rows are walked backwards.
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::uint8_t* line = picture.bgr.data() + static_cast<std::size_t>(y) * stride;
        out.insert(out.end(), line, line + stride);
        // Zero bytes fill the row up to its padded length, one byte for a width of 5.
        out.insert(out.end(), row - stride, 0);
    }
    return WriteWhole(file, out.data(), out.size());
}

bool WriteJpeg(const SnapshotPicture& picture, const std::string& file) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return false;
    media::CodecContextPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder) return false;
    encoder->width = picture.width;
    encoder->height = picture.height;
    // The encoder does not open without a time base; for a single picture its value has no visible
    // effect.
    encoder->time_base = AVRational{1, 25};
    // Full-range 4:4:4 at the finest quantiser: the best quality JPEG has.
    encoder->pix_fmt = AV_PIX_FMT_YUVJ444P;
    encoder->color_range = AVCOL_RANGE_JPEG;
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 1;
    // Both bounds are pinned because FFmpeg's default lower bound of 2 would keep quantiser 1 out
    // of reach.
    encoder->qmin = encoder->qmax = 1;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return false;

    media::FramePtr frame = media::MakeFrame();
    if (!frame) return false;
    frame->format = encoder->pix_fmt;
    frame->width = picture.width;
    frame->height = picture.height;
    frame->quality = encoder->global_quality;
    frame->pts = 0;
    // The buffer is sized from the format, width and height, so these must be set first.
    if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
    // Source and target have the same size, so this only converts BGR to planar YUV.
    media::SwsPtr scaler(sws_getContext(picture.width, picture.height, AV_PIX_FMT_BGR24,
                                        picture.width, picture.height, AV_PIX_FMT_YUVJ444P,
                                        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                        nullptr, nullptr, nullptr));
    if (!scaler) return false;
    const std::uint8_t* source[4] = {picture.bgr.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {picture.width * 3, 0, 0, 0};
    sws_scale(scaler.get(), source, sourceStride, 0, picture.height, frame->data, frame->linesize);

    media::PacketPtr packet = media::MakePacket();
    // The null frame ends the stream, so the encoder hands out the packet even if it would
    // otherwise wait for more input.
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0 ||
        avcodec_send_frame(encoder.get(), nullptr) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0) {
        return false;
    }
    return WriteWhole(file, packet->data, static_cast<std::size_t>(packet->size));
}

}  // namespace clivora
