// The DVD plug-in through its binding: libraries that cannot be used, the
// title records of the test disc as a folder and as an ISO image, the volume
// label, sources that hold no DVD, and damaged discs.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "DVDPlugIn.h"
#include "Decoder.h"
#include "SourceItem.h"

// libdvdread does not free all it read of an information file it then finds
// damaged. Those leaks are its own; it stays loaded to the end of the
// process (the plug-in would unload it) so that the sanitizer's leak report
// can name it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdvdread.so\n"; }
[[maybe_unused]] const void* const kDvdreadStaysLoaded = dlopen("libdvdread.so", RTLD_NOW);

namespace clivora {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = CLIVORA_DVD_FIXTURES;
const std::string kFolder = (kFixtures / "disc").string();
const std::string kIso = (kFixtures / "disc.iso").string();

struct AudioFacts {
    int id;
    int channels;
    const char* language;
};
struct SubtitleFacts {
    int id;
    const char* language;
};
struct TitleFacts {
    double duration;
    int width, height, aspect, chapters;
    std::vector<AudioFacts> audio;
    std::vector<SubtitleFacts> subtitles;
};

// What make-dvd-fixtures.sh authors, in the disc's title order.
const std::vector<TitleFacts> kDisc = {
    {4.0, 352, 288, 0, 3, {{0x80, 6, "en"}, {0x81, 2, "fr"}}, {{0x20, "de"}}},
    {6.0, 720, 576, 1, 2, {{0x80, 2, "it"}}, {}},
    {2.0, 352, 288, 0, 1, {{0xC0, 2, "???"}}, {}},
    {3.0, 352, 288, 0, 3, {{0xC0, 2, "???"}}, {}},
};

std::string Address(const std::string& source, int title, int from, int to, int audio) {
    ItemOpenParams p;
    p.TitleNumber = title;
    p.FromChapter = from;
    p.ToChapter = to;
    p.AudioID = audio;
    p.AudioChannels = 2;
    return OpenDvdAddress(source, p);
}

// A fresh, empty folder for the running test.
fs::path WorkFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(CLIVORA_TEST_WORK) / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A copy of the test disc's folder whose VOB files are links to the originals.
fs::path CopyOfDisc(const fs::path& where) {
    const fs::path videoTs = where / "VIDEO_TS";
    fs::create_directories(videoTs);
    for (const auto& entry : fs::directory_iterator(fs::path(kFolder) / "VIDEO_TS")) {
        const fs::path target = videoTs / entry.path().filename();
        if (entry.path().extension() == ".VOB") {
            fs::create_symlink(entry.path(), target);
        } else {
            fs::copy_file(entry.path(), target);
        }
    }
    return where;
}

void Overwrite(const fs::path& file, std::size_t offset, const std::vector<char>& bytes) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(static_cast<std::streamoff>(offset));
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Opens every readable title of the last enumerated source through the
// engine and decodes its first pictures: on a damaged disc only surviving
// counts.
void DecodeEveryTitle(DVDPlugIn& plugIn, const std::string& source, int count) {
    for (int index = 0; index < count; ++index) {
        DvdTitle title;
        if (!plugIn.GetTitle(index, title)) continue;
        media::FFDecoder decoder;
        const int audio = title.AudioCount > 0 ? title.Audio[0].Id : 0;
        if (!decoder.Open(Address(source, index + 1, 1, std::max(title.ChapterCount, 1), audio))) {
            continue;
        }
        for (int i = 0; i < 100 && decoder.DecodeNextPicture(); ++i) {
        }
    }
}

class DvdPlugInTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        plugIn_ = new DVDPlugIn;
        ASSERT_TRUE(plugIn_->Load(CLIVORA_PROGRAM_DIR)) << plugIn_->LoadError();
    }
    static void TearDownTestSuite() {
        delete plugIn_;
        plugIn_ = nullptr;
    }
    static DVDPlugIn& PlugIn() { return *plugIn_; }

  private:
    static DVDPlugIn* plugIn_;
};
DVDPlugIn* DvdPlugInTest::plugIn_ = nullptr;

