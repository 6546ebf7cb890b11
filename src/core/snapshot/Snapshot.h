// Snapshots of the preview: the picture on show taken in 24 bits, a DVD
// title's picture stretched to its display aspect, the proposed file name,
// the extension rule of the save dialog and the writing as JPEG or BMP.
// The window and clivora-cli both use these; nothing here needs a display.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace clivora {

namespace media {
class FFPlayer;
}

// A 24-bit picture, BGR, top row first, rows tightly packed.
struct SnapshotPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

// The W and H of an aspect name such as "HDTV(16:9)"; false for "Unknown"
// and anything else without two numbers between the brackets.
bool AspectOfName(const std::string& aspectName, int& w, int& h);

// The width a snapshot of a `width` x `height` picture gets for an aspect
// name: height x W / H rounded (halves to even), then down to an even
// number; the picture's own width when the aspect is not known.
int SnapshotWidth(int width, int height, const std::string& aspectName);

// Takes the player's picture on show in 24 bits (giving the player its bit
// depth back) and stretches it to the aspect, with a Hermite resize. False
// when there is no picture. A stretch that fails leaves the picture as taken.
bool GrabSnapshot(media::FFPlayer& player, const std::string& aspectName, SnapshotPicture& picture);

// "Title<position + 1>(YYYY-MM-DD HH.MM.SS)" for the list position and the
// local time: the name for a DVD title.
std::string SnapshotProposedName(int position, const std::tm& localTime);
// "<name>(YYYY-MM-DD HH.MM.SS)": the name for a file, after its own name
// ("holiday" for /videos/holiday.mp4).
std::string SnapshotProposedName(const std::string& name, const std::tm& localTime);

// The name the save dialog's answer is written under: the extension of the
// chosen filter entry (1: ".jpg", 2: ".bmp") replaces a ".jpg" or ".bmp" at
// the end of the name, in any case, and is appended otherwise.
std::string SnapshotFileName(const std::string& chosen, int filterIndex);

// Writes the picture as BMP when the name ends in ".bmp" (any case), else as
// JPEG of the highest quality ("quality 100"). False when it could not be
// written; nothing is left behind then.
bool SaveSnapshot(const SnapshotPicture& picture, const std::string& file);

// The exact picture of `source` (a file or an "opendvd:" address) at
// `timeUs`, through the player, stretched to `aspectName`. False with a
// one-line reason when the source cannot be opened or has no picture there.
bool SnapshotAt(const std::string& source, const std::string& aspectName, std::int64_t timeUs,
                SnapshotPicture& picture, std::string& error);

}  // namespace clivora
