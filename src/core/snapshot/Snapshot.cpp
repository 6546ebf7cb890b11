/*
 * Takes a frame from a player, stretches it to the chosen aspect and saves it as BMP or JPEG.
 * SnapshotAt opens a silent player of its own and seeks to a time, then uses the same GrabSnapshot
 * as a caller that already has a player. The picture is packed 24-bit BGR with rows of width * 3
 * bytes and no padding; the stretch and the size check in SaveSnapshot both count on that layout.
 */
#include "Snapshot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "PictureConvert.h"
#include "Player.h"
#include "SnapshotFile.h"
#include "TextFormats.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace clivora {
namespace {

bool EndsWithNoCase(const std::string& text, const std::string& ending) {
    // std::equal walks the full length of `ending`, so a shorter text must be turned away first.
    if (text.size() < ending.size()) return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// Stretches the picture to `width`, keeping its height; SWS_BICUBIC with
// both parameters 0 is the Hermite cubic.
bool Stretch(SnapshotPicture& picture, int width) {
    const double hermite[2] = {0.0, 0.0};
    std::vector<std::uint8_t> stretched(static_cast<std::size_t>(width) * picture.height * 3);
    if (!media::ScaleBgr24(picture.bgr.data(), picture.width, picture.height, picture.width * 3,
                           stretched.data(), width, picture.height, width * 3, SWS_BICUBIC,
                           hermite)) {
        return false;
    }
    // Pixels and width change together, and only after success, so a failed stretch leaves a
    // picture that still fits its size.
    picture.bgr = std::move(stretched);
    picture.width = width;
    return true;
}

}  // namespace

bool AspectOfName(const std::string& aspectName, int& w, int& h) {
    const std::size_t open = aspectName.find('(');
    const std::size_t close = aspectName.find(')', open);
    if (open == std::string::npos || close == std::string::npos) return false;
    int a = 0, b = 0;
    char end = 0;
    const std::string inside = aspectName.substr(open + 1, close - open - 1);
    // The %c catches anything after the second number: "(16:9)" fills two fields and passes,
    // "(16:9x)" fills three and is refused. The caller's w and h stay untouched on failure.
    if (std::sscanf(inside.c_str(), "%d:%d%c", &a, &b, &end) != 2 || a <= 0 || b <= 0) {
        return false;
    }
    w = a;
    h = b;
    return true;
}

int SnapshotWidth(int width, int height, const std::string& aspectName) {
    int w = 0, h = 0;
    if (!AspectOfName(aspectName, w, h)) return width;
    // Only the width is adapted, and an odd result is lowered to the even number below: height 480
    // at 16:9 gives 853.33, rounded to 853, then 852.
    const auto rounded = static_cast<long long>(RoundHalfEven(static_cast<double>(height) * w / h));
    return static_cast<int>(rounded - rounded % 2);
}

bool GrabSnapshot(media::FFPlayer& player, const std::string& aspectName,
                  SnapshotPicture& picture) {
    const int bits = player.FrameBits();
    player.SetFrameBits(24);
    SnapshotPicture taken;
    const bool ok = player.CurrentFrame(taken.bgr, taken.width, taken.height);
    // The player's own frame format is restored before the result is checked, so a failed grab
    // doesn't leave it at 24 bits.
    player.SetFrameBits(bits);
    if (!ok || taken.width == 0) return false;
    const int width = SnapshotWidth(taken.width, taken.height, aspectName);
    // A failed stretch isn't an error; the frame is then returned at its own width.
    if (width > 0 && width != taken.width) Stretch(taken, width);
    picture = std::move(taken);
    return true;
}

std::string SnapshotProposedName(int position, const std::tm& localTime) {
    // Positions count from 0, so position 0 gives "Title1".
    return SnapshotProposedName("Title" + std::to_string(position + 1), localTime);
}

std::string SnapshotProposedName(const std::string& name, const std::tm& localTime) {
    char stamp[32];
    // The time is written with dots, since some file systems refuse colons in names.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &localTime);
    return name + "(" + stamp + ")";
}

std::string SnapshotFileName(const std::string& chosen, int filterIndex) {
    // The filter decides the format, even against a typed ending: with filter 1, "a.bmp" becomes
    // "a.jpg". Other endings stay part of the name, so "a.png" becomes "a.png.jpg".
    const std::string extension = filterIndex == 2 ? ".bmp" : ".jpg";
    if (EndsWithNoCase(chosen, ".jpg") || EndsWithNoCase(chosen, ".bmp")) {
        return chosen.substr(0, chosen.size() - 4) + extension;
    }
    return chosen + extension;
}

bool SaveSnapshot(const SnapshotPicture& picture, const std::string& file) {
    // A buffer shorter than its size calls for is refused before either writer gets it.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.bgr.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) {
        return false;
    }
    // The name alone picks the format here, and any ending other than ".bmp" means JPEG.
    return EndsWithNoCase(file, ".bmp") ? WriteBmp(picture, file) : WriteJpeg(picture, file);
}

bool SnapshotAt(const std::string& source, const std::string& aspectName, std::int64_t timeUs,
                SnapshotPicture& picture, std::string& error) {
    media::FFPlayer player;
    player.SetAudioEnabled(false);
    if (!player.Open(source)) {
        error = "cannot open " + player.ErrorText();
        return false;
    }
    player.Pause();
    const std::int64_t duration = player.DurationUs();
    // The upper limit applies only when the duration is 0 or more; with a negative one the seek
    // decides. A time equal to the duration passes this test.
    if (timeUs < 0 || (duration >= 0 && timeUs > duration)) {
        error = "the time " + DecimalText(timeUs / 1e6) + " s lies past the end of the source (" +
                DecimalText(duration / 1e6) + " s)";
        return false;
    }
    // The grab takes the player's current frame, so it must follow a successful seek.
    if (!player.Seek(timeUs, media::kSeekAnyFrame, true) ||
        !GrabSnapshot(player, aspectName, picture)) {
        error = "no picture at " + DecimalText(timeUs / 1e6) + " s";
        return false;
    }
    return true;
}

}  // namespace clivora