TEST_F(DvdPlugInTest, EveryRecordFieldMatchesTheDiscInEachSourceForm) {
    for (const std::string& source :
         {kFolder, kFolder + "/VIDEO_TS", kFolder + "/VIDEO_TS/", kIso}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(PlugIn().EnumTitle(source), static_cast<int>(kDisc.size()));
        for (std::size_t i = 0; i < kDisc.size(); ++i) {
            SCOPED_TRACE("title index " + std::to_string(i));
            const TitleFacts& expected = kDisc[i];
            DvdTitle title;
            ASSERT_TRUE(PlugIn().GetTitle(static_cast<int>(i), title));
            EXPECT_NEAR(title.Duration, expected.duration, 1e-9);
            EXPECT_EQ(title.Width, expected.width);
            EXPECT_EQ(title.Height, expected.height);
            EXPECT_EQ(title.Aspect, expected.aspect);
            EXPECT_EQ(title.ChapterCount, expected.chapters);
            ASSERT_EQ(title.AudioCount, static_cast<int>(expected.audio.size()));
            for (std::size_t a = 0; a < expected.audio.size(); ++a) {
                EXPECT_EQ(title.Audio[a].Id, expected.audio[a].id);
                EXPECT_EQ(title.Audio[a].Channels, expected.audio[a].channels);
                EXPECT_STREQ(title.Audio[a].Language, expected.audio[a].language);
            }
            ASSERT_EQ(title.SubtitleCount, static_cast<int>(expected.subtitles.size()));
            for (std::size_t s = 0; s < expected.subtitles.size(); ++s) {
                EXPECT_EQ(title.Subtitle[s].Id, expected.subtitles[s].id);
                EXPECT_STREQ(title.Subtitle[s].Language, expected.subtitles[s].language);
            }
        }
        DvdTitle none;
        EXPECT_FALSE(PlugIn().GetTitle(static_cast<int>(kDisc.size()), none));
        EXPECT_FALSE(PlugIn().GetTitle(-1, none));
    }
}

TEST_F(DvdPlugInTest, VolumeLabelComesFromTheImageOnly) {
    // The UDF label keeps the blank that the ISO-9660 name cannot hold.
    EXPECT_EQ(PlugIn().VolumeLabel(kIso), "CLIVORA DISC");
    EXPECT_EQ(PlugIn().VolumeLabel(kFolder), "");
    EXPECT_EQ(PlugIn().VolumeLabel(kFolder + "/VIDEO_TS"), "");
    EXPECT_EQ(PlugIn().VolumeLabel((kFixtures / "missing").string()), "");
}

TEST_F(DvdPlugInTest, SourcesWithoutADvdGiveNoTitles) {
    ASSERT_EQ(PlugIn().EnumTitle(kFolder), 4);
    for (const std::string& source :
         {(kFixtures / "notdvd").string(), (kFixtures / "missing").string(), std::string(),
          kFolder + "/VIDEO_TS/VTS_01_1.VOB"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(PlugIn().EnumTitle(source), 0);
        // The records of the disc enumerated before are gone as well.
        DvdTitle title;
        EXPECT_FALSE(PlugIn().GetTitle(0, title));
    }
}

TEST_F(DvdPlugInTest, AnUnreadableTitleSetLeavesItsTitleOut) {
    const fs::path disc = CopyOfDisc(WorkFolder());
    const std::vector<char> garbage(4096, '\x5A');
    for (const char* name : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
        Overwrite(disc / "VIDEO_TS" / name, 0, garbage);
    }
    const std::string source = disc.string();
    ASSERT_EQ(PlugIn().EnumTitle(source), 4);
    DvdTitle title;
    EXPECT_FALSE(PlugIn().GetTitle(1, title));
    for (const int index : {0, 2, 3}) {
        ASSERT_TRUE(PlugIn().GetTitle(index, title)) << index;
        EXPECT_NEAR(title.Duration, kDisc[static_cast<std::size_t>(index)].duration, 1e-9);
    }
    media::FFDecoder decoder;
    EXPECT_FALSE(decoder.Open(Address(source, 2, 1, 2, 0x80)));
    EXPECT_TRUE(decoder.Open(Address(source, 4, 1, 3, 0xC0))) << decoder.ErrorText();
}

TEST_F(DvdPlugInTest, AnUnreadableTitleTableGivesNoTitles) {
    const fs::path disc = CopyOfDisc(WorkFolder());
    const std::vector<char> garbage(2048, '\x5A');
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
        Overwrite(disc / "VIDEO_TS" / name, 0, garbage);
    }
    EXPECT_EQ(PlugIn().EnumTitle(disc.string()), 0);
}

