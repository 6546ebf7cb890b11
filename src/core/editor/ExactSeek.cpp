#include "ExactSeek.h"

namespace clivora::editor {

namespace {

// Half a picture's duration: a picture stamped this little after the target
// counts as the one on screen at it (time stamps are rounded).
std::int64_t Tolerance(const media::FFDecoder& decoder) {
    const int num = decoder.FrameRateNumerator(), den = decoder.FrameRateDenominator();
    if (num <= 0 || den <= 0) return 1000;
    return 500000LL * den / num;
}

}  // namespace

bool SeekToPicture(media::FFDecoder& decoder, std::int64_t targetUs, int maxPictures) {
    if (!decoder.Seek(targetUs < 0 ? 0 : targetUs)) {
        // A source that cannot seek starts again from its beginning.
        if (!decoder.Seek(0)) return false;
    }
    if (!decoder.DecodeNextPicture()) return false;
    // Forward to the first picture that is not more than half a picture
    // before the target: the one nearest to it.
    const std::int64_t from = targetUs - Tolerance(decoder);
    for (int n = 0; n < maxPictures && decoder.PictureTimeUs() < from; ++n) {
        if (!decoder.DecodeNextPicture()) break;
    }
    return decoder.HasPicture();
}

}  // namespace clivora::editor
