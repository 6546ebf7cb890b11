// A title's chapter range as one MPEG program stream: the cells' sectors
// back to back, read in windows of a few dozen sectors, with the audio and
// subpicture packets of the streams not chosen turned into padding.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Disc.h"
#include "dvddec.h"

namespace {

constexpr int kSector = DVD_VIDEO_LB_LEN;
constexpr int kWindowSectors = 64;
// At most this much of the chapter after the range is read for the sound
// of the range's last moments: a DVD carries its pictures up to a second
// ahead of the sound that plays with them.
constexpr std::int64_t kTailSectors = 1024;

struct AlignedFree {
    void operator()(unsigned char* p) const { std::free(p); }
};

// A run of consecutive sectors and where it starts in the stream.
struct Extent {
    std::uint32_t firstSector;
    std::int64_t sectors;
    std::int64_t streamSector;
};

bool IsPackStart(const unsigned char* pack) {
    // DVD packs are MPEG-2 packs.
    return pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA &&
           (pack[4] & 0xC0) == 0x40;
}

bool IsPacketStart(const unsigned char* packet, int streamId) {
    return packet[0] == 0 && packet[1] == 0 && packet[2] == 1 && packet[3] == streamId;
}

// The time (90 kHz) a VOBU's pictures start at, from the presentation
// control packet of its navigation pack; -1 when the sector holds none.
std::int64_t VobuStartPts(const unsigned char* pack) {
    if (!IsPackStart(pack)) return -1;
    const int system = 14 + (pack[13] & 7);
    if (!IsPacketStart(pack + system, 0xBB)) return -1;
    const int pci = system + 6 + (pack[system + 4] << 8 | pack[system + 5]);
    // Packet header, sub-stream 0, then 12 bytes before the start time.
    if (pci + 7 + 16 > kSector || !IsPacketStart(pack + pci, 0xBF) || pack[pci + 6] != 0) return -1;
    const unsigned char* time = pack + pci + 7 + 12;
    return std::int64_t{time[0]} << 24 | time[1] << 16 | time[2] << 8 | time[3];
}

// The presentation time of an MPEG-2 PES packet of `length` bytes; -1 when
// it has none.
std::int64_t PacketPts(const unsigned char* packet, int length) {
    if (length < 14 || (packet[6] & 0xC0) != 0x80 || !(packet[7] & 0x80)) return -1;
    const unsigned char* p = packet + 9;
    return std::int64_t{(p[0] >> 1) & 7} << 30 | p[1] << 22 | (p[2] >> 1) << 15 | p[3] << 7 |
           p[4] >> 1;
}

// Calls `take(packet, length)` for each packet of a pack, in order; stops at
// the end code or a damaged packet.
template <typename Take>
void ForEachPacket(unsigned char* pack, Take take) {
    if (!IsPackStart(pack)) return;
    int pos = 14 + (pack[13] & 7);
    while (pos + 9 <= kSector) {
        unsigned char* packet = pack + pos;
        if (packet[0] != 0 || packet[1] != 0 || packet[2] != 1) return;
        const int length = 6 + (packet[4] << 8 | packet[5]);
        if (packet[3] == 0xB9 || pos + length > kSector) return;
        take(packet, length);
        pos += length;
    }
}

// The disc's number of the audio (0x80-0xAF, 0xC0-0xDF) or subpicture
// (0x20-0x3F) stream a packet belongs to; -1 for any other packet.
int StreamKey(const unsigned char* packet, int length, bool& subpicture) {
    const int streamId = packet[3];
    subpicture = false;
    if (streamId == 0xBD && 9 + packet[8] < length) {
        // Private stream 1: the sub-stream number follows the PES header.
        const int sub = packet[9 + packet[8]];
        subpicture = sub >= 0x20 && sub <= 0x3F;
        return subpicture || (sub >= 0x80 && sub <= 0xAF) ? sub : -1;
    }
    return streamId >= 0xC0 && streamId <= 0xDF ? streamId : -1;
}

// Decides which packets of a pack stay: video, navigation and padding, the
// audio stream `audioId` and the subpicture stream `subtitleId`. Audio and
// subpicture packets of those streams that belong before the range's first
// picture (its first cell still carries the end of the chapter before) go
// too; of the audio, the packet that holds the sound of that picture stays
// (its samples before the picture are cut by whoever plays the stream). In
// the tail read after the range only the packets of those two streams that
// play before the range's end stay. Packets that go become padding packets
// of the same length.
struct PackFilter {
    int audioId = 0;
    int subtitleId = 0;
    std::int64_t startPts = -1;      // time of the range's first picture, 90 kHz
    std::int64_t audioFromPts = -1;  // time of the first audio packet that stays
    std::int64_t firstCellSectors = 0;
    std::int64_t tailSector = -1;  // stream sector where the tail starts; -1: none
    std::int64_t endPts = -1;      // time the range ends at, 90 kHz
    // Per stream: whether its last packet went, so that the rest of a frame
    // that lacks a time of its own goes with it.
    bool dropping[256] = {};