// Tables on which libdvdread itself crashes (tried in a helper process:
// a title table whose file ends inside its second sector, read despite an
// intact backup; a title set whose program chain table claims 474 chains):
// the disc or the set gives no titles and this process lives on.
TEST_F(DvdPlugInTest, TablesThatCrashTheReaderGiveNoTitlesAndTheProgramLives) {
    const fs::path disc = CopyOfDisc(WorkFolder() / "cut");
    fs::resize_file(disc / "VIDEO_TS" / "VIDEO_TS.IFO", 3000);
    EXPECT_EQ(PlugIn().EnumTitle(disc.string()), 0);
    DvdTitle title;
    EXPECT_FALSE(PlugIn().GetTitle(0, title));
    media::FFDecoder decoder;
    EXPECT_FALSE(decoder.Open(Address(disc.string(), 1, 1, 3, 0x80)));
}

// The program chain count of VTS_02_0.IFO set to 474 in the folder form and,
// found by its bytes, in the ISO image.
std::string WithWildChainCount(const fs::path& work, bool image) {
    const fs::path info = fs::path(kFolder) / "VIDEO_TS" / "VTS_02_0.IFO";
    if (!image) {
        const fs::path disc = CopyOfDisc(work / "folder");
        for (const char* name : {"VTS_02_0.IFO", "VTS_02_0.BUP"}) {
            Overwrite(disc / "VIDEO_TS" / name, 4097, {'\xDA'});
        }
        return disc.string();
    }
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<char> table = read(info), whole = read(kIso);
    const fs::path copy = work / "disc.iso";
    fs::copy_file(kIso, copy);
    int copies = 0;
    for (auto at = whole.begin();
         (at = std::search(at, whole.end(), table.begin(), table.end())) != whole.end();
         at += static_cast<std::ptrdiff_t>(table.size())) {
        Overwrite(copy, static_cast<std::size_t>(at - whole.begin()) + 4097, {'\xDA'});
        ++copies;
    }
    EXPECT_EQ(copies, 2);  // the file and its backup
    return copy.string();
}

TEST_F(DvdPlugInTest, ATitleSetThatCrashesTheReaderIsLeftOut) {
    const fs::path work = WorkFolder();
    for (const bool image : {false, true}) {
        const std::string source = WithWildChainCount(work, image);
        SCOPED_TRACE(source);
        ASSERT_EQ(PlugIn().EnumTitle(source), 4);
        DvdTitle title;
        EXPECT_FALSE(PlugIn().GetTitle(1, title));
        for (const int index : {0, 2, 3}) {
            ASSERT_TRUE(PlugIn().GetTitle(index, title)) << index;
            EXPECT_NEAR(title.Duration, kDisc[static_cast<std::size_t>(index)].duration, 1e-9);
        }
        media::FFDecoder damaged, intact;
        EXPECT_FALSE(damaged.Open(Address(source, 2, 1, 2, 0x80)));
        ASSERT_TRUE(intact.Open(Address(source, 4, 1, 3, 0xC0))) << intact.ErrorText();
        EXPECT_TRUE(intact.DecodeNextPicture());
    }
    EXPECT_EQ(PlugIn().VolumeLabel((work / "disc.iso").string()), "CLIVORA DISC");
}

