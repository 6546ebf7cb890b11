/*
 * Checks how rotation, mirroring and HDR transfer in a stream's metadata become a SourceLook, and
 * how that becomes a filter chain. Each test builds a MatrixStream in memory, without a media file
 * or decoder, and hands its stream to LookOfStream. The HDR test also edits the result before
 * passing it to LookFilters.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
}

#include <memory>

#include "SourceLook.h"

using namespace clivora::media;

namespace {

// A stream whose display matrix turns the stored picture `degrees`
// clockwise (as av_display_rotation_set takes them), mirrored left to right
// when `mirror`.
struct FreeFormat {
    void operator()(AVFormatContext* format) const { avformat_free_context(format); }
};

struct MatrixStream {
    std::unique_ptr<AVFormatContext, FreeFormat> format{avformat_alloc_context()};
    // Owned by `format` and freed with it, so it must not be used after this object is gone.
    AVStream* stream = nullptr;

    MatrixStream(double degrees, bool mirror) {
        stream = avformat_new_stream(format.get(), nullptr);
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        av_display_rotation_set(matrix, degrees);
        // Must follow the rotation call, which writes the whole matrix and would erase an earlier
        // flip.
        if (mirror) av_display_matrix_flip(matrix, 1, 0);
    }
};

}  // namespace

TEST(SourceLook, QuarterTurnsAndMirrorsBecomeTheToolsFilters) {
    struct Case {
        double degrees;
        bool mirror;
        int rotation;
        const char* filters;
    };
    // Rotation is expected within 0 to 270, so -90 reads as 270. Mirroring leaves it unchanged: 90
    // mirrored stays 90, and a single transpose=cclock_flip does both the turn and the flip.
    const Case cases[] = {
        {0, false, 0, ""},
        {90, false, 90, "transpose=clock"},
        {-90, false, 270, "transpose=cclock"},
        {180, false, 180, "hflip,vflip"},
        {90, true, 90, "transpose=cclock_flip"},
        {-90, true, 270, "transpose=clock_flip"},
    };
    for (const Case& c : cases) {
        MatrixStream s(c.degrees, c.mirror);
        const SourceLook look = LookOfStream(s.stream);
        EXPECT_EQ(look.rotation, c.rotation) << c.degrees << (c.mirror ? " mirrored" : "");
        EXPECT_EQ(look.turnFilters, c.filters) << c.degrees << (c.mirror ? " mirrored" : "");
        EXPECT_EQ(look.SwapsSides(), c.rotation % 180 != 0);
    }
}

TEST(SourceLook, AMatrixThatIsNoQuarterTurnIsIgnored) {
    MatrixStream s(45, false);
    const SourceLook look = LookOfStream(s.stream);
    EXPECT_EQ(look.rotation, 0);
    EXPECT_EQ(look.turnFilters, "");
}

TEST(SourceLook, HdrIsToneMappedFromTheStatedPeakElseAThousandNits) {
    MatrixStream s(0, false);
    s.stream->codecpar->color_trc = AVCOL_TRC_SMPTE2084;
    SourceLook look = LookOfStream(s.stream);
    EXPECT_EQ(look.hdr, HdrKind::Pq);
    // The peak is in units of npl=100, so 1000 nits give 10; the trailing comma keeps peak=100
    // from matching.
    EXPECT_NE(LookFilters(look, false).find("tonemap=tonemap=hable:desat=0:peak=10,"),
              std::string::npos)
        << LookFilters(look, false);
    look.peakNits = 4000;
    look.turnFilters = "transpose=clock";
    const std::string chain = LookFilters(look, true);
    // Searching backwards from position 0 can match only at the start, so this also fixes the
    // order: deinterlace, turn, then linearize.
    EXPECT_EQ(chain.rfind("yadif,transpose=clock,zscale=t=linear:npl=100,", 0), 0u) << chain;
    EXPECT_NE(chain.find("peak=40,"), std::string::npos) << chain;
    s.stream->codecpar->color_trc = AVCOL_TRC_ARIB_STD_B67;
    EXPECT_EQ(LookOfStream(s.stream).hdr, HdrKind::Hlg);
}
