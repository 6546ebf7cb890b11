/*
 * Checks how a source item and the window's choices turn into FFmpeg option text, and how output
 * names are chosen. The option tests take the item made by Avi(), change a few fields, pass it to
 * BuildOutputOptions or BuildInputOptions and compare the whole text or a fragment of it. Building
 * leaves the item as it was: resolved values come back with the result and reach the item only
 * through ApplyWriteBack. The name tests put real files into temporary folders, because a name
 * counts as taken when it is on disk or was given earlier in the run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "CommandBuilder.h"
#include "OutputName.h"

using namespace clivora;
namespace fs = std::filesystem;

namespace {

// A 640x480 MPEG-4/MP3 AVI of 10 s, set up with an H.264 MP4 profile.
std::unique_ptr<SourceItem> Avi() {
    // Each call gives a new item, so a case may change it freely. The expected texts below rest on
    // these values, and changing one here changes many of them.
    auto i = std::make_unique<SourceItem>();
    i->SourceFile = "/v/clip.avi";
    i->SourceFormat = "AVI";
    i->SourceVideoCodec = "mpeg4";
    i->SourceAudioCodec = "mp3";
    i->SourceWidth = 640;
    i->SourceHeight = 480;
    i->SourceBitRate = 1000000;
    i->SourceFrameRate = 25;
    i->SourceSampleRate = 44100;
    i->SourceAudioBitRate = 128000;
    i->SourceChannels = 2;
    // 640 / 480 with fifteen significant digits, kept as text. It appears in -aspect character for
    // character wherever the source's ratio is used.
    i->SourceAspectText = "1.33333333333333";
    // With this value -aspect comes from the picture sizes; the DVD case further down sets 1 and
    // gets 16:9 instead.
    i->Title.Aspect = 999;
    // Times are in microseconds. The trim end equals the duration, so the whole clip is converted
    // and the options say -t 10.
    i->DurationUs = 10000000;
    i->TrimEndUs = 10000000;
    i->OutputName = "clip_avi_Output_1";
    i->ProfileName = "Lumia 320x240 H.264 (*.mp4)";
    i->OutExtension = ".mp4";
    i->OutWidth = 320;
    i->OutHeight = 240;
    // Bit rates are in bits per second and written in thousands: 768000 becomes 768k.
    i->OutVideoBitRate = 768000;
    i->OutFrameRate = 29.97;
    i->OutSampleRate = 44100;
    i->OutAudioBitRate = 128000;
    i->OutChannels = 2;
    i->OutAudioEncoder = "aac";
    i->OutVideoEncoder = "libx264";
    return i;
}

// One row of a table: `setUp` changes a fresh item and window, and `options` is the complete
// expected text, blanks included. `fileEnding` is what follows the output name, which can be more
// than an extension, such as "_pal_dvd.mpg".
struct Case {
    const char* name;
    std::function<void(SourceItem&, BuildInputs&)> setUp;
    const char* options;
    const char* fileEnding = ".mp4";
};

}  // namespace

TEST(CommandBuilder, OutputOptionsExactToTheCharacter) {
    const Case cases[] = {
        {"plain profile", [](SourceItem&, BuildInputs&) {},
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\""},
        {"vbr medium with x264: constant quality",
         [](SourceItem&, BuildInputs& w) { w.Vbr = true, w.VbrLevel = 1; },
         " -crf 23 -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\""},
        {"vbr medium without a constant-quality encoder keeps -qscale and its trailing blank",
         [](SourceItem& i, BuildInputs& w) {
             // The same level that gives x264 -crf 23 gives this encoder -qscale 4. The two blanks
             // after it are part of the expected text.
             i.OutVideoEncoder = "mpeg4";
             w.Vbr = true, w.VbrLevel = 1;
         },
         " -qscale 4  -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "mpeg4 -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\""},
        {"x265 in MP4: its desktop preset and the hvc1 tag",
         [](SourceItem& i, BuildInputs&) { i.OutVideoEncoder = "libx265"; },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx265 -preset fast -tag:v hvc1 -aspect 1.33333333333333 -t 10 -vf "
         "\"scale=320:240\""},
        {"MKV keeps writing x264, whatever is chosen; highest quality",
         [](SourceItem& i, BuildInputs& w) {
             // An encoder other than x264 is chosen on purpose, to show that it is ignored. Level
             // 0 gives -crf 18 where level 1 gave 23; a lower number means better quality.
             i.OutExtension = ".mkv";
             i.OutVideoEncoder = "libx265";
             w.Vbr = true, w.VbrLevel = 0;
         },
         " -crf 18 -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -c:s copy -vf \"scale=320:240\"",
         ".mkv"},
        {"AV1 in MP4, highest quality, 4:2:0, index at the front",
         [](SourceItem& i, BuildInputs& w) {
             // The same level 0 becomes -crf 28 here and 18 with x264, since each encoder has its
             // own quality scale. The features are a comma-separated list, and each one adds its
             // own option.
             i.OutVideoEncoder = "libsvtav1";
             i.OutFeatures = "faststart,yuv420p";
             w.Vbr = true, w.VbrLevel = 0;
         },
         " -crf 28 -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libsvtav1 -preset 8 -pix_fmt yuv420p -movflags +faststart -aspect 1.33333333333333 -t "
         "10 -vf \"scale=320:240\""},
        {"VP9 and Opus stay in WebM; lowest quality lifts the bit-rate cap",
         [](SourceItem& i, BuildInputs& w) {
             i.OutExtension = ".webm";
             // Opus does not encode at 44100 Hz, so the case also sets 48000. With libvpx-vp9 a
             // -crf alone is still limited by the bit rate; -b:v 0 makes the quality alone decide.
             i.OutVideoEncoder = "libvpx-vp9", i.OutAudioEncoder = "libopus";
             i.OutSampleRate = 48000;
             i.OutFeatures = "yuv420p";
             w.Vbr = true, w.VbrLevel = 2;
         },
         " -crf 40 -b:v 0 -b:a 128k -f webm -ac 2 -ar 48000 -r 29.97 -c:a libopus -c:v libvpx-vp9 "
         "-deadline good -cpu-used 4 -row-mt 1 -pix_fmt yuv420p -aspect 1.33333333333333 -t 10 "
         "-vf \"scale=320:240\"",
         ".webm"},
        {"H.265 copied into MP4 is tagged too; the source's rate kept",
         [](SourceItem& i, BuildInputs&) {
             // Everything is set for a copy: the size equals the source's, the numbers are -1 and
             // the chosen encoder makes the codec the source already has. The bit rate written is
             // the source's 1000000, as 1000k. "sourcerate" drops -r, which the stream copy into
             // AVI further down still writes as 25.
             i.SourceFormat = "matroska,webm";
             i.SourceVideoCodec = "hevc";
             i.SourceAudioCodec = "aac";
             i.OutWidth = 640, i.OutHeight = 480;
             i.OutVideoBitRate = -1, i.OutFrameRate = -1, i.OutAudioBitRate = -1;
             i.OutChannels = -1, i.OutSampleRate = -1;
             i.OutVideoEncoder = "libx265", i.OutAudioEncoder = "";
             i.OutFeatures = "faststart,yuv420p,sourcerate";
         },
         " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -c:a copy -c:v copy -tag:v hvc1 -movflags "
         "+faststart -aspect 1.33333333333333 -t 10 -vf \"scale=640:480\""},
        {"mkv without audio choice: ac3, subtitles copied",
         [](SourceItem& i, BuildInputs&) {
             // With both encoders empty the container decides: the video falls to x264, the audio
             // to ac3 instead of the aac that MP4 takes.
             i.OutExtension = ".mkv";
             i.OutAudioEncoder = "";
             i.OutVideoEncoder = "";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a ac3 -c:v libx264 -aspect "
         "1.33333333333333 -t 10 -c:s copy -vf \"scale=320:240\"",
         ".mkv"},
        {"own container, nothing changed: stream copy",
         [](SourceItem& i, BuildInputs&) {
             // "As the source" has several spellings: -1 for numbers, "-1" or "Smart Fit" for
             // encoders. All of them must lead to the copy, and the rates written are then the
             // source's own.
             i.OutExtension = ".avi";
             i.OutWidth = 640, i.OutHeight = 480;
             i.OutVideoBitRate = -1, i.OutFrameRate = -1, i.OutAudioBitRate = -1;
             i.OutChannels = -1, i.OutSampleRate = -1;
             i.OutAudioEncoder = "-1", i.OutVideoEncoder = "Smart Fit";
         },
         " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a copy -c:v copy -aspect "
         "1.33333333333333 -t 10 -vf \"scale=640:480\"",
         ".avi"},
        {"3gp: -b:a twice, mono 8000, letterbox",
         [](SourceItem& i, BuildInputs&) {
             // The frame's ratio is 176 / 144 = 1.2222. A 640 wide picture needs 640 / 1.2222 =
             // 523.6 lines, written as 524, which is 44 more than 480: 22 above and 22 below. The
             // padding comes before the scaling, so it is counted in source pixels.
             i.OutExtension = ".3gp";
             i.OutWidth = 176, i.OutHeight = 144;
             i.OutVideoEncoder = "h263";
         },
         " -b:v 768k -b:a 128k -b:a 12.2k -ac 1 -ar 8000 -r 29.97 -c:a aac -astrict experimental "
         "-c:v h263 -aspect 1.22222222222222 -t 10 -vf \"pad=640:524:0:22:black,scale=176:144\"",
         ".3gp"},
        {"dvd PAL: target, standard letterbox",
         [](SourceItem& i, BuildInputs& w) {
             // The expected pad does not follow from the ratio: 640 / 1.25 would be 512 lines, but
             // the standard frame has 14 above and below, 480 + 28 = 508. With both encoders empty
             // no -c options are written, because -target brings its own codecs. The norm also
             // goes into the file's ending.
             i.OutExtension = ".dvd";
             i.OutWidth = 720, i.OutHeight = 576;
             i.OutAudioEncoder = "", i.OutVideoEncoder = "";
             w.NormIndex = 1, w.NormText = "PAL";
         },
         " -b:v 768k -b:a 128k -target pal-dvd -ac 2 -ar 44100 -aspect 1.25 -t 10 -vf "
         "\"pad=640:508:0:14:black,scale=720:576\"",
         "_pal_dvd.mpg"},
        {"svcd has no standard frame: no pad, the source aspect",
         [](SourceItem& i, BuildInputs&) {
             // The norm stays at the window's default, which shows as "auto" in the file's ending
             // but not in -target.
             i.OutExtension = ".svcd";
             i.OutAudioEncoder = "", i.OutVideoEncoder = "";
         },
         " -b:v 768k -b:a 128k -target svcd -ac 2 -ar 44100 -aspect 1.33333333333333 -t 10 -vf "
         "\"scale=320:240\"",
         "_auto_svcd.mpg"},
        {"vcd with norm Auto: no frame size either",
         [](SourceItem& i, BuildInputs&) {
             i.OutExtension = ".vcd";
             i.OutAudioEncoder = "", i.OutVideoEncoder = "";
         },
         " -b:v 768k -b:a 128k -target vcd -ac 2 -ar 44100 -aspect 1.33333333333333 -t 10 -vf "
         "\"scale=320:240\"",
         "_auto_vcd.mpg"},
        {"vob NTSC: mp2 becomes ac3",
         [](SourceItem& i, BuildInputs& w) {
             // 720 / 480 gives -aspect 1.5, and the 4:3 source is scaled to it without a pad. The
             // norm changes -target but not the file's ending, unlike the DVD case.
             i.OutExtension = ".vob";
             i.OutWidth = 720, i.OutHeight = 480;
             i.OutAudioEncoder = "mp2";
             w.NormIndex = 2, w.NormText = "NTSC";
         },
         " -b:v 768k -b:a 128k -target ntsc-dvd -ac 2 -ar 44100 -c:a ac3 -c:v libx264 -aspect 1.5 "
         "-t 10 -vf \"scale=720:480\"",
         ".vob"},
        {"psp",
         [](SourceItem& i, BuildInputs&) {
             // Both rates are fixed by this target: the item's 44100 Hz becomes 24000 and its
             // 29.97 frames become 15000/1001.
             i.OutExtension = ".psp";
             i.OutAudioEncoder = "", i.OutVideoEncoder = "";
         },
         " -b:v 768k -b:a 128k -f psp -ac 2 -ar 24000 -r 15000/1001 -c:a aac -astrict experimental "
         "-c:v mpeg4 -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\"",
         "_psp.mp4"},
        {"ipod keeps a chosen frame rate",
         [](SourceItem& i, BuildInputs&) {
             // Like the case above this is an MP4 under another ending, but here the item's own
             // 44100 Hz and 29.97 frames stay.
             i.OutExtension = ".ipod";
             i.OutAudioEncoder = "", i.OutVideoEncoder = "";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v mpeg4 "
         "-aspect 1.33333333333333 -t 10 -vf \"scale=320:240\"",
         "_ipod.mp4"},
        {"webm", [](SourceItem& i, BuildInputs&) { i.OutExtension = ".webm"; },
         " -b:v 768k -b:a 128k -f webm -ac 2 -ar 44100 -r 29.97 -c:a libvorbis -c:v libvpx "
         "-aspect 1.33333333333333 -t 10 -vf \"scale=320:240\"",
         ".webm"},
        {"wmv replaces both encoders and always scales",
         [](SourceItem& i, BuildInputs&) {
             // The item still asks for x264 and aac from Avi(); both are replaced without a
             // message.
             i.OutExtension = ".wmv";
             i.OutWidth = 640, i.OutHeight = 480;
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a wmav2 -c:v wmv2 -aspect "
         "1.33333333333333 -t 10 -vf \"scale=640:480\"",
         ".wmv"},
        {"rm10 and rm",
         [](SourceItem& i, BuildInputs&) {
             // The extension is only a key for the profile; the file itself ends in "_rv10.rm".
             // The chosen ac3 is kept, and the empty video encoder becomes rv10.
             i.OutExtension = ".rm10";
             i.OutAudioEncoder = "ac3";
             i.OutVideoEncoder = "";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a ac3 -c:v rv10 -aspect "
         "1.33333333333333 -t 10 -vf \"scale=320:240\"",
         "_rv10.rm"},
        {"flv keeps only 11025/22050/44100",
         [](SourceItem& i, BuildInputs&) {
             // 48000 is not among the three rates and becomes 44100; a row near the end shows that
             // 22050 stays. The short name "mp3" is turned into the encoder's real name.
             i.OutExtension = ".flv";
             i.OutSampleRate = 48000;
             i.OutAudioEncoder = "mp3", i.OutVideoEncoder = "flv";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a libmp3lame -c:v flv -aspect "
         "1.33333333333333 -t 10 -vf \"scale=320:240\"",
         ".flv"},
        {"ogg", [](SourceItem& i, BuildInputs&) { i.OutExtension = ".ogg"; },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a libvorbis -c:v libtheora -aspect "
         "1.33333333333333 -t 10 -vf \"scale=320:240\"",
         ".ogg"},
        {"mov takes aac only with the first audio entry",
         [](SourceItem& i, BuildInputs& w) {
             i.OutExtension = ".mov";
             i.OutAudioEncoder = "libmp3lame";
             i.OutAudioBitRate = 96000;  // differs from the source: no stream copy
             // With another entry than the first selected, the chosen encoder stands and is not
             // replaced by aac.
             w.FirstAudioEncoderSelected = false;
         },
         " -b:v 768k -b:a 96k -ac 2 -ar 44100 -r 29.97 -c:a libmp3lame -c:v libx264 -aspect "
         "1.33333333333333 -t 10 -vf \"scale=320:240\"",
         ".mov"},
        {"dv drops the frame rate",
         [](SourceItem& i, BuildInputs&) {
             i.OutExtension = ".dv";
             i.OutAudioEncoder = "", i.OutVideoEncoder = "";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -aspect 1.33333333333333 -t 10 -vf "
         "\"scale=320:240\"",
         ".dv"},
        {"wma: audio only, -vn twice with the trailing blank",
         [](SourceItem& i, BuildInputs&) {
             // A frame of 0 by 0 means no picture, so -b:v, -r and -vf are missing. The two blanks
             // after the second -vn belong to the expected text.
             i.OutExtension = ".wma";
             i.OutWidth = 0, i.OutHeight = 0;
             i.OutAudioEncoder = "", i.OutVideoEncoder = "";
         },
         " -b:a 128k -vn -ac 2 -ar 44100 -c:a wmav2 -vn  -aspect 1.33333333333333 -t 10", ".wma"},
        {"divx group, 60 fps source gives 23.976",
         [](SourceItem& i, BuildInputs&) {
             // Takes the rate from the source, whose 60 frames are not used as they are but
             // replaced by 23.976.
             i.OutExtension = ".avi";
             i.OutVideoEncoder = "divx";
             i.OutFrameRate = -1;
             i.SourceFrameRate = 60;
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 23.976 -c:a aac -astrict experimental -c:v mpeg4 "
         "-tag:v DIVX -vstrict unofficial -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\"",
         ".avi"},
        {"divx without frame rate adds 15000/1001",
         [](SourceItem& i, BuildInputs&) {
             // The container drops the item's 29.97 and the DivX group then adds a rate of its
             // own, after the video encoder and not in the usual place. The capitals show that the
             // name is matched whatever its case.
             i.OutExtension = ".dv";
             i.OutVideoEncoder = "DivX";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -c:a aac -astrict experimental -c:v mpeg4 -tag:v "
         "DIVX -vstrict unofficial -r 15000/1001 -aspect 1.33333333333333 -t 10 -vf "
         "\"scale=320:240\"",
         ".dv"},
        {"pillar box for a 16:9 frame",
         [](SourceItem& i, BuildInputs&) { i.OutWidth = 640, i.OutHeight = 360; },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.77777777777778 -t 10 -vf \"pad=852:480:106:0:black,scale=640:360\""},
        {"letterbox for a 16:9 source",
         [](SourceItem& i, BuildInputs&) {
             // At 4:3 a picture 1280 wide needs 1280 * 3 / 4 = 960 lines. The 240 missing from 720
             // are halved into 120 above and 120 below.
             i.SourceWidth = 1280, i.SourceHeight = 720;
             i.SourceAspectText = "1.77777777777778";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -vf \"pad=1280:960:0:120:black,scale=320:240\""},
        {"portrait source",
         [](SourceItem& i, BuildInputs&) {
             // The height stays and the width grows: 640 * 4 / 3 = 853.3, written as 852. The 372
             // columns added to 480 are halved, which puts the picture at 186.
             i.SourceWidth = 480, i.SourceHeight = 640;
             i.SourceAspectText = "0.75";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -vf \"pad=852:640:186:0:black,scale=320:240\""},
        {"crop comes first in the chain",
         [](SourceItem& i, BuildInputs&) {
             // The rectangle lists left, right, top and bottom, while FFmpeg's crop wants width,
             // height, left and top: 630 - 10 = 620, 460 - 20 = 440, then 10 and 20.
             i.CropActive = true;
             i.CropRect = {10, 630, 20, 460};
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -vf \"crop=620:440:10:20,scale=320:240\""},
        {"a DVD aspect code at the source size",
         [](SourceItem& i, BuildInputs&) {
             // The code from the disc wins over the size: 640 by 480 would give 1.333, yet -aspect
             // says 16:9.
             i.Title.Aspect = 1;
             i.OutWidth = 640, i.OutHeight = 480;
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 16:9 -t 10 -vf \"scale=640:480\""},
        {"six source channels to aac",
         [](SourceItem& i, BuildInputs&) {
             // The count comes from the source, and six channels stay six with aac; a row near the
             // end shows them becoming two for mp3.
             i.OutChannels = -1, i.SourceChannels = 6;
             i.OutAudioEncoder = "";
         },
         " -b:v 768k -b:a 128k -ac 6 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\""},
        {"volume, disabled subtitles, threads",
         [](SourceItem& i, BuildInputs& w) {
             // The volume comes first in the text and the threads come last. Subtitle index 1
             // means none and writes -sn; real tracks start at index 2.
             i.Volume = 200;
             i.SubtitleIndex = 1;
             w.ProcessorCount = 4;
         },
         " -vol 200 -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental "
         "-c:v libx264 -aspect 1.33333333333333 -t 10 -sn -vf \"scale=320:240\" -threads 4"},
        {"a source without a picture size gets no -aspect 0",
         [](SourceItem& i, BuildInputs&) {
             // A ratio of zero is left out, and without a source ratio no pad can be worked out,
             // so the picture is only scaled.
             i.SourceWidth = 0, i.SourceHeight = 0;
             i.SourceAspectText = "0";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -t 10 -vf \"scale=320:240\""},
    };
    for (const auto& c : cases) {
        auto item = Avi();
        BuildInputs window;
        // A folder that does not exist holds no file, so the names stay free of a "_(new_1)" and
        // the endings can be compared exactly.
        window.OutputFolder = "/nonexistent/out";
        c.setUp(*item, window);
        int demand = 0;
        const auto out = BuildOutputOptions(*item, window, demand);
        // Must stop the test, because the result is dereferenced in the next lines.
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->Options, c.options) << c.name;
        EXPECT_EQ(out->FileName, std::string("/nonexistent/out/clip_avi_Output_1") + c.fileEnding)
            << c.name;
        // Building the same item again gives the same settings.
        int again = 0;
        // A first build that changed the item would show up here as a different text or a
        // different thread demand.
        const auto second = BuildOutputOptions(*item, window, again);
        EXPECT_EQ(second->Options, out->Options) << c.name;
        EXPECT_EQ(again, demand) << c.name;
    }
}

TEST(CommandBuilder, SmartFitRatesAndSkips) {
    // Frame rates for a Smart Fit choice.
    for (const auto& [fps, text] :
         std::vector<std::pair<double, std::string>>{{25, "-r 25 "},
                                                     {60, "-r 23.976 "},
                                                     {10, "-r 23.976 "},
                                                     {30000.0 / 1001, "-r 29.97 "},
                                                     {29.999, "-r 29.99 "},
                                                     {12, "-r 12 "}}) {
        auto item = Avi();
        // Asks for the rate to be worked out from the source. 25 and 12 are kept, while 60 and 10
        // become 23.976. 30000/1001 is 29.97003 and is written 29.97; 29.999 becomes 29.99, so
        // digits are cut off and not rounded up to 30.
        item->OutFrameRate = -1;
        item->SourceFrameRate = fps;
        int d = 0;
        // The searched text ends in a blank, so "-r 25 " cannot match the start of a longer
        // number.
        EXPECT_NE(BuildOutputOptions(*item, {}, d)->Options.find(text), std::string::npos) << fps;
    }
    // Audio bit rates outside 64..192 kbps fall back to 128k.
    for (const auto& [rate, text] :
         std::vector<std::pair<long long, std::string>>{{32000, "-b:a 128k"},
                                                        {256000, "-b:a 128k"},
                                                        {64000, "-b:a 64k"},
                                                        {192000, "-b:a 192k"}}) {
        auto item = Avi();
        // Both limits belong to the range: 64000 and 192000 are kept, 32000 and 256000 are not.
        item->OutAudioBitRate = rate;
        int d = 0;
        EXPECT_NE(BuildOutputOptions(*item, {}, d)->Options.find(text), std::string::npos) << rate;
    }
    auto item = Avi();
    // A profile named "---" makes no output, so the result is empty and a caller has to test it
    // before use.
    item->ProfileName = "---";
    int d = 0;
    EXPECT_FALSE(BuildOutputOptions(*item, {}, d));
}

TEST(CommandBuilder, SmartFitVideoBitRateTable) {
    // One source and target pair with the video bit rate expected for a Smart Fit choice. The
    // source has 1000k throughout, so 2000k reads as doubled, 4000k as four times and 500k as
    // half. An empty encoder is a case of its own: the same H.264 source going to AVI keeps 1000k
    // with "h264" named and gets 2000k without.
    struct Row {
        const char* codec;
        const char* format;
        const char* ext;
        const char* encoder;
        bool dvd;
        const char* expected;
    };
    // Source bit rate 1000000.
    const Row rows[] = {
        {"mpeg2video", "DVD", ".mp4", "h264", true, "-b:v 3000k"},
        {"mpeg2video", "DVD", ".mp4", "", true, "-b:v 800k"},
        {"h264", "MP4", ".mp4", "", false, "-b:v 1000k"},
        {"h264", "MP4", ".avi", "h264", false, "-b:v 1000k"},
        {"h264", "MP4", ".avi", "", false, "-b:v 2000k"},
        {"avc1", "MOV", ".wmv", "wmv2", false, "-b:v 2000k"},
        {"rv40", "RMVB", ".mkv", "", false, "-b:v 2000k"},
        {"rv40", "RM", ".mp4", "", false, "-b:v 2000k"},
        {"rv40", "RMVB", ".avi", "", false, "-b:v 4000k"},
        {"mpeg4", "AVI", ".mov", "", false, "-b:v 500k"},
        {"mpeg4", "AVI", ".flv", "avc1", false, "-b:v 500k"},
        {"mpeg4", "AVI", ".flv", "", false, "-b:v 1000k"},
    };
    for (const auto& r : rows) {
        auto item = Avi();
        // Without this the item's own 768k would be written and the table never used.
        item->OutVideoBitRate = -1;
        item->SourceVideoCodec = r.codec;
        item->SourceFormat = r.format;
        item->OutExtension = r.ext;
        item->OutVideoEncoder = r.encoder;
        BuildInputs window;
        // Only the first two rows set this. They give 3000k or 800k, depending on whether an
        // encoder is named.
        window.DVDMode = r.dvd;
        int d = 0;
        const auto out = BuildOutputOptions(*item, window, d);
        EXPECT_NE(out->Options.find(std::string(" ") + r.expected + " "), std::string::npos)
            << r.codec << " " << r.format << " " << r.ext << " " << r.encoder << ": "
            << out->Options;
    }
}

TEST(CommandBuilder, InputOptionsTrimAndAudioSources) {
    auto item = Avi();
    // The start goes to the input as -ss 12.5. The output gets a length and not an end position:
    // 72.5 - 12.5 = 60 seconds.
    item->TrimStartUs = 12500000;
    item->TrimEndUs = 72500000;
    item->DurationUs = 80000000;
    int d = 0;
    EXPECT_EQ(BuildInputOptions(*item).Options, " -ss 12.5");
    EXPECT_EQ(BuildInputOptions(*item).FileName, "/v/clip.avi");
    EXPECT_NE(BuildOutputOptions(*item, {}, d)->Options.find(" -t 60 "), std::string::npos);
    for (const auto& [file, options] :
         std::vector<std::pair<std::string, std::string>>{{"/a/song.MP3", " -vn -ss 0"},
                                                          {"/a/x.aif", " -vn -ss 0"},
                                                          {"/a/x.flac", " -vn -ss 0"},
                                                          {"/a/x.mp4", " -ss 0"},
                                                          {"/a/noext", " -ss 0"}}) {
        // Starting again from Avi() also puts the trim start back to 0, which is still written as
        // -ss 0.
        item = Avi();
        item->SourceFile = file;
        // Only the extension decides, in capitals or not. An audio file gets -vn on the input; a
        // name without an extension is treated like a video.
        EXPECT_EQ(BuildInputOptions(*item).Options, options) << file;
    }
}

TEST(CommandBuilder, ItemChangesHooksAndThreadDemand) {
    auto item = Avi();
    // Size and encoders are all left to Smart Fit, in its different spellings, so that each has to
    // be resolved and written back.
    item->OutWidth = -1;
    item->OutHeight = -1;
    item->OutVideoEncoder = "Smart Fit";
    item->OutAudioEncoder = "-1";
    item->Effects[kOldFilm] = 3;
    BuildInputs window;
    window.ProcessorCount = 2;
    int demand = 0;
    auto out = BuildOutputOptions(*item, window, demand);
    EXPECT_EQ(item->OutWidth, -1);  // the caller writes the resolved values back
    // Only now does the item change: the size becomes the source's 640 by 480, both encoder texts
    // become empty, and HasEffects is set because of the old-film value.
    ApplyWriteBack(*item, out->WriteBack);
    EXPECT_EQ(item->OutWidth, 640);
    EXPECT_EQ(item->OutHeight, 480);
    EXPECT_EQ(item->OutVideoEncoder, "");
    EXPECT_EQ(item->OutAudioEncoder, "");
    EXPECT_TRUE(item->HasEffects);
    EXPECT_TRUE(out->VideoOutputHook);  // same size: after scaling
    EXPECT_EQ(demand, 2);               // libx264 for .mp4 on two processors

    item = Avi();
    // Twice the source in each direction. An effect applied before the scaling then works on 640
    // by 480, a quarter of the output's pixels.
    item->OutWidth = 1280, item->OutHeight = 960;
    item->Effects[kBlue] = -5;
    item->OutExtension = ".mkv";
    // Stays set for the builds that follow; it comes out as Join on the result.
    window.Merge = true;
    // Back to zero, so that the number below belongs to this build alone.
    demand = 0;
    out = BuildOutputOptions(*item, window, demand);
    EXPECT_TRUE(out->VideoInputHook);  // upscaling: before it
    EXPECT_FALSE(out->VideoOutputHook);
    EXPECT_TRUE(out->Join);
    EXPECT_EQ(demand, 4);  // libx264 threads, and once more for .mkv

    item = Avi();
    // No picture is written, so neither hook is set although the item has an effect.
    item->OutWidth = 0, item->OutHeight = 0;
    item->Effects[kBlur] = 1;
    out = BuildOutputOptions(*item, window, demand);
    EXPECT_FALSE(out->VideoInputHook || out->VideoOutputHook);
}

TEST(CommandBuilder, OutputNamesAvoidExistingFiles) {
    // The process number keeps test programs running at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("clivora-names-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    BuildInputs window;
    window.OutputFolder = dir.string();  // without a trailing separator
    auto item = Avi();
    item->OutputName = "x";
    int d = 0;
    // Nothing is there yet, so the plain name is given. Building does not create the file, and the
    // next lines have to.
    EXPECT_EQ(BuildOutputOptions(*item, window, d)->FileName, (dir / "x.mp4").string());
    std::ofstream(dir / "x.mp4") << "old";
    std::ofstream(dir / "x_(new_1).mp4") << "old";
    // The numbers are tried in order: the plain name and 1 are on disk, so 2 is the first free
    // one.
    EXPECT_EQ(BuildOutputOptions(*item, window, d)->FileName, (dir / "x_(new_2).mp4").string());
    item->OutputName = "/elsewhere/y.avi";  // only the file name, without its extension
    EXPECT_EQ(BuildOutputOptions(*item, window, d)->FileName, (dir / "y.mp4").string());
    fs::remove_all(dir);
}

TEST(CommandBuilder, AnUnknownDurationWritesNoLength) {
    auto item = Avi();
    item->DurationUs = -1;
    // With the end and the duration both -1 there is no length to work out, and a -t made from
    // them would be wrong. FFmpeg then reads to the end of the source.
    item->TrimEndUs = -1;
    int d = 0;
    const std::string options = BuildOutputOptions(*item, {}, d)->Options;
    EXPECT_EQ(options.find("-t "), std::string::npos) << options;
    item->TrimStartUs = 2000000;  // a start still applies, to the end
    EXPECT_EQ(BuildInputOptions(*item).Options, " -ss 2");
    EXPECT_EQ(BuildOutputOptions(*item, {}, d)->Options.find("-t "), std::string::npos);
}

TEST(CommandBuilder, NamesGivenEarlierInTheRunAreTakenToo) {
    const fs::path dir = fs::temp_directory_path() / ("clivora-run-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Taken names come from both sides, so neither check is enough alone: number 1 is on disk, the
    // plain name and number 2 are only promised to earlier tasks. The first name free in both is
    // number 3.
    std::ofstream(dir / "x_(new_1).mp4") << "old";
    BuildInputs window;
    window.OutputFolder = dir.string();
    // Full paths, compared with the complete candidate and not with its file name alone.
    window.NamesInRun = {(dir / "x.mp4").string(), (dir / "x_(new_2).mp4").string()};
    auto item = Avi();
    item->OutputName = "x";
    int d = 0;
    EXPECT_EQ(BuildOutputOptions(*item, window, d)->FileName, (dir / "x_(new_3).mp4").string());
    fs::remove_all(dir);
}

TEST(OutputName, LongNamesAreCutAtACharacterKeepingTheirEnding) {
    // A file name may have 255 bytes, base and tail together. With "_Output_12" and ".mp4" the
    // ending takes 10 + 4, so 241 of the 250 letters stay. With "_Title3" and "_(new_7).mp4" it is
    // 7 + 12, which leaves 236.
    const std::string a250(250, 'a');
    std::string umlauts;
    // Two bytes for each character, so a cut at an odd place would split one.
    for (int i = 0; i < 125; ++i) umlauts += "\xC3\xA4";  // 250 bytes of "ä"
    struct Case {
        std::string base, tail, expected;
    } cases[] = {
        {"short", ".mp4", "short"},
        {std::string(251, 'a'), ".mp4", std::string(251, 'a')},  // exactly 255
        {std::string(252, 'a'), ".mp4", std::string(251, 'a')},
        {a250 + "_Output_12", ".mp4", std::string(241, 'a') + "_Output_12"},
        {a250 + "_Title3", "_(new_7).mp4", std::string(236, 'a') + "_Title3"},
        // 250 bytes of room end inside a character: it goes whole.
        {"b" + umlauts, ".mp4x", "b" + umlauts.substr(0, 248)},
        {umlauts + "_Output_1", ".mkv", umlauts.substr(0, 242) + "_Output_1"},
        {a250, std::string(255, 'e'), ""},
    };
    for (const Case& c : cases) {
        // The base comes back without the tail. A tail of 255 bytes leaves no room and gives an
        // empty text, which the caller has to handle.
        const std::string fitted = FitBaseName(c.base, c.tail);
        EXPECT_EQ(fitted, c.expected) << c.base.size() << " + " << c.tail;
    }
}

TEST(OutputName, TheNewNumberSearchEnds) {
    // A folder text with a NUL byte names an existing folder to the system
    // whatever follows; every candidate then exists.
    const std::string folder = fs::temp_directory_path().string() + std::string("\0/x", 3);
    // The search has to give up with an exception, since a loop waiting for a free name would
    // never end here.
    EXPECT_THROW(UniqueOutputName(folder, "x", ".mp4", {}), OutputNameError);
    // A tail of 300 bytes is longer than a whole file name may be, so no number can help and the
    // same exception comes.
    EXPECT_THROW(UniqueOutputName("/tmp", "x", std::string(300, 'e'), {}), OutputNameError);
}

// The name an output takes when its own was taken while it was written.
TEST(OutputName, AFinishedOutputCountsOnFromItsName) {
    const fs::path dir =
        fs::temp_directory_path() / ("clivora-next-name-" + std::to_string(::getpid()));
    // Emptied before use, because a file left there would change which number is free.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // On disk but not in each row's `taken`, so the first row passes only if the disk is checked
    // too: the plain name is taken, number 1 exists, and 2 is the answer.
    std::ofstream(dir / "x_(new_1).mp4") << "x";
    // Ends in a slash, since the names are simply appended to it.
    const std::string folder = dir.string() + "/";
    struct Case {
        std::string wanted;
        std::set<std::string> taken;
        std::string expected;
    } cases[] = {
        {"x.mp4", {folder + "x.mp4"}, "x_(new_2).mp4"},
        {"x_(new_1).mp4", {folder + "x.mp4", folder + "x_(new_1).mp4"}, "x_(new_2).mp4"},
        {"x_(new_1).mp4", {folder + "x_(new_1).mp4"}, "x.mp4"},
        {"a_Output_1.mkv", {folder + "a_Output_1.mkv"}, "a_Output_1_(new_1).mkv"},
    };
    for (const Case& c : cases) {
        // A number already in the name is replaced, not followed by another. The search starts
        // again from the plain name, so "x_(new_1).mp4" can go back to "x.mp4" when that is free.
        // "_Output_1" is no such number and stays part of the name.
        EXPECT_EQ(NextFreeOutputName(folder + c.wanted, c.taken), folder + c.expected) << c.wanted;
    }
    fs::remove_all(dir);
}

TEST(CommandBuilder, DefaultEncodersComeFromFFmpeg) {
    // The names come from the FFmpeg library in use, so the expected ones need a build with
    // libx264 and libmp3lame.
    EXPECT_EQ(DefaultEncoder(".mp4", EncoderKind::Video), "libx264");
    EXPECT_EQ(DefaultEncoder(".mp4", EncoderKind::Audio), "aac");
    // A whole file name works as well as a bare extension; only its ending matters.
    EXPECT_EQ(DefaultEncoder("aaa.mp3", EncoderKind::Audio), "libmp3lame");
    EXPECT_EQ(DefaultEncoder(".avi", EncoderKind::Video), "mpeg4");
    // An unknown or an empty extension gives an empty text and no error.
    EXPECT_EQ(DefaultEncoder(".nosuch", EncoderKind::Video), "");
    EXPECT_EQ(DefaultEncoder("aaa.", EncoderKind::Audio), "");
    EXPECT_EQ(AacEncoderName(), "aac");
}

TEST(CommandBuilder, ContainerAndChannelFragments) {
    struct Row {
        const char* name;
        std::function<void(SourceItem&)> setUp;
        const char* fragment;
    };
    // Each fragment begins and ends with a blank, so it matches whole options only: " -ac 1 " is
    // not found in " -ac 16 ". "AC3" and "XviD" show again that the case of an encoder's name does
    // not matter.
    const Row rows[] = {
        {"m4v takes aac", [](SourceItem& i) { i.OutExtension = ".m4v", i.OutAudioEncoder = "mp2"; },
         " -c:a aac -astrict experimental -c:v libx264 "},
        {"rm takes rv20", [](SourceItem& i) { i.OutExtension = ".rm", i.OutVideoEncoder = ""; },
         " -c:v rv20 "},
        {"swf rate", [](SourceItem& i) { i.OutExtension = ".swf", i.OutSampleRate = 32000; },
         " -ar 44100 "},
        {"flv keeps 22050", [](SourceItem& i) { i.OutExtension = ".flv", i.OutSampleRate = 22050; },
         " -ar 22050 "},
        {"3g2 like 3gp", [](SourceItem& i) { i.OutExtension = ".3g2"; },
         " -b:a 12.2k -ac 1 -ar 8000 "},
        {"mono chosen", [](SourceItem& i) { i.OutChannels = 1; }, " -ac 1 "},
        {"six channels to mp3 become two",
         [](SourceItem& i) { i.OutChannels = 6, i.OutAudioEncoder = "libmp3lame"; }, " -ac 2 "},
        {"six channels to ac3 stay six",
         [](SourceItem& i) { i.OutChannels = 6, i.OutAudioEncoder = "AC3"; }, " -ac 6 "},
        {"Smart Fit channels of a mono source",
         [](SourceItem& i) { i.OutChannels = -1, i.SourceChannels = 1; }, " -ac 1 "},
        {"dts becomes dca",
         [](SourceItem& i) { i.OutExtension = ".mkv", i.OutAudioEncoder = "dts"; }, " -c:a dca "},
        {"xvid becomes libxvid", [](SourceItem& i) { i.OutVideoEncoder = "XviD"; },
         " -c:v libxvid "},
        {"h264 becomes libx264", [](SourceItem& i) { i.OutVideoEncoder = "h264"; },
         " -c:v libx264 "},
        {"ac3 source into mp4 is copied",
         [](SourceItem& i) { i.SourceAudioCodec = "ac3", i.OutAudioEncoder = ""; }, " -c:a copy "},
    };
    for (const auto& r : rows) {
        auto item = Avi();
        r.setUp(*item);
        int d = 0;
        const auto out = BuildOutputOptions(*item, {}, d);
        EXPECT_NE(out->Options.find(r.fragment), std::string::npos)
            << r.name << ": " << out->Options;
    }
}

// Phone and camera footage: the look filters come first (deinterlace, turn,
// tone map), then a burned subtitle, then crop, pad and scale; sources with
// more than 8-bit 4:2:0 reach a device encoder as 8-bit 4:2:0; a chosen
// audio track is mapped.
TEST(CommandBuilder, FootageIsShownAsItWasSeen) {
    const Case cases[] = {
        {"a portrait phone clip: turned, then pillarboxed in the landscape frame",
         [](SourceItem& i, BuildInputs&) {
             // The size is the upright one, as the clip is seen. At 4:3 its 1280 lines need 1706.7
             // columns, written as 1704, and (1704 - 720) / 2 = 492 is left on each side. The turn
             // has to come before the pad, which is worked out for the upright picture. Since the
             // frames themselves are turned, the rotate tag is set to 0, or a player would turn
             // them again.
             i.SourceWidth = 720, i.SourceHeight = 1280;
             i.SourceAspectText = "0.5625";
             i.SourceRotation = 90, i.SourceTurnFilters = "transpose=clock";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -metadata:s:v:0 rotate=0 -aspect 1.33333333333333 -t 10 -vf "
         "\"transpose=clock,pad=1704:1280:492:0:black,scale=320:240\""},
        {"interlaced, turned and HDR: every look filter in order, tagged BT.709",
         [](SourceItem& i, BuildInputs&) {
             i.OpenParams.Deinterlace = true;
             i.SourceTurnFilters = "hflip,vflip", i.SourceRotation = 180;
             // The peak for the tone mapping is counted in units of the 100 nits given as npl:
             // 4000 / 100 = 40. The mapping needs linear light, so the conversion to it comes
             // first and the one to BT.709 afterwards.
             i.SourceHdr = 1, i.SourcePeakNits = 4000;
             i.SourcePixelFormat = "yuv420p10le";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -pix_fmt yuv420p -metadata:s:v:0 rotate=0 -color_primaries bt709 -color_trc "
         "bt709 -colorspace bt709 "
         "-aspect 1.33333333333333 -t 10 -vf \"yadif,hflip,vflip,zscale=t=linear:npl=100,"
         "format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0:peak=40,zscale=t=bt709:"
         "m=bt709:r=tv,format=yuv420p,scale=320:240\""},
        {"10-bit 4:2:2 to a device encoder: 8-bit 4:2:0",
         [](SourceItem& i, BuildInputs&) { i.SourcePixelFormat = "yuv422p10le"; },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -pix_fmt yuv420p -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\""},
        {"unless the profile asks to keep the depth",
         [](SourceItem& i, BuildInputs&) {
             i.SourcePixelFormat = "yuv422p10le";
             // Compared with the row before, only this feature differs, and it removes the
             // -pix_fmt.
             i.OutFeatures = "sourcedepth";
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -vf \"scale=320:240\""},
        {"the second of two audio tracks; an SRT beside it burned in, its name escaped",
         [](SourceItem& i, BuildInputs&) {
             i.AudioTracks = {{1, "eng", "aac", 2, true, false, {}},
                              {2, "ger", "ac3", 6, false, false, {}}};
             // Counts from 0, so 1 is the second audio stream, 0:a:1. Once one -map is written
             // FFmpeg no longer picks streams by itself, so the video has to be mapped too; the
             // question mark lets a source without video pass.
             i.AudioIndex = 1;
             i.SubtitleTracks = {{0, "", "srt", 0, false, false, "/v/it's: a,b.srt"}};
             // Subtitle tracks begin at index 2, so this is the first of the list. It has a file
             // of its own, whose name goes into the filter text: the quote, the colon and the
             // comma mean something there and have to be escaped.
             i.SubtitleIndex = 2;
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -sn -map 0:V:0? -map 0:a:1 -vf "
         "\"subtitles=filename=/v/it\\\\\\'s\\\\: a\\,b.srt,scale=320:240\""},
        {"a text stream inside, burned; picture ones go to the engine's burner",
         [](SourceItem& i, BuildInputs&) {
             i.SubtitleTracks = {{1, "eng", "subrip", 0, false, false, {}},
                                 {2, "fre", "hdmv_pgs_subtitle", 0, false, true, {}}};
             // Again the first track, this time inside the clip. The filter therefore reads the
             // source file itself and names the subtitle stream with si, counted from 0.
             i.SubtitleIndex = 2;
         },
         " -b:v 768k -b:a 128k -ac 2 -ar 44100 -r 29.97 -c:a aac -astrict experimental -c:v "
         "libx264 -aspect 1.33333333333333 -t 10 -sn -vf "
         "\"subtitles=filename=/v/clip.avi:si=0,scale=320:240\""},
    };
    for (const Case& c : cases) {
        auto item = Avi();
        BuildInputs window;
        c.setUp(*item, window);
        int demand = 0;
        const auto out = BuildOutputOptions(*item, window, demand);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(out->Options, c.options) << c.name;
    }
    auto item = Avi();
    item->SubtitleTracks = {{2, "fre", "hdmv_pgs_subtitle", 0, false, true, {}}};
    // FFmpeg's subtitles filter draws text only, so a picture track gets an option of its own in
    // place of the filter.
    item->SubtitleIndex = 2;
    int demand = 0;
    EXPECT_NE(BuildOutputOptions(*item, {}, demand)->Options.find(" -burn_subtitle 1 "),
              std::string::npos);
    item->SourceTurnFilters = "transpose=clock";
    // The turn is done by a filter on the output side, so FFmpeg's own rotation has to be switched
    // off on the input, or the picture would be turned twice.
    EXPECT_EQ(BuildInputOptions(*item).Options, " -noautorotate -ss 0");
}
