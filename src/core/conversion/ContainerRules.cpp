// The rules each output container brings: codecs it needs, forced formats,
// rates and file endings. One table row per container family.
#include <algorithm>
#include <array>

#include "BuildState.h"

namespace clivora::build {
namespace {

// Sets a codec unless the stream is copied.
void UnlessCopy(std::string& codec, const std::string& value) {
    if (codec != "copy") codec = value;
}

// The norm's prefix of a -target ("pal-", "ntsc-", none for "Auto").
std::string NormPrefix(int normIndex) {
    return normIndex == 1 ? "pal-" : normIndex == 2 ? "ntsc-" : "";
}

void FlashRule(BuildState& b, const BuildInputs&) {
    if (!OneOf(b.sampleRate, {"11025", "22050", "44100"})) b.sampleRate = "44100";
}

void OggRule(BuildState& b, const BuildInputs&) {
    UnlessCopy(b.audioCodec, "libvorbis");
    UnlessCopy(b.videoCodec, "libtheora");
}

// Handheld players: MPEG-4 and AAC at 320x240 in an MP4 file.
void HandheldRule(BuildState& b, const BuildInputs&) {
    const bool psp = b.ext == ".psp";
    if (psp) b.Append("-f psp");
    UnlessCopy(b.videoCodec, "mpeg4");
    UnlessCopy(b.audioCodec, AacEncoderName());
    b.resolution = "320x240";
    b.frameWidth = 320;
    b.frameHeight = 240;
    b.resize = true;
    if (psp) b.sampleRate = "24000";
    if (psp || b.frameRate.empty()) b.frameRate = "15000/1001";
    b.ext = psp ? "_psp.mp4" : "_ipod.mp4";
}

void Mp4Rule(BuildState& b, const BuildInputs&) {
    UnlessCopy(b.audioCodec, AacEncoderName());
    if (b.videoCodec.empty()) b.videoCodec = "libx264";
}

void M4vRule(BuildState& b, const BuildInputs&) { UnlessCopy(b.audioCodec, AacEncoderName()); }

void MovRule(BuildState& b, const BuildInputs& window) {
    if (window.FirstAudioEncoderSelected) UnlessCopy(b.audioCodec, AacEncoderName());
}

void Rm10Rule(BuildState& b, const BuildInputs&) {
    UnlessCopy(b.videoCodec, "rv10");
    b.ext = "_rv10.rm";
}

void RmRule(BuildState& b, const BuildInputs&) {
    UnlessCopy(b.videoCodec, "rv20");
    b.ext = "_rv20.rm";
}

// WebM holds VP8, VP9 or AV1 pictures and Vorbis or Opus sound; any other
// choice gets VP8 and Vorbis.
void WebmRule(BuildState& b, const BuildInputs&) {
    b.Append("-f webm");
    if (!OneOf(b.videoCodec, {"copy", "libvpx", "libvpx-vp9", "libsvtav1", "libaom-av1"})) {
        b.videoCodec = "libvpx";
    }
    if (!OneOf(b.audioCodec, {"copy", "libvorbis", "libopus"})) b.audioCodec = "libvorbis";
}

void WmvRule(BuildState& b, const BuildInputs&) {
    UnlessCopy(b.videoCodec, "wmv2");
    UnlessCopy(b.audioCodec, "wmav2");
}

void MkvRule(BuildState& b, const BuildInputs&) { UnlessCopy(b.videoCodec, "libx264"); }

void WmaRule(BuildState& b, const BuildInputs&) {
    b.Append("-vn");
    UnlessCopy(b.audioCodec, "wmav2");
}

void MobileRule(BuildState& b, const BuildInputs&) {
    b.channels = std::to_string(1);  // (GCC 12 at -O3 warns falsely on a one-letter literal here)
    b.sampleRate = "8000";
    b.Append("-b:a 12.2k");
}

void DvRule(BuildState& b, const BuildInputs&) { b.frameRate.clear(); }

// VCD, SVCD and DVD: the -target with the norm, in the norm's frame.
void DiscRule(BuildState& b, const BuildInputs& window) {
    b.frameRate.clear();
    b.standard = true;
    b.resize = true;
    const std::string target = Contains(b.ext, "svcd")  ? "svcd"
                               : Contains(b.ext, "dvd") ? "dvd"
                                                        : "vcd";
    if (target == "dvd" && b.audioCodec == "mp2") b.audioCodec = "aac";
    if (window.NormIndex == 1) {
        if (target == "vcd") b.normWidth = 352, b.normHeight = 288;
        if (target == "dvd") b.normWidth = 720, b.normHeight = 576;
    } else if (window.NormIndex == 2) {
        if (target == "vcd") b.normWidth = 352, b.normHeight = 240;
        if (target == "dvd") b.normWidth = 720, b.normHeight = 480;
    }
    b.frameWidth = b.normWidth;
    b.frameHeight = b.normHeight;
    b.Append("-target " + NormPrefix(window.NormIndex) + target);
}

// A VOB file: a DVD target, resized only when the source does not already
// have the frame's size.
void VobRule(BuildState& b, const BuildInputs& window) {
    b.frameRate.clear();
    b.standard = true;
    if (b.audioCodec == "mp2") b.audioCodec = "ac3";
    if (window.NormIndex == 1) b.normWidth = 720, b.normHeight = 576;
    if (window.NormIndex == 2) b.normWidth = 720, b.normHeight = 480;
    b.Append("-target " + NormPrefix(window.NormIndex) + "dvd");
    if (b.sourceWidth == b.frameWidth && b.sourceHeight == b.frameHeight) {
        b.resize = false;
        b.standard = false;
    }
}

// A row of the table: the endings it applies to and its rule. A row with
// `anyPart` applies to every ending that is a part of its one text (the disc
// row matches ".vcd", ".svcd", ".dvd" and also ".cd" and the like, as the
// profiles have always been matched).
struct ContainerRule {
    std::array<const char*, 2> endings;
    bool anyPart;
    void (*apply)(BuildState&, const BuildInputs&);

    bool Matches(const std::string& ext) const {
        if (anyPart) return Contains(endings[0], ext);
        return std::any_of(endings.begin(), endings.end(),
                           [&ext](const char* e) { return e != nullptr && ext == e; });
    }
};

// Checked in order; the first row that matches applies (".dv" before the
// disc row, which would match it too).
const ContainerRule kContainerRules[] = {
    {{".flv", ".swf"}, false, FlashRule},
    {{".ogg"}, false, OggRule},
    {{".psp", ".ipod"}, false, HandheldRule},
    {{".mp4"}, false, Mp4Rule},
    {{".m4v"}, false, M4vRule},
    {{".mov"}, false, MovRule},
    {{".rm10"}, false, Rm10Rule},
    {{".rm"}, false, RmRule},
    {{".webm"}, false, WebmRule},
    {{".wmv"}, false, WmvRule},
    {{".mkv"}, false, MkvRule},
    {{".wma"}, false, WmaRule},
    {{".3gp", ".3g2"}, false, MobileRule},
    {{".dv"}, false, DvRule},
    {{".vcd.svcd.dvd"}, true, DiscRule},
    {{".vob"}, false, VobRule},
};

}  // namespace

void ApplyContainerRules(BuildState& b, const BuildInputs& window) {
    for (const ContainerRule& rule : kContainerRules) {
        if (rule.Matches(b.ext)) {
            rule.apply(b, window);
            return;
        }
    }
}

}  // namespace clivora::build
