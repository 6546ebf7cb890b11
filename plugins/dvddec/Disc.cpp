#include "Disc.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstring>

namespace dvddec {
namespace {

// libdvdread reports through this; a source that is no DVD is an answer
// here, not a message for the user.
void DiscardMessage(void*, dvd_logger_level_t, const char*, va_list) {}
const dvd_logger_cb kQuietLogger = {DiscardMessage};

int Bcd(std::uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

// A cell or program chain time: BCD hours, minutes, seconds and frames, the
// two high bits of the frame byte giving the rate (01: 25, 11: 29.97).
double Seconds(const dvd_time_t& time) {
    double seconds = Bcd(time.hour) * 3600.0 + Bcd(time.minute) * 60.0 + Bcd(time.second);
    const int rate = (time.frame_u >> 6) & 3;
    const int frames = Bcd(time.frame_u & 0x3F);
    if (rate == 1) seconds += frames / 25.0;
    if (rate == 3) seconds += frames * 1001.0 / 30000.0;
    return seconds;
}

const ttu_t* TitleUnit(const ifo_handle_t* vts, int titleInSet) {
    if (!vts || !vts->vts_ptt_srpt || !vts->vts_ptt_srpt->title) return nullptr;
    if (titleInSet < 1 || titleInSet > vts->vts_ptt_srpt->nr_of_srpts) return nullptr;
    const ttu_t* unit = &vts->vts_ptt_srpt->title[titleInSet - 1];
    return unit->ptt ? unit : nullptr;
}

const pgc_t* Pgc(const ifo_handle_t* vts, int pgcn) {
    const pgcit_t* table = vts->vts_pgcit;
    if (!table || !table->pgci_srp || pgcn < 1 || pgcn > table->nr_of_pgci_srp) return nullptr;
    const pgc_t* pgc = table->pgci_srp[pgcn - 1].pgc;
    if (!pgc || !pgc->program_map || !pgc->cell_playback) return nullptr;
    return pgc;
}

// "en" from the two letters of a language code; "???" when there is none.
void Language(bool present, std::uint16_t code, char (&out)[64]) {
    const char first = static_cast<char>(code >> 8), second = static_cast<char>(code & 0xFF);
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (present && letter(first) && letter(second)) {
        out[0] = first;
        out[1] = second;
        out[2] = '\0';
    } else {
        std::strcpy(out, "???");
    }
}

// The packet id of an audio stream: its number on the disc with the base of
// its coding; 0 for codings that have none.
int AudioStreamId(int format, int number) {
    switch (format) {
        case 0:
            return 0x80 + number;  // AC-3
        case 2:
        case 3:
            return 0xC0 + number;  // MPEG-1 / MPEG-2 audio
        case 4:
            return 0xA0 + number;  // LPCM
        case 6:
            return 0x88 + number;  // DTS
        default:
            return 0;
    }
}

}  // namespace

Reader OpenSource(const char* source) {
    // libdvdread writes to the console about paths that do not exist.
    struct stat info {};
    if (!source || !*source || stat(source, &info) != 0) return nullptr;
    return Reader(DVDOpen2(nullptr, &kQuietLogger, source));
}

int TitleCount(const ifo_handle_t* vmg) {
    if (!vmg || !vmg->tt_srpt || !vmg->tt_srpt->title) return 0;
    return vmg->tt_srpt->nr_of_srpts;
}

bool FindTitle(const ifo_handle_t* vmg, int titleNumber, TitlePlace& place) {
    if (titleNumber < 1 || titleNumber > TitleCount(vmg)) return false;
    const title_info_t& info = vmg->tt_srpt->title[titleNumber - 1];
    place.titleSet = info.title_set_nr;
    place.titleInSet = info.vts_ttn;
    return place.titleSet >= 1 && place.titleSet <= 99 && place.titleInSet >= 1;
}

int ChapterCount(const ifo_handle_t* vts, int titleInSet) {
    const ttu_t* unit = TitleUnit(vts, titleInSet);
    return unit ? unit->nr_of_ptts : 0;
}

const pgc_t* ChapterPgc(const ifo_handle_t* vts, int titleInSet, int chapter) {
    const ttu_t* unit = TitleUnit(vts, titleInSet);
    if (!unit || chapter < 1 || chapter > unit->nr_of_ptts) return nullptr;
    return Pgc(vts, unit->ptt[chapter - 1].pgcn);
}

std::vector<Cell> ChapterCells(const ifo_handle_t* vts, int titleInSet, int chapter) {
    std::vector<Cell> cells;
    const pgc_t* pgc = ChapterPgc(vts, titleInSet, chapter);
    if (!pgc) return cells;
    // A chapter is a program: its cells run up to the next program's first one.
    const int program = TitleUnit(vts, titleInSet)->ptt[chapter - 1].pgn;
    if (program < 1 || program > pgc->nr_of_programs) return cells;
    const int first = pgc->program_map[program - 1];
    const int last =
        program < pgc->nr_of_programs ? pgc->program_map[program] - 1 : pgc->nr_of_cells;
    if (first < 1 || last > pgc->nr_of_cells) return cells;
    for (int number = first; number <= last; ++number) {
        const cell_playback_t& cell = pgc->cell_playback[number - 1];
        // Of an angle block only the first cell (angle 1) is played.
        if (cell.block_type == BLOCK_TYPE_ANGLE_BLOCK && cell.block_mode != BLOCK_MODE_FIRST_CELL) {
            continue;
        }
        if (cell.first_sector > cell.last_sector) continue;
        cells.push_back({cell.first_sector, cell.last_sector, Seconds(cell.playback_time)});
    }
    return cells;
}

void FillTitle(const ifo_handle_t* vts, int titleInSet, DvdTitle& title) {
    const vtsi_mat_t* mat = vts->vtsi_mat;
    if (!mat) return;
    const int chapters = ChapterCount(vts, titleInSet);
    title.ChapterCount = chapters;
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        for (const Cell& cell : ChapterCells(vts, titleInSet, chapter))
            title.Duration += cell.seconds;
    }

