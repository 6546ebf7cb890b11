// The DVD title record as the DVD plug-in library fills it: 3960 bytes with
// fixed offsets, shared by the plug-in (C) and the program (C++).
#ifndef CLIVORA_DVD_TITLE_H
#define CLIVORA_DVD_TITLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TDVDAudio {
    int32_t Reserved0;
    int32_t Id; /* 0x80+ AC-3, 0xA0+ LPCM, 0xC0+ MPEG audio */
    int32_t Reserved8;
    int32_t Channels;
    int32_t Reserved16;
    char Language[64]; /* two-letter code, "???" when unknown */
} TDVDAudio;

typedef struct TDVDSubtitle {
    int32_t Reserved0;
    int32_t Id; /* 0x20+ */
    int32_t Reserved8;
    char Language[64];
} TDVDSubtitle;

typedef struct TDVDTitle {
    double Duration; /* seconds */
    int32_t Reserved8;
    int32_t Reserved12;
    int32_t Width;
    int32_t Height;
    int32_t Reserved24;
    int32_t Aspect; /* 0 = 4:3, 1 = 16:9, other = unknown */
    int32_t AudioCount;
    TDVDAudio Audio[8];
    int32_t SubtitleCount;
    TDVDSubtitle Subtitle[32];
    int32_t ChapterCount;
    uint8_t Reserved3148[812];
} TDVDTitle;

#ifdef __cplusplus
}
static_assert(sizeof(TDVDAudio) == 84);
static_assert(sizeof(TDVDSubtitle) == 76);
static_assert(sizeof(TDVDTitle) == 3960);
static_assert(offsetof(TDVDTitle, Width) == 16 && offsetof(TDVDTitle, Height) == 20);
static_assert(offsetof(TDVDTitle, Aspect) == 28 && offsetof(TDVDTitle, AudioCount) == 32);
static_assert(offsetof(TDVDTitle, Audio) == 36 && offsetof(TDVDTitle, SubtitleCount) == 708);
static_assert(offsetof(TDVDTitle, Subtitle) == 712 && offsetof(TDVDTitle, ChapterCount) == 3144);
static_assert(offsetof(TDVDAudio, Id) == 4 && offsetof(TDVDAudio, Channels) == 12 &&
              offsetof(TDVDAudio, Language) == 20);
static_assert(offsetof(TDVDSubtitle, Id) == 4 && offsetof(TDVDSubtitle, Language) == 12);
#endif

#endif
