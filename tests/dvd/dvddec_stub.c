/* A plug-in library the binding must refuse: built once without
 * DVDGetTitle, once with a DVDInitialize that answers 0. */
#include <stdint.h>

/* Keeps the entry points visible to a loader's symbol lookup even when the library is built with
   hidden visibility by default. */
#define EXPORT __attribute__((visibility("default")))

/* Nonzero means success. The ordinary build accepts a positive version; the refusing build answers
   0 whatever the version is. */
EXPORT int DVDInitialize(int version) {
#ifdef STUB_refuses_init
    (void)version;
    return 0;
#else
    return version > 0;
#endif
}
EXPORT int DVDEnumTitle(const char* source) { return source != 0; }
#ifndef STUB_missing_entry
/* Answers for index 0 with a non-null title and leaves the title's contents untouched. */
EXPORT int DVDGetTitle(int index, void* title) { return index == 0 && title; }
#endif
EXPORT int DVDGetLibVersion(void) { return 1; }
EXPORT int DVDGetVolumeLabel(const char* source, char* label, int size) {
    (void)source;
    /* Writes just the terminator, and nothing at all when the buffer has no room for it. */
    if (size > 0) label[0] = 0;
    return 0;
}
EXPORT void* DVDOpenTitleStream(const char* source, int title, int from, int to, int audio,
                                int subtitle) {
    (void)source, (void)title, (void)from, (void)to, (void)audio, (void)subtitle;
    return 0;
}
EXPORT int DVDReadTitleStream(void* stream, unsigned char* buffer, int size) {
    (void)stream, (void)buffer, (void)size;
    return -1;
}
EXPORT int64_t DVDSeekTitleStream(void* stream, int64_t offset) {
    (void)stream, (void)offset;
    return -1;
}
EXPORT int64_t DVDTitleStreamSize(const void* stream) { return stream ? 0 : -1; }
EXPORT double DVDTitleStreamDuration(const void* stream) { return stream ? 1 : 0; }
EXPORT int DVDTitleStreamPalette(const void* stream, uint32_t* palette) {
    return stream && palette;
}
EXPORT void DVDCloseTitleStream(void* stream) { (void)stream; }