// Random bytes written into one information file (and its backup, which
// would be read instead) in many places: whatever is left of the disc may
// be read, nothing may crash. Run under the sanitizers as well.
TEST_F(DvdPlugInTest, RandomlyDamagedInformationFilesNeverCrash) {
    const fs::path work = WorkFolder();
    const char* files[] = {"VIDEO_TS", "VTS_01_0", "VTS_02_0", "VTS_03_0"};
    std::mt19937 random(20240611);
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path disc = CopyOfDisc(work / std::to_string(round));
        const std::string name = files[round % 4];
        // The tables fill the start of each 2048-byte sector; the rest is padding.
        const auto sectors = fs::file_size(disc / "VIDEO_TS" / (name + ".IFO")) / 2048;
        std::uniform_int_distribution<std::size_t> sector(0, sectors - 1), inSector(0, 255);
        std::uniform_int_distribution<int> value(0, 255);
        for (int hit = 0; hit < 4 + round % 16; ++hit) {
            const std::size_t offset = sector(random) * 2048 + inSector(random);
            std::vector<char> bytes(1 + static_cast<std::size_t>(value(random)) % 16);
            for (char& b : bytes) b = static_cast<char>(value(random));
            for (const char* extension : {".IFO", ".BUP"}) {
                Overwrite(disc / "VIDEO_TS" / (name + extension), offset, bytes);
            }
        }
        const int count = PlugIn().EnumTitle(disc.string());
        DecodeEveryTitle(PlugIn(), disc.string(), count);
        fs::remove_all(disc);
    }
}

TEST_F(DvdPlugInTest, TruncatedIsoImagesNeverCrash) {
    const fs::path work = WorkFolder();
    const auto size = fs::file_size(kIso);
    // Before the UDF anchor at sector 256 nothing can be found; later cuts
    // take away title sets or the ends of VOB files.
    const std::vector<std::uintmax_t> lengths = {64 * 1024, size / 5, size / 2, size * 4 / 5,
                                                 size - 2048};
    for (const std::uintmax_t length : lengths) {
        SCOPED_TRACE("length " + std::to_string(length));
        const fs::path image = work / "cut.iso";
        fs::copy_file(kIso, image, fs::copy_options::overwrite_existing);
        fs::resize_file(image, length);
        const int count = PlugIn().EnumTitle(image.string());
        if (length < 256 * 2048) {
            EXPECT_EQ(count, 0);
        }
        DecodeEveryTitle(PlugIn(), image.string(), count);
    }
}

// ---------------------------------------------------------------- loading

TEST(DvdPlugInLoading, LibrariesThatCannotBeUsedLeaveItNotLoaded) {
    const fs::path stubs = CLIVORA_DVD_STUBS;
    struct Case {
        fs::path library;
        const char* why;
    } cases[] = {
        {fs::path(CLIVORA_PROGRAM_DIR) / "Data" / "missing.so", "missing.so"},
        {stubs / "libdvddec_stub_missing_entry.so", "DVDGetTitle"},
        {stubs / "libdvddec_stub_refuses_init.so", "initialise"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.string());
        DVDPlugIn plugIn;
        EXPECT_FALSE(plugIn.LoadFile(c.library));
        EXPECT_FALSE(plugIn.Loaded());
        EXPECT_NE(plugIn.LoadError().find(c.why), std::string::npos) << plugIn.LoadError();
        DvdTitle title;
        const auto expectNotLoaded = [](auto&& call) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "DVD plug-in library is not loaded.");
            }
        };
        expectNotLoaded([&] { plugIn.EnumTitle(kFolder); });
        expectNotLoaded([&] { plugIn.GetTitle(0, title); });
        expectNotLoaded([&] { plugIn.VolumeLabel(kIso); });
        media::FFDecoder decoder;
        EXPECT_FALSE(decoder.Open(Address(kFolder, 1, 1, 3, 0x80)));
    }
}

// A copy of the plug-in in a folder of its own, with `helper` as the text
// of its helper program (none when empty).
fs::path PlugInWithHelper(const std::string& helper) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(CLIVORA_TEST_WORK) / info->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(CLIVORA_PROGRAM_DIR) / kDvdPlugInFile, dir / "libdvddec.so");
    if (!helper.empty()) {
        std::ofstream(dir / "dvdtables") << helper;
        fs::permissions(dir / "dvdtables", fs::perms::owner_all);
    }
    return dir / "libdvddec.so";
}

