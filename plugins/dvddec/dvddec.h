/* The DVD plug-in library (Data/libdvddec.so): title enumeration for the
 * source list and a byte stream of a title's cells for the media engine.
 * Every entry point uses the C calling convention, 32-bit integers (64-bit
 * for byte positions) and 8-bit zero-terminated texts. */
#ifndef CLIVORA_DVDDEC_H
#define CLIVORA_DVDDEC_H

#include <stdint.h>

#include "DVDTitle.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interface the program expects; DVDInitialize refuses any other. */
#define DVDDEC_INTERFACE_VERSION 1

#define DVDDEC_EXPORT __attribute__((visibility("default")))

/* Non-zero when the library speaks `interfaceVersion` and can read discs. */
DVDDEC_EXPORT int DVDInitialize(int interfaceVersion);
/* Reads the titles of a DVD source (device, mount point, VIDEO_TS folder or
 * the folder above it, ISO image) and keeps their records for DVDGetTitle.
 * Returns the number of titles in the disc's title order; 0: no DVD. */
DVDDEC_EXPORT int DVDEnumTitle(const char* source);
/* Copies the record of title `index` (0 .. count-1) of the last enumerated
 * source. Non-zero: filled; zero: no such title or its facts are unreadable. */
DVDDEC_EXPORT int DVDGetTitle(int index, DvdTitle* title);
/* libdvdread's version as major * 10000 + minor * 100 + micro. */
DVDDEC_EXPORT int DVDGetLibVersion(void);

/* The volume label of a disc or ISO image (UDF, else ISO-9660) into `label`
 * (`size` bytes with the terminating zero). Returns non-zero when there is
 * one; a folder has none and gets an empty text. */
DVDDEC_EXPORT int DVDGetVolumeLabel(const char* source, char* label, int size);

/* One title's cells from `fromChapter` to `toChapter` (from 1) as one MPEG
 * program stream. Audio packets other than `audioId` and subpicture packets
 * other than `subtitleId` (0: none) are turned into padding of the same
 * size, so byte positions stay those of the disc. NULL when the title or
 * the chapter range does not exist. */
typedef struct DVDTitleStream DVDTitleStream;
DVDDEC_EXPORT DVDTitleStream* DVDOpenTitleStream(const char* source, int titleNumber,
                                                 int fromChapter, int toChapter, int audioId,
                                                 int subtitleId);
/* Reads up to `size` bytes at the current position: the count read, 0 at
 * the end, -1 when the disc cannot be read there. */
DVDDEC_EXPORT int DVDReadTitleStream(DVDTitleStream* stream, unsigned char* buffer, int size);
/* Moves to byte `offset` from the start; returns it, or -1 outside the stream. */
DVDDEC_EXPORT int64_t DVDSeekTitleStream(DVDTitleStream* stream, int64_t offset);
DVDDEC_EXPORT int64_t DVDTitleStreamSize(const DVDTitleStream* stream);
/* Playing time of the chapter range in seconds. */
DVDDEC_EXPORT double DVDTitleStreamDuration(const DVDTitleStream* stream);
/* The subpicture colours of the range's first program chain, each
 * 0x00YYCrCb as the disc stores them. Non-zero when filled. */
DVDDEC_EXPORT int DVDTitleStreamPalette(const DVDTitleStream* stream, uint32_t palette[16]);
DVDDEC_EXPORT void DVDCloseTitleStream(DVDTitleStream* stream);
/* Gives the stream a stop check: reads ask `stopped(opaque)` before each
 * piece of the disc they read and, once it returns non-zero, read nothing
 * more and return -1. A NULL `stopped` removes the check. Optional: a
 * program may do without it. */
typedef int (*DVDStopCheckFn)(void* opaque);
DVDDEC_EXPORT void DVDSetTitleStreamStop(DVDTitleStream* stream, DVDStopCheckFn stopped,
                                         void* opaque);

/* The entry points as the program looks them up. */
typedef int (*DVDInitializeFn)(int);
typedef int (*DVDEnumTitleFn)(const char*);
typedef int (*DVDGetTitleFn)(int, DvdTitle*);
typedef int (*DVDGetLibVersionFn)(void);
typedef int (*DVDGetVolumeLabelFn)(const char*, char*, int);
typedef DVDTitleStream* (*DVDOpenTitleStreamFn)(const char*, int, int, int, int, int);
typedef int (*DVDReadTitleStreamFn)(DVDTitleStream*, unsigned char*, int);
typedef int64_t (*DVDSeekTitleStreamFn)(DVDTitleStream*, int64_t);
typedef int64_t (*DVDTitleStreamSizeFn)(const DVDTitleStream*);
typedef double (*DVDTitleStreamDurationFn)(const DVDTitleStream*);
typedef int (*DVDTitleStreamPaletteFn)(const DVDTitleStream*, uint32_t*);
typedef void (*DVDCloseTitleStreamFn)(DVDTitleStream*);
typedef void (*DVDSetTitleStreamStopFn)(DVDTitleStream*, DVDStopCheckFn, void*);

#ifdef __cplusplus
}
#endif

#endif