    // Starts over at stream sector `sector`: at the range's start the first
    // packets without a time belong to the chapter before.
    void Restart(std::int64_t sector) {
        for (bool& d : dropping) d = sector == 0;
    }

    void Apply(unsigned char* pack, std::int64_t streamSector) {
        // Later cells may come from other VOBs whose clocks start anew.
        const bool inFirstCell = startPts >= 0 && streamSector < firstCellSectors;
        const bool inTail = tailSector >= 0 && streamSector >= tailSector;
        ForEachPacket(pack, [&](unsigned char* packet, int length) {
            bool subpicture = false;
            const int key = StreamKey(packet, length, subpicture);
            bool drop = inTail && packet[3] != 0xBE;
            if (key >= 0) {
                drop = key != (subpicture ? subtitleId : audioId);
                if (!drop && (inFirstCell || inTail)) {
                    const std::int64_t pts = PacketPts(packet, length);
                    const std::int64_t from = subpicture ? startPts : audioFromPts;
                    const bool outside = inTail ? pts >= endPts : pts < from;
                    drop = pts >= 0 ? outside : dropping[key];
                    dropping[key] = drop;
                }
            }
            if (drop) {
                packet[3] = 0xBE;
                std::memset(packet + 6, 0xFF, static_cast<std::size_t>(length - 6));
            }
        });
    }
};

}  // namespace

struct DVDTitleStream {
    dvddec::Reader reader;
    dvddec::Ifo titleSet;
    dvddec::File vobs;
    std::vector<Extent> extents;
    std::int64_t sectors = 0;
    std::int64_t position = 0;
    double seconds = 0;
    std::uint32_t palette[16] = {};
    bool hasPalette = false;
    PackFilter filter;
    std::unique_ptr<unsigned char, AlignedFree> window;
    std::int64_t windowFirst = -1;  // stream sector of window[0]
    std::int64_t windowSectors = 0;
    DVDStopCheckFn stopped = nullptr;
    void* stopOpaque = nullptr;

    bool Stopped() const { return stopped && stopped(stopOpaque) != 0; }

    // Reads `count` sectors from disc sector `first` into `into`, a few at a
    // time so that a stop is seen between two of them (a damaged disc can
    // take long over each); the count read.
    std::int64_t ReadSectors(std::int64_t first, std::int64_t count, unsigned char* into) {
        constexpr std::int64_t kPiece = 16;
        std::int64_t done = 0;
        while (done < count) {
            if (Stopped()) break;
            const std::int64_t n = std::min(kPiece, count - done);
            const ssize_t read = DVDReadBlocks(vobs.get(), static_cast<int>(first + done),
                                               static_cast<std::size_t>(n), into + done * kSector);
            if (read <= 0) break;
            done += read;
            if (read < n) break;
        }
        return done;
    }

    // Appends a cell, at most `limit` sectors of it; returns the sectors it adds.
    std::int64_t Add(const dvddec::Cell& cell, std::int64_t fileSectors,
                     std::int64_t limit = INT64_MAX) {
        std::int64_t last = cell.lastSector;
        if (limit < last - cell.firstSector + 1) last = cell.firstSector + limit - 1;
        // A cell beyond the end of the VOB files is cut to what exists.
        if (fileSectors > 0) last = std::min<std::int64_t>(last, fileSectors - 1);
        if (last < cell.firstSector) return 0;
        const std::int64_t count = last - cell.firstSector + 1;
        if (!extents.empty()) {
            Extent& previous = extents.back();
            if (previous.firstSector + previous.sectors == cell.firstSector) {
                previous.sectors += count;
                sectors += count;
                return count;
            }
        }
        extents.push_back({cell.firstSector, count, sectors});
        sectors += count;
        return count;
    }

