// Reading a DVD's information files: which title lives where, its chapters,
// cells, picture, sound and subpicture facts. Every count and index taken
// from the disc is checked before use, since damaged discs are common.
#pragma once

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DVDTitle.h"
#include "dvddec.h"

namespace dvddec {

struct ReaderCloser {
    void operator()(dvd_reader_t* reader) const { DVDClose(reader); }
};
struct IfoCloser {
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
struct FileCloser {
    void operator()(dvd_file_t* file) const { DVDCloseFile(file); }
};
using Reader = std::unique_ptr<dvd_reader_t, ReaderCloser>;
using Ifo = std::unique_ptr<ifo_handle_t, IfoCloser>;
using File = std::unique_ptr<dvd_file_t, FileCloser>;

// Opens a device, mount point, folder or image without libdvdread's console
// messages; nullptr when the source does not exist or cannot be read.
Reader OpenSource(const char* source);

// A title of the disc's title table: its title set and its number there.
struct TitlePlace {
    int titleSet = 0;
    int titleInSet = 0;
};
// Place of title `titleNumber` (from 1); false when the table has no such title.
bool FindTitle(const ifo_handle_t* vmg, int titleNumber, TitlePlace& place);
int TitleCount(const ifo_handle_t* vmg);

// One cell to play: its sectors in the title set's title VOBs and its time.
struct Cell {
    std::uint32_t firstSector = 0;
    std::uint32_t lastSector = 0;
    double seconds = 0;
};

int ChapterCount(const ifo_handle_t* vts, int titleInSet);
// The program chain a chapter (from 1) belongs to; nullptr when the
// information file does not describe it.
const pgc_t* ChapterPgc(const ifo_handle_t* vts, int titleInSet, int chapter);
// The cells of a chapter in playing order, the first angle only.
std::vector<Cell> ChapterCells(const ifo_handle_t* vts, int titleInSet, int chapter);

// Fills the record of a title from its title set's information file.
void FillTitle(const ifo_handle_t* vts, int titleInSet, DvdTitle& title);

// Opens a title's chapter range as a stream, reading the disc's tables in
// this process; DVDOpenTitleStream has them checked first. nullptr when the
// title, its chapters or its VOB files cannot be found.
DVDTitleStream* OpenTitleStream(const char* source, int titleNumber, int fromChapter, int toChapter,
                                int audioId, int subtitleId);

}  // namespace dvddec