TEST(DvdPlugInLoading, WithoutItsHelperTheLibraryRefusesToInitialise) {
    DVDPlugIn plugIn;
    EXPECT_FALSE(plugIn.LoadFile(PlugInWithHelper("")));
    EXPECT_NE(plugIn.LoadError().find("initialise"), std::string::npos) << plugIn.LoadError();
}

TEST(DvdPlugInLoading, AHelperThatCrashesOrAnswersBadlyGivesNoTitles) {
    struct Case {
        const char* helper;
        const char* label;  // a label is any text the helper gives
    } cases[] = {
        {"#!/bin/sh\nkill -SEGV $$\n", ""},
        {"#!/bin/sh\nprintf 'short'\n", "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        DVDPlugIn plugIn;
        ASSERT_TRUE(plugIn.LoadFile(PlugInWithHelper(c.helper))) << plugIn.LoadError();
        EXPECT_EQ(plugIn.EnumTitle(kFolder), 0);
        EXPECT_EQ(plugIn.VolumeLabel(kIso), c.label);
        media::FFDecoder decoder;
        EXPECT_FALSE(decoder.Open(Address(kFolder, 1, 1, 3, 0x80)));
    }
}

TEST(DvdPlugInLoading, UnloadingStopsNewAddressesWhileOpenOnesReadOn) {
    DVDPlugIn plugIn;
    ASSERT_TRUE(plugIn.Load(CLIVORA_PROGRAM_DIR)) << plugIn.LoadError();
    EXPECT_TRUE(plugIn.LoadError().empty());
    media::FFDecoder open;
    ASSERT_TRUE(open.Open(Address(kFolder, 2, 1, 2, 0x80))) << open.ErrorText();
    plugIn.Unload();
    EXPECT_FALSE(plugIn.Loaded());

    media::FFDecoder later;
    EXPECT_FALSE(later.Open(Address(kFolder, 2, 1, 2, 0x80)));
    int pictures = 0;
    while (open.DecodeNextPicture()) ++pictures;
    EXPECT_NEAR(pictures, 150, 2);  // 6 s at 25 pictures a second
}

// ---------------------------------------------------------------- addresses

TEST(OpenDvdAddress, ReadsBackWhatItWrites) {
    ItemOpenParams written;
    written.TitleNumber = 12;
    written.FromChapter = 2;
    written.ToChapter = 7;
    written.AudioID = 0x81;
    written.SubtitleID = 0x21;
    written.AudioChannels = 1;
    written.Deinterlace = true;
    for (const std::string source : {"/dev/sr0", "/media/My Disc|2", "C:\\dvd"}) {
        std::string read;
        ItemOpenParams params;
        ASSERT_TRUE(ParseOpenDvdAddress(OpenDvdAddress(source, written), read, params));
        EXPECT_EQ(read, source);
        EXPECT_EQ(params.TitleNumber, 12);
        EXPECT_EQ(params.FromChapter, 2);
        EXPECT_EQ(params.ToChapter, 7);
        EXPECT_EQ(params.AudioID, 0x81);
        EXPECT_EQ(params.SubtitleID, 0x21);
        EXPECT_EQ(params.AudioChannels, 1);
        EXPECT_TRUE(params.Deinterlace);
    }
}

TEST(OpenDvdAddress, RefusesOtherTexts) {
    const std::string values =
        "Title=1,FromChapter=1,ToChapter=2,AudioID=128,SubtitleID=0,AudioChannels=2,Deinterlace=0";
    const std::string addresses[] = {
        "/media/disc|" + values,                                             // no prefix
        "opendvd:/media/disc",                                               // no values
        "opendvd:/media/disc|Title=1,FromChapter=1",                         // values missing
        "opendvd:/media/disc|" + values + ",Angle=2",                        // unknown value
        "opendvd:/media/disc|" + values.substr(0, values.size() - 1) + "x",  // not a number
        "opendvd:/media/disc|" + values + ",",                               // empty value
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        std::string source;
        ItemOpenParams params;
        EXPECT_FALSE(ParseOpenDvdAddress(address, source, params));
    }
}

}  // namespace
}  // namespace clivora