    // Finds the audio packet that holds the sound of the range's first
    // picture: the last one of the chosen stream to start at or before it.
    void FindAudioStart() {
        filter.audioFromPts = filter.startPts;
        if (filter.startPts < 0 || extents.empty()) return;
        const Extent& first = extents.front();
        const std::int64_t count =
            std::min<std::int64_t>({filter.firstCellSectors, first.sectors, kWindowSectors * 8});
        std::int64_t best = -1;
        for (std::int64_t done = 0; done < count; done += kWindowSectors) {
            const std::int64_t n = std::min<std::int64_t>(kWindowSectors, count - done);
            if (DVDReadBlocks(vobs.get(), static_cast<int>(first.firstSector + done),
                              static_cast<std::size_t>(n), window.get()) != n) {
                return;
            }
            for (std::int64_t i = 0; i < n; ++i) {
                ForEachPacket(window.get() + i * kSector, [&](unsigned char* packet, int length) {
                    bool subpicture = false;
                    if (StreamKey(packet, length, subpicture) != filter.audioId || subpicture)
                        return;
                    const std::int64_t pts = PacketPts(packet, length);
                    if (pts >= 0 && pts <= filter.startPts) best = std::max(best, pts);
                });
            }
        }
        if (best >= 0) filter.audioFromPts = best;
    }

    // Appends the start of the chapter after the range, when there is one,
    // for the sound that plays before the range ends.
    void AddTail(const ifo_handle_t* vts, int titleInSet, int nextChapter,
                 std::int64_t fileSectors) {
        if (nextChapter > dvddec::ChapterCount(vts, titleInSet)) return;
        const auto cells = dvddec::ChapterCells(vts, titleInSet, nextChapter);
        if (cells.empty()) return;
        // The chapter after starts where the range ends, on the same clock.
        if (DVDReadBlocks(vobs.get(), static_cast<int>(cells.front().firstSector), 1,
                          window.get()) != 1) {
            return;
        }
        filter.endPts = VobuStartPts(window.get());
        if (filter.endPts < 0) return;
        filter.tailSector = sectors;
        std::int64_t left = kTailSectors;
        for (const dvddec::Cell& cell : cells) {
            if (left <= 0) break;
            left -= Add(cell, fileSectors, left);
        }
    }

    // Reads the window holding stream sector `sector`; false on a read error.
    bool Load(std::int64_t sector) {
        const auto extent =
            std::upper_bound(extents.begin(), extents.end(), sector,
                             [](std::int64_t s, const Extent& e) { return s < e.streamSector; });
        if (extent == extents.begin()) return false;
        const Extent& e = *(extent - 1);
        const std::int64_t inExtent = sector - e.streamSector;
        const std::int64_t count = std::min<std::int64_t>(kWindowSectors, e.sectors - inExtent);
        const std::int64_t read = ReadSectors(e.firstSector + inExtent, count, window.get());
        if (read <= 0) return false;
        if (sector != windowFirst + windowSectors) filter.Restart(sector);
        windowFirst = sector;
        windowSectors = std::min<std::int64_t>(read, count);
        for (std::int64_t i = 0; i < windowSectors; ++i) {
            filter.Apply(window.get() + i * kSector, sector + i);
        }
        return true;
    }
};

