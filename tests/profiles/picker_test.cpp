// The picker's rules without a display: the recent list in the settings file,
// the pages' contents and layout, and the icon sprites' animation and hit test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "MySprites.h"
#include "RecentProfiles.h"
#include "Settings.h"

using namespace clivora;
namespace fs = std::filesystem;

namespace {

// Gives a test a program directory of its own and removes it at the end. The name contains the
// running test's name, so tests do not share settings. It must be created inside a test body,
// because current_test_info() is null elsewhere.
struct TempProgramDir {
    fs::path dir;
    TempProgramDir() {
        dir =
            fs::temp_directory_path() /
            ("clivora-picker-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left behind if it ended before the destructor, since old
        // settings would change the recent list.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempProgramDir() { fs::remove_all(dir); }
    SettingsStore Store() const { return SettingsStore(ProgramLocation::SelfContained(dir)); }
    // Returns the raw settings text, so a test can check that something was not written. A file
    // that does not exist gives an empty string.
    std::string FileText() const {
        std::ifstream in(dir / "Se001.ini");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Loads the real format.dat, so the tests that use it depend on its content: profile indices such
// as 12 must exist and every category page must have a profile.
ProfileCatalogue Shipped() {
    return ProfileCatalogue::Load(fs::path(CLIVORA_PROGRAM_DIR) / "format.dat");
}

// A catalogue of `count` profiles, all in category 1, named P0, P1, ...
ProfileCatalogue OneCategory(int count) {
    std::string text = "<Product>\n";
    for (int i = 0; i < count; ++i) {
        text += "<Profile Number=\"" + std::to_string(i) +
                "\" Extension=\".mp4\" Tag=\"mp4\" Icon=\"MP4\" Category=\"1\">\n"
                "<Name>P" +
                std::to_string(i) +
                "</Name>\n<Lists>\n<Remark>r</Remark>\n"
                "<Resolution>320*240</Resolution>\n<FrameRate>25 fps</FrameRate>\n"
                "<VideoBitRate>768 kbps</VideoBitRate>\n<AudioBitRate>128 kbps</AudioBitRate>\n"
                "<SampleRate>44100 Hz</SampleRate>\n<Channels>2 Channels Stereo</Channels>\n"
                "</Lists>\n<Width>320</Width>\n<Defaults>\n<Height>240</Height>\n"
                "<VideoBitRate>768000</VideoBitRate>\n<FrameRate>25000</FrameRate>\n"
                "<SampleRate>44100</SampleRate>\n<AudioBitRate>128000</AudioBitRate>\n"
                "<Channels>2</Channels>\n<Reserved1>0</Reserved1>\n<Reserved2>0</Reserved2>\n"
                "<Reserved3>0</Reserved3>\n</Defaults>\n</Profile>\n";
    }
    // These profiles have no encoder lists and no norm, and Parse accepts them without either.
    return ProfileCatalogue::Parse(text + "</Product>\n");
}

// An icon whose every pixel tells its row: blue = row, green = column.
effects::FastBMP RowIcon(int width = 82, int height = 107) {
    effects::FastBMP bmp = effects::FastBMP::CreateBlank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bmp.Pixel(x, y)[0] = static_cast<std::uint8_t>(y);
            bmp.Pixel(x, y)[1] = static_cast<std::uint8_t>(x);
            bmp.Pixel(x, y)[2] = 200;
        }
    return bmp;
}

// Pads with -1, the mark of an unused slot, up to the full length, because ReadRecentProfiles
// returns every slot and the vectors are compared whole.
std::vector<int> Slots(std::initializer_list<int> head) {
    std::vector<int> slots(head);
    slots.resize(keys::kRecentCount, -1);
    return slots;
}

TEST(RecentProfilesTest, PicksFillTheRecentListMostRecentFirstWithGaps) {
    TempProgramDir program;
    const SettingsStore settings = program.Store();
    const ProfileCatalogue catalogue = Shipped();
    EXPECT_EQ(ReadRecentProfiles(settings), Slots({}));
    EXPECT_TRUE(PageProfiles(catalogue, 0, ReadRecentProfiles(settings)).empty());

    const int a = 7, b = 12;
    int current = 0;
    // The list goes from {7} to {12, 7} to {7, 12}: picking 7 again moves it to the front and does
    // not list it twice. Each pick differs from the current profile, so each returns true and
    // updates current through the reference.
    EXPECT_TRUE(RecordProfilePick(settings, current, a, "Lumia"));
    EXPECT_TRUE(RecordProfilePick(settings, current, b, "Nseries"));
    EXPECT_TRUE(RecordProfilePick(settings, current, a, "Recent"));
    EXPECT_EQ(current, a);
    EXPECT_EQ(settings.Read(keys::kDefaultProfile), a);
    EXPECT_EQ(ReadRecentProfiles(settings), Slots({a, b, -1}));
    EXPECT_EQ(PageProfiles(catalogue, 0, ReadRecentProfiles(settings)), (std::vector<int>{a, b}));
    EXPECT_EQ(settings.Read(keys::kLastClickRoot), "Recent");
    EXPECT_EQ(settings.Read(keys::kLastClickSubitem), a);
}

TEST(RecentProfilesTest, SeventeenPicksDropTheFirst) {
    TempProgramDir program;
    const SettingsStore settings = program.Store();
    // Starts at -1 so that picking profile 0 counts as a change too. With 0 here the first pick
    // would not enter the list.
    int current = -1;
    for (int p = 0; p < 17; ++p) RecordProfilePick(settings, current, p, "Lumia");
    // Holds 16 down to 1, which is 16 entries and the full length of the list. Profile 0, the
    // oldest, has been pushed out.
    std::vector<int> expected;
    for (int p = 16; p >= 1; --p) expected.push_back(p);
    EXPECT_EQ(ReadRecentProfiles(settings), expected);
}

TEST(RecentProfilesTest, PickingTheCurrentProfileWritesOnlyLastClick) {
    TempProgramDir program;
    const SettingsStore settings = program.Store();
    int current = 5;
    EXPECT_FALSE(RecordProfilePick(settings, current, 5, "Video"));
    EXPECT_EQ(current, 5);
    // The raw text is searched because the claim is about absence: nothing under "ProFiles" may be
    // written when the pick is already current.
    const std::string file = program.FileText();
    EXPECT_EQ(file.find("ProFiles"), std::string::npos) << file;
    EXPECT_EQ(settings.Read(keys::kLastClickRoot), "Video");
    EXPECT_EQ(settings.Read(keys::kLastClickSubitem), 5);
}

TEST(RecentProfilesTest, RecentPageSkipsGapsAndStaleIndicesAndCategoryPagesKeepFileOrder) {
    const ProfileCatalogue catalogue = Shipped();
    // Count() is one past the last index, the smallest index that is stale, as after a catalogue
    // has become shorter.
    const int beyond = catalogue.Count();
    EXPECT_EQ(PageProfiles(catalogue, 0, Slots({3, -1, beyond, 1})), (std::vector<int>{3, 1}));
    // Page 0 is the recent list, and from 1 on the page number equals the profile category. The
    // strictly rising indices prove both the file order and that no profile is shown twice.
    for (int page = 1; page < kPageCount; ++page) {
        const std::vector<int> shown = PageProfiles(catalogue, page, Slots({3}));
        ASSERT_FALSE(shown.empty()) << kPageCaptions[page];
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(catalogue.At(shown[i]).Category, page);
            if (i > 0) {
                EXPECT_LT(shown[i - 1], shown[i]);
            }
        }
    }
}

TEST(PickerLayoutTest, RowsOfEightAndAThirdRowCutByTheDrawingArea) {
    // Eight places span 16 to 681, so columns are 95 pixels apart and an icon of 82 leaves a gap
    // of 13. Rows are 120 apart, at 40, 160 and 280.
    EXPECT_EQ(IconPlaceAt(0).X, 16);
    EXPECT_EQ(IconPlaceAt(7).X, 681);
    EXPECT_EQ(IconPlaceAt(8).X, 16);
    EXPECT_EQ(IconPlaceAt(8).Y, 160);

    const ProfileCatalogue catalogue = OneCategory(20);
    // The engine gets a pointer to this surface and DrawAll draws into it, so the surface has to
    // outlive the drawing. Its height of 296 leaves 16 rows for the third line of icons, which
    // starts at 280.
    effects::FastBMP surface = effects::FastBMP::CreateBlank(852, 296);
    SpriteEngine engine(&surface);
    FillPage(engine, catalogue, PageProfiles(catalogue, 1, {}), [](int) { return RowIcon(); });
    ASSERT_EQ(engine.Count(), 20);
    EXPECT_EQ(engine.At(16).X, 16);
    EXPECT_EQ(engine.At(16).Y, 280);
    EXPECT_EQ(engine.At(19).Name, "P19");
    // Icons open over a number of ticks, the later ones after a delay, so the drawing is checked
    // only once the third row stands open.
    for (int t = 0; t < 80; ++t) engine.Tick();
    engine.DrawAll();
    // The third row shows only its top 16 rows, down to the surface's edge.
    EXPECT_EQ(surface.Pixel(16 + 40, 295)[0], 15);
    EXPECT_EQ(surface.Pixel(16 + 40, 280)[2], 200);
    EXPECT_EQ(surface.Pixel(16 + 40, 280)[0], 0);
    EXPECT_EQ(surface.Pixel(16 + 40, 279)[2], 0);  // the gap between the rows
}

TEST(SpriteTest, OpenAnimationTickByTickForTwoIcons) {
    effects::FastBMP surface = effects::FastBMP::CreateBlank(852, 296);
    SpriteEngine engine(&surface);
    engine.Add(std::make_unique<ProfileIconSprite>(RowIcon(), 16, 40, 0, "a"));
    engine.Add(std::make_unique<ProfileIconSprite>(RowIcon(), 111, 40, 1, "b"));
    // Puts both icons into the closed state and hands out the delays, so tick 0 in the table is
    // the state right after this call.
    engine.Reset();
    EXPECT_EQ(engine.At(1).Delay, -2);

    struct Step {
        int tick;
        SpriteRect first, second;
        bool firstOpening, secondOpening;
    };
    // Each icon starts as a line at its middle (X + 41) and opens by two
    // pixels a side per tick; the second starts two ticks later.
    const Step steps[] = {
        {0, {57, 40, 57, 147}, {152, 40, 152, 147}, true, true},
        {1, {55, 40, 59, 147}, {152, 40, 152, 147}, true, true},
        {2, {53, 40, 61, 147}, {152, 40, 152, 147}, true, true},
        {3, {51, 40, 63, 147}, {150, 40, 154, 147}, true, true},
        {20, {17, 40, 97, 147}, {116, 40, 188, 147}, true, true},
        {21, {16, 40, 98, 147}, {114, 40, 190, 147}, false, true},
        {22, {16, 40, 98, 147}, {112, 40, 192, 147}, false, true},
        {23, {16, 40, 98, 147}, {111, 40, 193, 147}, false, false},
    };
    int tick = 0;
    for (const Step& step : steps) {
        // Ticks add up across the rows, so the table has to stay in rising order of tick.
        while (tick < step.tick) {
            engine.Tick();
            ++tick;
        }
        SCOPED_TRACE("tick " + std::to_string(tick));
        EXPECT_EQ(engine.At(0).DrawRect, step.first);
        EXPECT_EQ(engine.At(1).DrawRect, step.second);
        EXPECT_EQ(engine.At(0).Opening, step.firstOpening);
        EXPECT_EQ(engine.At(1).Opening, step.secondOpening);
    }

    // Once open, a hovered icon swells by five pixels on every side and is
    // resampled smoothly to that size.
    EXPECT_EQ(engine.HitTest(50, 60, true), 0);
    engine.Tick();
    EXPECT_EQ(engine.At(0).DrawRect, (SpriteRect{11, 35, 103, 152}));
    engine.DrawAll();
    effects::FastBMP expected = effects::FastBMP::CreateBlank(92, 117);
    effects::ScaleSmooth(engine.At(0).Image, expected);
    // Compares the first, a middle and the last pixel, so a shifted or wrongly sized result shows
    // at one of the corners.
    for (const auto& [x, y] : {std::pair{0, 0}, {45, 60}, {91, 116}})
        EXPECT_EQ(surface.Pixel(11 + x, 35 + y)[0], expected.Pixel(x, y)[0]);

    // A new reset closes them again and restarts the delays.
    engine.Reset();
    EXPECT_EQ(engine.At(0).DrawRect, (SpriteRect{57, 40, 57, 147}));
    EXPECT_TRUE(engine.At(1).Opening);
}

TEST(SpriteTest, HitTestIsStrictOnAllFourSides) {
    ProfileIconSprite icon(RowIcon(), 16, 40, 3, "x");
    struct Point {
        int x, y;
        bool inside;
    };
    // The icon covers 16 to 98 across and 40 to 147 down, and a point on any of these four lines
    // is outside. The first column inside is therefore 17 and the last is 97.
    const Point points[] = {
        {16, 90, false}, {17, 90, true}, {98, 90, false},  {97, 90, true},
        {50, 40, false}, {50, 41, true}, {50, 147, false}, {50, 146, true},
    };
    for (const Point& p : points) {
        icon.HitTest(p.x, p.y);
        EXPECT_EQ(icon.Hover, p.inside) << p.x << "," << p.y;
    }

    // An icon without a picture takes its place but is never hit.
    effects::FastBMP surface = effects::FastBMP::CreateBlank(852, 296);
    SpriteEngine engine(&surface);
    engine.Add(std::make_unique<ProfileIconSprite>(effects::FastBMP(), 16, 40, 8, "missing"));
    engine.Add(std::make_unique<ProfileIconSprite>(RowIcon(), 111, 40, 9, "next"));
    EXPECT_EQ(engine.HitTest(16, 40, true), -1);
    // The result is the profile index given to the sprite, 9, and not its position 1 in the
    // engine. Where no icon is hit, as above the row at y = 20, it is -1.
    EXPECT_EQ(engine.HitTest(150, 60, true), 9);
    EXPECT_EQ(engine.HitTest(150, 20, true), -1);
    engine.Tick();
    engine.DrawAll();  // draws nothing for the empty picture
}

}  // namespace
