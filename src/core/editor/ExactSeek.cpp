#include "ExactSeek.h"

namespace clivora::editor {

namespace {

// Time stamps are rounded to microseconds: a picture this little before the
// target counts as at it.
constexpr std::int64_t kRounding = 1000;

}  // namespace

bool SeekToPicture(media::FFDecoder& decoder, std::int64_t targetUs, int maxPictures,
                   const std::function<bool()>& stop) {
    if (!decoder.Seek(targetUs < 0 ? 0 : targetUs)) {
        // A source that cannot seek starts again from its beginning.
        if (!decoder.Seek(0)) return false;
    }
    if (!decoder.DecodeNextPicture()) return false;
    // Forward to the first picture at or after the target, the picture the
    // ffmpeg tool's own seek gives.
    const std::int64_t from = targetUs - kRounding;
    for (int n = 0; n < maxPictures && decoder.PictureTimeUs() < from; ++n) {
        if (stop && stop()) return false;
        if (!decoder.DecodeNextPicture()) break;
    }
    return decoder.HasPicture();
}

}  // namespace clivora::editor