namespace dvddec {

DVDTitleStream* OpenTitleStream(const char* source, int titleNumber, int fromChapter, int toChapter,
                                int audioId, int subtitleId) {
    auto stream = std::make_unique<DVDTitleStream>();
    stream->reader = dvddec::OpenSource(source);
    if (!stream->reader) return nullptr;
    dvddec::TitlePlace place;
    {
        const dvddec::Ifo vmg(ifoOpen(stream->reader.get(), 0));
        if (!dvddec::FindTitle(vmg.get(), titleNumber, place)) return nullptr;
    }
    stream->titleSet.reset(ifoOpen(stream->reader.get(), place.titleSet));
    if (!stream->titleSet) return nullptr;
    const ifo_handle_t* vts = stream->titleSet.get();
    const int chapters = dvddec::ChapterCount(vts, place.titleInSet);
    if (fromChapter < 1 || toChapter < fromChapter || toChapter > chapters) return nullptr;

    stream->vobs.reset(DVDOpenFile(stream->reader.get(), place.titleSet, DVD_READ_TITLE_VOBS));
    if (!stream->vobs) return nullptr;
    const std::int64_t fileSectors = DVDFileSize(stream->vobs.get());
    for (int chapter = fromChapter; chapter <= toChapter; ++chapter) {
        for (const dvddec::Cell& cell : dvddec::ChapterCells(vts, place.titleInSet, chapter)) {
            stream->seconds += cell.seconds;
            const std::int64_t added = stream->Add(cell, fileSectors);
            if (stream->filter.firstCellSectors == 0) stream->filter.firstCellSectors = added;
        }
    }
    if (stream->sectors == 0) return nullptr;
    if (const pgc_t* pgc = dvddec::ChapterPgc(vts, place.titleInSet, fromChapter)) {
        std::memcpy(stream->palette, pgc->palette, sizeof stream->palette);
        stream->hasPalette = true;
    }
    stream->window.reset(static_cast<unsigned char*>(
        std::aligned_alloc(kSector, static_cast<std::size_t>(kWindowSectors) * kSector)));
    if (!stream->window) return nullptr;
    // The range starts with the pictures of its first VOBU.
    if (DVDReadBlocks(stream->vobs.get(), static_cast<int>(stream->extents.front().firstSector), 1,
                      stream->window.get()) == 1) {
        stream->filter.startPts = VobuStartPts(stream->window.get());
    }
    stream->AddTail(vts, place.titleInSet, toChapter + 1, fileSectors);
    stream->filter.audioId = audioId;
    stream->filter.subtitleId = subtitleId;
    stream->FindAudioStart();
    return stream.release();
}

}  // namespace dvddec

extern "C" {

int DVDReadTitleStream(DVDTitleStream* stream, unsigned char* buffer, int size) {
    if (!stream || !buffer || size < 0) return -1;
    const std::int64_t end = stream->sectors * kSector;
    if (stream->position >= end || size == 0) return 0;
    const std::int64_t sector = stream->position / kSector;
    if (sector < stream->windowFirst || sector >= stream->windowFirst + stream->windowSectors) {
        if (!stream->Load(sector)) return -1;
    }
    const std::int64_t offset = stream->position - stream->windowFirst * kSector;
    const std::int64_t available = stream->windowSectors * kSector - offset;
    const int count = static_cast<int>(std::min<std::int64_t>(size, available));
    std::memcpy(buffer, stream->window.get() + offset, static_cast<std::size_t>(count));
    stream->position += count;
    return count;
}

int64_t DVDSeekTitleStream(DVDTitleStream* stream, int64_t offset) {
    if (!stream || offset < 0 || offset > stream->sectors * kSector) return -1;
    stream->position = offset;
    return offset;
}

int64_t DVDTitleStreamSize(const DVDTitleStream* stream) {
    return stream ? stream->sectors * kSector : -1;
}

double DVDTitleStreamDuration(const DVDTitleStream* stream) { return stream ? stream->seconds : 0; }

int DVDTitleStreamPalette(const DVDTitleStream* stream, uint32_t palette[16]) {
    if (!stream || !palette || !stream->hasPalette) return 0;
    std::memcpy(palette, stream->palette, sizeof stream->palette);
    return 1;
}

void DVDSetTitleStreamStop(DVDTitleStream* stream, DVDStopCheckFn stopped, void* opaque) {
    if (!stream) return;
    stream->stopped = stopped;
    stream->stopOpaque = opaque;
}

void DVDCloseTitleStream(DVDTitleStream* stream) {
    // The stream was made by DVDOpenTitleStream's unique_ptr and released to the caller.
    std::unique_ptr<DVDTitleStream> owned(stream);
}

}  // extern "C"
