// The DVD title record as the DVD plug-in library fills it: 3960 bytes with
// fixed offsets, shared by the plug-in (C) and the program (C++).
#ifndef CLIVORA_DVD_TITLE_H
#define CLIVORA_DVD_TITLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DvdAudioTrack {
    int32_t Reserved0;
    int32_t Id; /* 0x80+ AC-3, 0xA0+ LPCM, 0xC0+ MPEG audio */
    int32_t Reserved8;
    int32_t Channels;
    int32_t Reserved16;
    char Language[64]; /* two-letter code, "???" when unknown */
} DvdAudioTrack;

typedef struct DvdSubtitleTrack {
    int32_t Reserved0;
    int32_t Id; /* 0x20+ */
    int32_t Reserved8;
    char Language[64];
} DvdSubtitleTrack;

typedef struct DvdTitle {
    double Duration; /* seconds */
    int32_t Reserved8;
    int32_t Reserved12;
    int32_t Width;
    int32_t Height;
    int32_t Reserved24;
    int32_t Aspect; /* 0 = 4:3, 1 = 16:9, other = unknown */
    int32_t AudioCount;
    DvdAudioTrack Audio[8];
    int32_t SubtitleCount;
    DvdSubtitleTrack Subtitle[32];
    int32_t ChapterCount;
    uint8_t Reserved3148[812];
} DvdTitle;

#ifdef __cplusplus
}
static_assert(sizeof(DvdAudioTrack) == 84);
static_assert(sizeof(DvdSubtitleTrack) == 76);
static_assert(sizeof(DvdTitle) == 3960);
static_assert(offsetof(DvdTitle, Width) == 16 && offsetof(DvdTitle, Height) == 20);
static_assert(offsetof(DvdTitle, Aspect) == 28 && offsetof(DvdTitle, AudioCount) == 32);
static_assert(offsetof(DvdTitle, Audio) == 36 && offsetof(DvdTitle, SubtitleCount) == 708);
static_assert(offsetof(DvdTitle, Subtitle) == 712 && offsetof(DvdTitle, ChapterCount) == 3144);
static_assert(offsetof(DvdAudioTrack, Id) == 4 && offsetof(DvdAudioTrack, Channels) == 12 &&
              offsetof(DvdAudioTrack, Language) == 20);
static_assert(offsetof(DvdSubtitleTrack, Id) == 4 && offsetof(DvdSubtitleTrack, Language) == 12);
#endif

#endif