    const video_attr_t& video = mat->vts_video_attr;
    // The source resolution is bits 4-3 of the attributes' second byte
    // (0: 720, 1: 704, 2: 352 wide, 3: 352 wide at half height), which
    // libdvdread's fields split into `bit_rate` and the high bit of
    // `picture_size`.
    const int resolution = (video.bit_rate << 1 | video.picture_size >> 1) & 3;
    static constexpr int kWidths[4] = {720, 704, 352, 352};
    title.Width = kWidths[resolution];
    title.Height = video.video_format == 0 ? 480 : 576;
    if (resolution == 3) title.Height /= 2;
    title.Aspect = video.display_aspect_ratio == 0 ? 0 : video.display_aspect_ratio == 3 ? 1 : 2;

    // The program chain says which streams the title has and under which
    // numbers; without one every described stream counts, numbered in order.
    const pgc_t* pgc = ChapterPgc(vts, titleInSet, 1);
    const int audioStreams = mat->nr_of_vts_audio_streams < 8 ? mat->nr_of_vts_audio_streams : 8;
    for (int i = 0; i < audioStreams; ++i) {
        int number = i;
        if (pgc) {
            const std::uint16_t control = pgc->audio_control[i];
            if (!(control & 0x8000)) continue;
            number = (control >> 8) & 7;
        }
        const audio_attr_t& attr = mat->vts_audio_attr[i];
        const int id = AudioStreamId(attr.audio_format, number);
        if (id == 0) continue;
        DvdAudioTrack& audio = title.Audio[title.AudioCount++];
        audio.Id = id;
        audio.Channels = attr.channels + 1;
        Language(attr.lang_type == 1, attr.lang_code, audio.Language);
    }
    const int subpictures = mat->nr_of_vts_subp_streams < 32 ? mat->nr_of_vts_subp_streams : 32;
    for (int i = 0; i < subpictures; ++i) {
        int number = i;
        if (pgc) {
            const std::uint32_t control = pgc->subp_control[i];
            if (!(control & 0x80000000u)) continue;
            // The stream shown for the title's own shape: 4:3 or wide.
            number = title.Aspect == 1 ? (control >> 16) & 0x1F : (control >> 24) & 0x1F;
        }
        const subp_attr_t& attr = mat->vts_subp_attr[i];
        DvdSubtitleTrack& subtitle = title.Subtitle[title.SubtitleCount++];
        subtitle.Id = 0x20 + number;
        Language(attr.type == 1, attr.lang_code, subtitle.Language);
    }
}

}  // namespace dvddec
