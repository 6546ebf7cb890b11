#!/usr/bin/env python3
"""Generate assets/format.dat, Clivora's catalogue of output profiles.

    tools/make-format-dat.py [OUTPUT]      (default: assets/format.dat)

The profiles live in the PROFILES table below.  Each row names its page,
extension, icon and display name and picks a screen kit (picture sizes,
frame rates, video bit rates), an audio kit (audio bit rates, sample rates,
channels) and a codec kit (encoder lists), overriding single defaults where
a target needs it.  The script checks the rows against what the program and
FFmpeg 5.1 accept before it writes anything, so a bad edit fails here rather
than in a conversion.

format.dat is read line by line, by position, so the writer below emits
exactly one item per line and the optional lines only in their fixed order.
"""

import os
import re
import sys
from collections import namedtuple

SMART = "Smart Fit"

# Picker pages, in page order.
# A new page goes after the last one: the settings keep the recent and the
# default profile as catalogue positions, which a page in between would move.
LUMIA, NSERIES, XSERIES, ESERIES, ASHA, SERIES5, OTHER, VIDEO, AUDIO, HD, WEB, MODERN = range(1, 13)
PAGE_NAMES = {LUMIA: "Lumia", NSERIES: "Nseries", XSERIES: "Xseries", ESERIES: "Eseries",
              ASHA: "Asha", SERIES5: "5series", OTHER: "Other", VIDEO: "Video",
              AUDIO: "Audio", HD: "HD", WEB: "Web", MODERN: "Modern"}

VIDEO_ENCODERS = {"libx264", "libx265", "mpeg4", "libxvid", "h263", "h263p", "flv",
                  "mpeg1video", "mpeg2video", "wmv1", "wmv2", "msmpeg4", "msmpeg4v2",
                  "rv10", "rv20", "libtheora", "libvpx", "libvpx-vp9", "libsvtav1", "mjpeg"}
AUDIO_ENCODERS = {"aac", "ac3", "libmp3lame", "mp2", "libtwolame", "libvorbis", "libopus",
                  "wmav2", "pcm_s16le", "flac", "alac"}

# ---------------------------------------------------------------------------
# Kits.  Every value is written the way the output panel shows it: sizes as
# "W*H", frame rates in fps, bit rates in kbps, sample rates in Hz, channels
# as a count.  The first argument of each kit is its default; SMART as a
# default means "take it from the source".
# ---------------------------------------------------------------------------

Screen = namedtuple("Screen", "size sizes fps fpss vbr vbrs")
Sound = namedtuple("Sound", "abr abrs sr srs ch chs")
Codecs = namedtuple("Codecs", "aenc aencs venc vencs")

# Frame-rate menus.  MPEG-1/2 only know the broadcast rates.
FPS_PHONE = ["29.97", "25", "24", "20", "15", "12"]
FPS_3GP = ["25", "20", "15", "12", "10"]
FPS_PC = ["29.97", "25", "24", "23.976", "20", "15"]
FPS_MPEG = ["29.97", "25", "24", "23.976"]
FPS_HD = ["60", "59.94", "50", "30", "29.97", "25", "24", "23.976"]

# Video bit-rate menus in kbps, by picture class.
VBR_QCIF = ["256", "192", "128", "96", "64"]
VBR_QVGA = ["768", "512", "384", "256", "192"]
VBR_NHD = ["1500", "1200", "1000", "768", "512", "384"]
VBR_WVGA = ["2000", "1500", "1200", "1000", "768", "512"]
VBR_SD = ["3000", "2500", "2000", "1500", "1200", "1000", "768", "512"]
VBR_720 = ["5000", "4000", "3000", "2500", "2000", "1500"]
VBR_1080 = ["12000", "10000", "8000", "6000", "5000", "4000"]
VBR_2160 = ["40000", "30000", "20000", "16000", "12000", "8000"]

# Picture-size menus.
SZ_QCIF = ["176*144"]
SZ_CIF = ["352*288", "176*144"]
SZ_QVGA = ["320*240", "240*320", "176*144"]
SZ_QVGA_P = ["240*320", "320*240", "176*144"]
SZ_NHD = ["640*360", "360*640", "320*240"]
SZ_NHD_P = ["360*640", "640*360", "240*320"]
SZ_WVGA = ["800*480", "480*800", "640*360"]
SZ_FWVGA = ["854*480", "800*480", "640*360"]
SZ_LUMIA = ["800*480", "640*360", "480*272"]
SZ_LUMIA_HD = ["1280*720", "800*480", "640*360"]
SZ_LUMIA_FHD = ["1920*1080", "1280*720", "800*480"]
SZ_PC = ["1920*1080", "1280*720", "854*480", "720*576", "720*480", "640*480",
         "640*360", "480*272", "320*240", "176*144"]
SZ_HD720 = ["1280*720", "1024*576", "854*480"]
SZ_HD1080 = ["1920*1080", "1440*1080", "1280*720"]
SZ_WEB = ["1280*720", "854*480", "640*480", "640*360", "480*360", "320*240"]
SZ_MPEG = ["720*576", "720*480", "704*576", "704*480", "352*288", "352*240"]
SZ_RV = ["640*480", "480*272", "352*288", "320*240", "176*144"]
SZ_NONE = ["0*0"]
SZ_PHONE_FHD = ["1920*1080", "1080*1920", "1280*720", "720*1280"]
SZ_UHD = ["3840*2160", "2560*1440", "1920*1080"]


def screen(size, sizes, fps, fpss, vbr, vbrs):
    return Screen(size, sizes, fps, fpss, vbr, vbrs)


# Phone screens: small pictures, modest rates.
QCIF = screen("176*144", SZ_QCIF, "15", FPS_3GP, "128", VBR_QCIF)
CIF = screen("352*288", SZ_CIF, "15", FPS_3GP, "256", ["384", "256", "192", "128", "96"])
QVGA = screen("320*240", SZ_QVGA, "15", FPS_PHONE, "384", VBR_QVGA)
QVGA_P = screen("240*320", SZ_QVGA_P, "15", FPS_PHONE, "384", VBR_QVGA)
NHD = screen("640*360", SZ_NHD, "25", FPS_PHONE, "768", VBR_NHD)
NHD_P = screen("360*640", SZ_NHD_P, "25", FPS_PHONE, "768", VBR_NHD)
WVGA = screen("800*480", SZ_WVGA, "29.97", FPS_PHONE, "1200", VBR_WVGA)
FWVGA = screen("854*480", SZ_FWVGA, "29.97", FPS_PHONE, "1200", VBR_WVGA)
LUMIA_WVGA = screen("800*480", SZ_LUMIA, "29.97", FPS_PHONE, "1200", VBR_WVGA)
LUMIA_720 = screen("1280*720", SZ_LUMIA_HD, "29.97", FPS_PHONE, "2500", VBR_720)
LUMIA_1080 = screen("1920*1080", SZ_LUMIA_FHD, "29.97", FPS_PHONE, "6000", VBR_1080)
# Computer playback: any size, the source's by default on some profiles.
PC = screen("640*480", SZ_PC, "29.97", FPS_PC, "1200", VBR_SD)
PC_SRC = screen(SMART, SZ_PC, SMART, FPS_PC, SMART, VBR_SD)
MPEG = screen("720*576", SZ_MPEG, "25", FPS_MPEG, "3000", VBR_SD)
RV = screen("320*240", SZ_RV, "25", FPS_PC, "512", VBR_QVGA)
HD720 = screen("1280*720", SZ_HD720, "29.97", FPS_HD, "3000", VBR_720)
HD1080 = screen("1920*1080", SZ_HD1080, "29.97", FPS_HD, "8000", VBR_1080)
WEB_SD = screen("640*360", SZ_WEB, "29.97", FPS_PC, "768", VBR_NHD)
WEB_HD = screen("1280*720", SZ_WEB, "29.97", FPS_PC, "2500", VBR_720)
NO_VIDEO = screen("0*0", SZ_NONE, SMART, [], SMART, [])
# Today's phones, tablets and web pages: HD pictures at the usual rates.
PHONE_FHD = screen("1920*1080", SZ_PHONE_FHD, "30", FPS_HD, "8000", VBR_1080)
FHD = screen("1920*1080", SZ_HD1080 + ["854*480"], "30", FPS_HD, "5000", VBR_1080)
UHD = screen("3840*2160", SZ_UHD, "30", FPS_HD, "16000", VBR_2160)
SOURCE = screen(SMART, SZ_PC, SMART, FPS_HD, SMART, VBR_1080 + ["3000", "2000"])

# Audio menus.  The converter passes bit rates from 64 to 192 kbps through and
# falls back to 128 kbps outside that range, so the menus stay inside it.
ABR_PC = ["192", "160", "128", "112", "96", "80", "64"]
ABR_PHONE = ["128", "112", "96", "80", "64"]
ABR_LAYER2 = ["192", "160", "128", "112", "96", "64"]
SR_PC = ["48000", "44100", "32000", "22050"]
SR_PHONE = ["44100", "32000", "22050", "16000"]
SR_AC3 = ["48000", "44100", "32000"]
SR_VORBIS = ["48000", "44100"]
SR_FLV = ["44100", "22050", "11025"]
SR_HIFI = ["96000", "48000", "44100", "32000", "22050"]
CH_STEREO = ["2", "1"]
CH_SURROUND = ["6", "2", "1"]

STEREO = Sound("128", ABR_PC, "44100", SR_PC, "2", CH_STEREO)
PHONE_AUDIO = Sound("96", ABR_PHONE, "44100", SR_PHONE, "2", CH_STEREO)
# 3GP audio is always written at 12.2 kbps, 8000 Hz, mono.
THREEGP_AUDIO = Sound("12.2", ["12.2"], "8000", ["8000"], "1", ["1"])
VORBIS_AUDIO = Sound("128", ABR_PC, "44100", SR_VORBIS, "2", CH_STEREO)
LAYER2_AUDIO = Sound("192", ABR_LAYER2, "48000", SR_AC3, "2", CH_STEREO)
FLV_AUDIO = Sound("96", ABR_PHONE, "44100", SR_FLV, "2", CH_STEREO)
SURROUND = Sound("192", ABR_PC, "48000", SR_AC3, "2", CH_SURROUND)
HD_AUDIO = Sound("192", ABR_PC, "48000", ["48000", "44100"], "2", CH_SURROUND)
OPUS_AUDIO = Sound("128", ABR_PC, "48000", ["48000"], "2", CH_STEREO)

# Codec kits: default audio encoder, audio list, default video encoder, video
# list.  None leaves a line out; "" / [] write the empty-tag form.
MP4_H264 = Codecs("aac", ["aac"], "libx264", ["libx264", "mpeg4"])
MP4_MPEG4 = Codecs("aac", ["aac"], "mpeg4", ["mpeg4", "libx264"])
TGP_H263 = Codecs("aac", ["aac"], "h263", ["h263", "mpeg4"])
TGP_MPEG4 = Codecs("aac", ["aac"], "mpeg4", ["mpeg4"])
WMV = Codecs("wmav2", ["wmav2"], "wmv2", ["wmv2"])
AVI_MPEG4 = Codecs("libmp3lame", ["libmp3lame"], "mpeg4", ["mpeg4", "libxvid", "msmpeg4"])
MKV_H264 = Codecs("aac", ["aac", "ac3"], "libx264", ["libx264"])
MOV_H264 = Codecs("aac", ["aac", "pcm_s16le"], "libx264", ["libx264", "mpeg4", "mjpeg"])
FLV_H263 = Codecs("libmp3lame", ["libmp3lame"], "flv", ["flv"])
FLV_H264 = Codecs("aac", ["aac", "libmp3lame"], "libx264", ["libx264"])
WEBM_VP8 = Codecs("libvorbis", ["libvorbis"], "libvpx", ["libvpx"])
OGV = Codecs("libvorbis", ["libvorbis"], "libtheora", ["libtheora"])
MP4_HEVC = Codecs("aac", ["aac"], "libx265", ["libx265", "libx264"])
MP4_AV1 = Codecs("aac", ["aac"], "libsvtav1", ["libsvtav1", "libx265", "libx264"])
WEBM_AV1 = Codecs("libopus", ["libopus", "libvorbis"], "libsvtav1", ["libsvtav1", "libvpx-vp9"])
WEBM_VP9 = Codecs("libopus", ["libopus", "libvorbis"], "libvpx-vp9", ["libvpx-vp9", "libsvtav1"])
TS_H264 = Codecs("ac3", ["ac3", "aac"], "libx264", ["libx264", "mpeg2video"])
TS_MPEG2 = Codecs("ac3", ["ac3", "aac"], "mpeg2video", ["mpeg2video", "libx264"])
MPG = Codecs("mp2", ["mp2", "libtwolame", "ac3"], "mpeg2video", ["mpeg2video", "mpeg1video"])

# ---------------------------------------------------------------------------
# Container facts: the Tag attribute and the container hint (<Formate>).
# ---------------------------------------------------------------------------

CONTAINERS = {
    ".mp4": ("mp4", 1), ".3gp": ("3gp", 2), ".avi": ("avi", 3), ".wmv": ("asf", 4),
    ".mkv": ("matroska", 5), ".mov": ("mov", 6), ".flv": ("flv", 7), ".mpg": ("mpeg", 8),
    ".webm": ("webm", 9), ".ogv": ("ogg", 10), ".ts": ("mpegts", 11), ".rm10": ("rm", 12),
    ".psp": ("mp4", 13), ".ipod": ("mp4", 14), ".vcd": ("vcd", 15), ".svcd": ("svcd", 16),
    ".dvd": ("dvd", 17), ".mp3": ("mp3", 20), ".aac": ("adts", 21), ".m4a": ("m4a", 22),
    ".ogg": ("ogg", 23), ".wma": ("asf", 24), ".wav": ("wav", 25), ".flac": ("flac", 26),
    ".ac3": ("ac3", 27), ".mp2": ("mp2", 28), ".opus": ("opus", 29),
}

KEEP = object()  # "not overridden" marker for the row helper

# What a <Features> line may ask (the program's Catalogue.h): the MP4/MOV index
# at the front, 8-bit 4:2:0 pictures, the source's bit depth and chroma kept,
# a Smart Fit frame rate that keeps the source's.
FEATURES = {"faststart", "yuv420p", "sourcedepth", "sourcerate"}
FAST_START_CONTAINERS = {".mp4", ".mov"}


def P(page, ext, icon, name, remark, video, audio, codecs, *, norm=0, formate=KEEP,
      features=None, **over):
    """One profile row.  Keyword overrides replace single kit fields, for
    example size="360*640" or aencs=None."""
    row = dict(page=page, ext=ext, icon=icon, name=name, remark=remark, norm=norm,
               features=features)
    row.update(video._asdict())
    row.update(audio._asdict())
    row.update(codecs._asdict())
    row["formate"] = CONTAINERS[ext][1] if formate is KEEP else formate
    for key, value in over.items():
        if key not in row:
            raise SystemExit(f"{name}: unknown field {key!r}")
        row[key] = value
    return row


def audio_only(ext, icon, name, remark, sound, aenc, aencs, **over):
    codecs = Codecs(aenc, aencs, "", None)
    return P(AUDIO, ext, icon, name, remark, NO_VIDEO, sound, codecs, norm=None, **over)


# ---------------------------------------------------------------------------
# The catalogue.  Rows are written in this order and numbered from 1; the
# program sorts them by page, so a page's rows need not sit together here.
# ---------------------------------------------------------------------------

PROFILES = [
    # Lumia: WVGA and HD screens, H.264 in MP4 or WMV.
    P(LUMIA, ".mp4", "LUMIA", "Lumia 800x480 H.264 (*.mp4)",
      "Widescreen H.264 video for Lumia phones", LUMIA_WVGA, STEREO, MP4_H264),
    P(LUMIA, ".mp4", "LUMIA", "Lumia 480x800 Portrait H.264 (*.mp4)",
      "Portrait H.264 video filling a Lumia screen held upright",
      LUMIA_WVGA._replace(size="480*800", sizes=["480*800", "800*480", "272*480"]), STEREO, MP4_H264),
    P(LUMIA, ".mp4", "LUMIA", "Lumia 800x480 MPEG-4 (*.mp4)",
      "MPEG-4 video for Lumia phones, quick to encode", LUMIA_WVGA, STEREO, MP4_MPEG4),
    P(LUMIA, ".wmv", "LUMIA", "Lumia 800x480 WMV (*.wmv)",
      "WMV video for Lumia phones", LUMIA_WVGA, STEREO, WMV),
    P(LUMIA, ".mp4", "LUMIA", "Lumia 1280x720 H.264 (*.mp4)",
      "HD H.264 video for Lumia phones with 720p screens", LUMIA_720, STEREO, MP4_H264),
    P(LUMIA, ".wmv", "LUMIA", "Lumia 1280x720 WMV (*.wmv)",
      "HD WMV video for Lumia phones with 720p screens", LUMIA_720, STEREO, WMV),
    P(LUMIA, ".mp4", "LUMIA", "Lumia 854x480 H.264 (*.mp4)",
      "Full widescreen H.264 video for Lumia phones",
      LUMIA_WVGA._replace(size="854*480", sizes=["854*480"] + SZ_LUMIA), STEREO, MP4_H264),

    # Nseries: nHD and WVGA touch screens, older QVGA models, 3GP for the oldest.
    P(NSERIES, ".mp4", "PHONE", "Nseries 640x360 H.264 (*.mp4)",
      "H.264 video for Nseries phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_H264),
    P(NSERIES, ".mp4", "PHONE", "Nseries 640x360 MPEG-4 (*.mp4)",
      "MPEG-4 video for Nseries phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_MPEG4),
    P(NSERIES, ".mp4", "PHONE", "Nseries 800x480 MPEG-4 (*.mp4)",
      "MPEG-4 video for Nseries phones with 800x480 screens", WVGA, STEREO, MP4_MPEG4),
    P(NSERIES, ".mp4", "PHONE", "Nseries 800x480 H.264 (*.mp4)",
      "H.264 video for Nseries phones with 800x480 screens", WVGA, STEREO, MP4_H264),
    P(NSERIES, ".mp4", "PHONE", "Nseries 1280x720 H.264 (*.mp4)",
      "HD H.264 video for Nseries phones with HD playback", LUMIA_720, STEREO, MP4_H264),
    P(NSERIES, ".mp4", "PHONE", "Nseries 320x240 MPEG-4 (*.mp4)",
      "MPEG-4 video for Nseries phones with QVGA screens", QVGA, PHONE_AUDIO, MP4_MPEG4),
    P(NSERIES, ".3gp", "PHONE", "Nseries 320x240 MPEG-4 (*.3gp)",
      "3GP video for Nseries phones with QVGA screens", QVGA, THREEGP_AUDIO, TGP_MPEG4),
    P(NSERIES, ".3gp", "3GP", "Nseries 176x144 H.263 (*.3gp)",
      "Small 3GP video for early Nseries phones", QCIF, THREEGP_AUDIO, TGP_H263),

    # Xseries: music phones with nHD and QVGA screens.
    P(XSERIES, ".mp4", "PHONE", "Xseries 640x360 H.264 (*.mp4)",
      "H.264 video for Xseries phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_H264),
    P(XSERIES, ".mp4", "PHONE", "Xseries 640x360 MPEG-4 (*.mp4)",
      "MPEG-4 video for Xseries phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_MPEG4),
    P(XSERIES, ".3gp", "PHONE", "Xseries 640x360 MPEG-4 (*.3gp)",
      "3GP video for Xseries phones with 640x360 screens", NHD, THREEGP_AUDIO, TGP_MPEG4,
      formate=None),
    P(XSERIES, ".mp4", "PHONE", "Xseries 320x240 MPEG-4 (*.mp4)",
      "MPEG-4 video for Xseries phones with QVGA screens", QVGA, PHONE_AUDIO, MP4_MPEG4),
    P(XSERIES, ".mp4", "PHONE", "Xseries 240x320 H.264 (*.mp4)",
      "Portrait H.264 video for Xseries phones with QVGA screens", QVGA_P, PHONE_AUDIO, MP4_H264),
    P(XSERIES, ".3gp", "PHONE", "Xseries 320x240 MPEG-4 (*.3gp)",
      "3GP video for Xseries phones with QVGA screens", QVGA, THREEGP_AUDIO, TGP_MPEG4),
    P(XSERIES, ".3gp", "3GP", "Xseries 176x144 H.263 (*.3gp)",
      "Small 3GP video for any Xseries phone", QCIF, THREEGP_AUDIO, TGP_H263),

    # Eseries: business phones, mostly QVGA landscape screens.
    P(ESERIES, ".mp4", "PHONE", "Eseries 320x240 MPEG-4 (*.mp4)",
      "MPEG-4 video for Eseries phones with QVGA screens", QVGA, PHONE_AUDIO, MP4_MPEG4),
    P(ESERIES, ".mp4", "PHONE", "Eseries 320x240 H.264 (*.mp4)",
      "H.264 video for Eseries phones with QVGA screens", QVGA, PHONE_AUDIO, MP4_H264),
    P(ESERIES, ".mp4", "PHONE", "Eseries 640x360 H.264 (*.mp4)",
      "H.264 video for Eseries phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_H264),
    P(ESERIES, ".mp4", "PHONE", "Eseries 640x360 MPEG-4 (*.mp4)",
      "MPEG-4 video for Eseries phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_MPEG4),
    P(ESERIES, ".3gp", "PHONE", "Eseries 320x240 MPEG-4 (*.3gp)",
      "3GP video for Eseries phones with QVGA screens", QVGA, THREEGP_AUDIO, TGP_MPEG4),
    P(ESERIES, ".3gp", "3GP", "Eseries 176x144 H.263 (*.3gp)",
      "Small 3GP video for any Eseries phone", QCIF, THREEGP_AUDIO, TGP_H263),
    P(ESERIES, ".3gp", "3GP", "Eseries 352x288 H.263 (*.3gp)",
      "CIF 3GP video for Eseries phones", CIF, THREEGP_AUDIO, TGP_H263),

    # Asha: feature phones with QVGA screens in either orientation.
    P(ASHA, ".3gp", "PHONE", "Asha 320x240 MPEG-4 (*.3gp)",
      "3GP video for Asha phones with landscape screens", QVGA, THREEGP_AUDIO, TGP_MPEG4),
    P(ASHA, ".3gp", "PHONE", "Asha 240x320 MPEG-4 (*.3gp)",
      "3GP video for Asha phones with portrait screens", QVGA_P, THREEGP_AUDIO, TGP_MPEG4),
    P(ASHA, ".mp4", "PHONE", "Asha 320x240 MPEG-4 (*.mp4)",
      "MPEG-4 video for Asha phones with landscape screens", QVGA, PHONE_AUDIO, MP4_MPEG4),
    P(ASHA, ".mp4", "PHONE", "Asha 240x320 MPEG-4 (*.mp4)",
      "MPEG-4 video for Asha phones with portrait screens", QVGA_P, PHONE_AUDIO, MP4_MPEG4,
      norm=None, formate=None),
    P(ASHA, ".mp4", "PHONE", "Asha 320x240 H.264 (*.mp4)",
      "H.264 video for Asha phones that play it", QVGA, PHONE_AUDIO, MP4_H264),
    P(ASHA, ".3gp", "3GP", "Asha 176x144 H.263 (*.3gp)",
      "Small 3GP video for any Asha phone", QCIF, THREEGP_AUDIO, TGP_H263,
      norm=None, formate=None),
    P(ASHA, ".3gp", "3GP", "Asha 176x144 MPEG-4 (*.3gp)",
      "Small MPEG-4 3GP video for Asha phones", QCIF, THREEGP_AUDIO, TGP_MPEG4),
    P(ASHA, ".3gp", "3GP", "Asha 352x288 H.263 (*.3gp)",
      "CIF 3GP video for Asha phones", CIF, THREEGP_AUDIO, TGP_H263),

    # 5series: music phones with nHD touch screens or QVGA.
    P(SERIES5, ".mp4", "PHONE", "5series 640x360 MPEG-4 (*.mp4)",
      "MPEG-4 video for 5series phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_MPEG4),
    P(SERIES5, ".mp4", "PHONE", "5series 640x360 H.264 (*.mp4)",
      "H.264 video for 5series phones with 640x360 screens", NHD, PHONE_AUDIO, MP4_H264),
    P(SERIES5, ".mp4", "PHONE", "5series 360x640 Portrait MPEG-4 (*.mp4)",
      "Portrait MPEG-4 video for 5series phones with 640x360 screens", NHD_P, PHONE_AUDIO,
      MP4_MPEG4),
    P(SERIES5, ".3gp", "PHONE", "5series 640x360 MPEG-4 (*.3gp)",
      "3GP video for 5series phones with 640x360 screens", NHD, THREEGP_AUDIO, TGP_MPEG4),
    P(SERIES5, ".mp4", "PHONE", "5series 320x240 MPEG-4 (*.mp4)",
      "MPEG-4 video for 5series phones with QVGA screens", QVGA, PHONE_AUDIO, MP4_MPEG4),
    P(SERIES5, ".3gp", "PHONE", "5series 320x240 MPEG-4 (*.3gp)",
      "3GP video for 5series phones with QVGA screens", QVGA, THREEGP_AUDIO, TGP_MPEG4),
    P(SERIES5, ".3gp", "3GP", "5series 176x144 H.263 (*.3gp)",
      "Small 3GP video for any 5series phone", QCIF, THREEGP_AUDIO, TGP_H263),

    # Other phones: generic targets by screen size.
    P(OTHER, ".3gp", "3GP", "Other Phone 176x144 H.263 (*.3gp)",
      "Small 3GP video that nearly every phone plays", QCIF, THREEGP_AUDIO, TGP_H263),
    P(OTHER, ".3gp", "3GP", "Other Phone 352x288 H.263 (*.3gp)",
      "CIF 3GP video for phones with larger screens", CIF, THREEGP_AUDIO, TGP_H263),
    P(OTHER, ".3gp", "PHONE", "Other Phone 320x240 MPEG-4 (*.3gp)",
      "3GP video for phones with QVGA screens", QVGA, THREEGP_AUDIO, TGP_MPEG4),
    P(OTHER, ".mp4", "PHONE", "Other Phone 240x320 MPEG-4 (*.mp4)",
      "MPEG-4 video for phones with portrait QVGA screens", QVGA_P, PHONE_AUDIO, MP4_MPEG4),
    P(OTHER, ".mp4", "PHONE", "Other Phone 640x360 H.264 (*.mp4)",
      "H.264 video for phones with 640x360 screens", NHD, PHONE_AUDIO,
      MP4_H264._replace(aencs=[], aenc=None)),
    P(OTHER, ".mp4", "PHONE", "Other Phone 480x800 MPEG-4 (*.mp4)",
      "Portrait MPEG-4 video for phones with WVGA screens",
      WVGA._replace(size="480*800"), STEREO, MP4_MPEG4),
    P(OTHER, ".mp4", "PHONE", "Other Phone 800x480 H.264 (*.mp4)",
      "H.264 video for phones with WVGA screens", WVGA, STEREO, MP4_H264),
    P(OTHER, ".mp4", "PHONE", "Other Phone 854x480 H.264 (*.mp4)",
      "H.264 video for phones with FWVGA screens", FWVGA, STEREO,
      MP4_H264._replace(venc="", vencs=["libx264"])),

    # Video: general files for computers and players, and the disc formats.
    P(VIDEO, ".mp4", "MP4", "MP4 H.264 Video (*.mp4)",
      "H.264 video with AAC audio, plays almost everywhere", PC_SRC, STEREO, MP4_H264),
    P(VIDEO, ".avi", "AVI", "AVI MPEG-4 Video (*.avi)",
      "MPEG-4 or Xvid video with MP3 audio in AVI", PC, STEREO, AVI_MPEG4),
    P(VIDEO, ".mkv", "MKV", "MKV H.264 Video (*.mkv)",
      "H.264 video in Matroska, keeps subtitles", PC_SRC, SURROUND, MKV_H264),
    P(VIDEO, ".mov", "MOV", "MOV H.264 Video (*.mov)",
      "H.264 or MPEG-4 video with AAC audio in MOV", PC_SRC, STEREO, MOV_H264),
    P(VIDEO, ".wmv", "WMV", "WMV Video (*.wmv)",
      "WMV video with WMA audio", PC, STEREO, WMV),
    P(VIDEO, ".mpg", "MPG", "MPEG-2 Video (*.mpg)",
      "MPEG-1 or MPEG-2 program stream with MP2 audio", MPEG, LAYER2_AUDIO, MPG),
    P(VIDEO, ".3gp", "3GP", "3GP Video (*.3gp)",
      "3GP video for phones and small players", QVGA._replace(sizes=SZ_QVGA + ["352*288"]),
      THREEGP_AUDIO, TGP_MPEG4),
    P(VIDEO, ".flv", "FLV", "FLV Video (*.flv)",
      "FLV video with MP3 audio", WEB_SD._replace(size="320*240", vbr="512",
                                                  vbrs=VBR_QVGA), FLV_AUDIO, FLV_H263),
    P(VIDEO, ".rm10", "RM", "RM Video (*.rm)",
      "RM video with AC-3 audio", RV, SURROUND._replace(chs=CH_STEREO),
      Codecs("ac3", ["ac3"], "rv10", ["rv10"]), norm=None),
    P(VIDEO, ".psp", "PSP", "Handheld Console Video (*.mp4)",
      "MPEG-4 video at 320x240 for handheld game consoles",
      Screen("320*240", ["320*240"], "14.985", ["14.985"], "512", ["768", "512", "384"]),
      Sound("96", ABR_PHONE, "24000", ["24000"], "2", CH_STEREO),
      Codecs(None, None, None, None)),
    P(VIDEO, ".ipod", "IPOD", "Pocket Player Video (*.mp4)",
      "MPEG-4 video at 320x240 for pocket media players",
      Screen("320*240", ["320*240"], "29.97", ["29.97", "25", "14.985"], "768", VBR_QVGA),
      Sound("128", ABR_PHONE, "44100", ["48000", "44100", "32000"], "2", CH_STEREO),
      Codecs("", [], "", []), norm=None),
    P(VIDEO, ".vcd", "VCD", "VCD PAL Video (*.mpg)",
      "Video CD, PAL: MPEG-1 at 352x288, 25 fps",
      Screen("352*288", ["352*288"], "25", ["25"], "1150", ["1150"]),
      Sound("224", ["224"], "44100", ["44100"], "2", ["2"]), Codecs(None, None, None, None),
      norm=1),
    P(VIDEO, ".vcd", "VCD", "VCD NTSC Video (*.mpg)",
      "Video CD, NTSC: MPEG-1 at 352x240, 29.97 fps",
      Screen("352*240", ["352*240"], "29.97", ["29.97"], "1150", ["1150"]),
      Sound("224", ["224"], "44100", ["44100"], "2", ["2"]), Codecs(None, None, None, None),
      norm=2),
    P(VIDEO, ".svcd", "VCD", "SVCD PAL Video (*.mpg)",
      "Super Video CD: MPEG-2 at 480x576 with MP2 audio",
      Screen("480*576", ["480*576", "480*480"], "25", ["25", "29.97"], "2040",
             ["2500", "2040", "1500"]),
      Sound("224", ["224", "192", "128"], "44100", ["44100"], "2", ["2", "1"]),
      Codecs("mp2", ["mp2"], None, []), norm=1),
    P(VIDEO, ".dvd", "DVD", "DVD PAL Video (*.mpg)",
      "DVD-Video, PAL: MPEG-2 at 720x576, 25 fps",
      Screen("720*576", ["720*576"], "25", ["25"], "6000", ["8000", "6000", "5000", "4000"]),
      Sound("192", ["224", "192", "128"], "48000", ["48000"], "2", CH_STEREO),
      Codecs("ac3", ["ac3", "mp2"], "mpeg2video", ["mpeg2video"]), norm=1),
    P(VIDEO, ".dvd", "DVD", "DVD NTSC Video (*.mpg)",
      "DVD-Video, NTSC: MPEG-2 at 720x480, 29.97 fps",
      Screen("720*480", ["720*480"], "29.97", ["29.97"], "6000", ["8000", "6000", "5000", "4000"]),
      Sound("192", ["224", "192", "128"], "48000", ["48000"], "2", CH_STEREO),
      Codecs("ac3", ["ac3", "mp2"], "mpeg2video", ["mpeg2video"]), norm=2),

    # Audio: sound only, no picture.
    audio_only(".mp3", "MP3", "MP3 Audio (*.mp3)", "MP3 audio for any player",
               STEREO, "libmp3lame", ["libmp3lame"]),
    audio_only(".aac", "AAC", "AAC Audio (*.aac)", "AAC audio in an ADTS stream",
               STEREO, "aac", ["aac"]),
    audio_only(".m4a", "AAC", "M4A AAC Audio (*.m4a)", "AAC audio in an MPEG-4 file",
               STEREO, "aac", ["aac", "alac"], vencs=[]),
    audio_only(".ogg", "OGG", "OGG Vorbis Audio (*.ogg)", "Vorbis audio in Ogg",
               VORBIS_AUDIO, "libvorbis", ["libvorbis"]),
    audio_only(".opus", "OGG", "Opus Audio (*.opus)", "Opus audio, small files at low rates",
               Sound("96", ABR_PC, "48000", ["48000"], "2", CH_STEREO), "libopus", ["libopus"],
               formate=None),
    audio_only(".wma", "WMA", "WMA Audio (*.wma)", "WMA audio",
               STEREO, "wmav2", ["wmav2"]),
    audio_only(".wav", "WAV", "WAV Audio (*.wav)", "Uncompressed 16-bit PCM audio",
               Sound(SMART, [], "44100", SR_HIFI, "2", CH_SURROUND), None, [],
               venc=None),
    audio_only(".flac", "FLAC", "FLAC Lossless Audio (*.flac)", "Lossless compressed audio",
               Sound(SMART, [], SMART, SR_HIFI, SMART, CH_SURROUND), "flac", ["flac"]),
    audio_only(".ac3", "AC3", "AC3 Audio (*.ac3)", "AC-3 audio for home cinema receivers",
               SURROUND._replace(ch=SMART), "ac3", ["ac3"]),
    audio_only(".mp2", "MP2", "MP2 Audio (*.mp2)", "MPEG-1 Layer II audio",
               LAYER2_AUDIO, "mp2", ["mp2", "libtwolame"]),

    # Web: video for web pages and sharing sites.
    P(WEB, ".flv", "FLV", "FLV Web Video 320x240 (*.flv)",
      "Classic FLV web video with MP3 audio",
      WEB_SD._replace(size="320*240", vbr="384", vbrs=VBR_QVGA), FLV_AUDIO, FLV_H263),
    P(WEB, ".flv", "FLV", "FLV H.264 Web Video (*.flv)",
      "H.264 web video in FLV", WEB_SD, FLV_AUDIO, FLV_H264),
    P(WEB, ".webm", "WEBM", "WebM VP8 (*.webm)",
      "VP8 video with Vorbis audio for HTML5 pages", WEB_SD, VORBIS_AUDIO, WEBM_VP8),
    P(WEB, ".webm", "WEBM", "WebM VP8 720p (*.webm)",
      "HD VP8 video with Vorbis audio for HTML5 pages", WEB_HD, VORBIS_AUDIO, WEBM_VP8),
    P(WEB, ".mp4", "MP4", "MP4 H.264 Web Video (*.mp4)",
      "H.264 web video for uploading to sharing sites", WEB_SD, STEREO, MP4_H264),
    P(WEB, ".mp4", "MP4", "MP4 H.264 Web Video 720p (*.mp4)",
      "HD H.264 web video for uploading to sharing sites", WEB_HD, STEREO, MP4_H264),
    P(WEB, ".ogv", "OGG", "OGV Theora Web Video (*.ogv)",
      "Theora video with Vorbis audio for HTML5 pages", WEB_SD, VORBIS_AUDIO, OGV),
    P(WEB, ".mp4", "MP4", "MP4 Web Video 480p (*.mp4)",
      "Widescreen 854x480 H.264 web video",
      WEB_SD._replace(size="854*480", vbr="1200"), STEREO, MP4_H264),

    # HD: 720p and 1080p for computers and TVs.
    P(HD, ".mp4", "HD", "HD 720p H.264 (*.mp4)",
      "720p H.264 video with AAC audio", HD720, STEREO, MP4_H264),
    P(HD, ".mp4", "HD", "HD 1080p H.264 (*.mp4)",
      "1080p H.264 video with AAC audio", HD1080, STEREO, MP4_H264),
    P(HD, ".mp4", "HD", "HD 1080p H.265 (*.mp4)",
      "1080p H.265 video, half the size of H.264", HD1080._replace(vbr="5000"), STEREO,
      Codecs("aac", ["aac"], "libx265", ["libx265", "libx264"])),
    P(HD, ".mkv", "HD", "HD 720p H.264 (*.mkv)",
      "720p H.264 video in Matroska", HD720, HD_AUDIO, MKV_H264),
    P(HD, ".mkv", "HD", "HD 1080p H.264 (*.mkv)",
      "1080p H.264 video in Matroska", HD1080, HD_AUDIO, MKV_H264),
    P(HD, ".mov", "HD", "HD 1080p H.264 (*.mov)",
      "1080p H.264 video in MOV for editing", HD1080, STEREO, MOV_H264),
    P(HD, ".ts", "HD", "HD 1080p H.264 (*.ts)",
      "1080p H.264 transport stream for TVs and set-top boxes", HD1080, HD_AUDIO, TS_H264),
    P(HD, ".ts", "HD", "HD 1080p MPEG-2 (*.ts)",
      "1080 MPEG-2 transport stream, broadcast style",
      HD1080._replace(fps="25", fpss=FPS_MPEG, vbr="12000"), HD_AUDIO, TS_MPEG2),
    P(HD, ".avi", "HD", "HD 720p MPEG-4 (*.avi)",
      "720p MPEG-4 or Xvid video in AVI", HD720, STEREO, AVI_MPEG4),
    P(HD, ".wmv", "HD", "HD 720p WMV (*.wmv)",
      "720p WMV video", HD720, STEREO, WMV, aencs=None, aenc=None),

    # Lumia again: rows need not sit with their page (see above).
    P(LUMIA, ".mp4", "LUMIA", "Lumia 1920x1080 H.264 (*.mp4)",
      "Full HD H.264 video for Lumia phones with 1080p screens", LUMIA_1080, STEREO, MP4_H264),

    # Modern: today's phones, tablets and web pages.  8-bit 4:2:0 pictures
    # every such device decodes, MP4 index at the front for streaming.
    P(MODERN, ".mp4", "HD", "H.264 High 1080p Phone (*.mp4)",
      "H.264 High profile at 1080p for current phones and tablets", PHONE_FHD, STEREO,
      MP4_H264._replace(vencs=["libx264"]), features=["faststart", "yuv420p"]),
    P(MODERN, ".mp4", "HD", "H.265 1080p (*.mp4)",
      "H.265 at 1080p, tagged for every current phone and tablet", FHD, STEREO, MP4_HEVC,
      features=["faststart", "yuv420p"]),
    P(MODERN, ".mp4", "HD", "H.265 2160p (*.mp4)",
      "H.265 at 2160p for 4K screens and tablets", UHD, STEREO, MP4_HEVC,
      features=["faststart", "yuv420p"]),
    P(MODERN, ".mp4", "HD", "AV1 1080p (*.mp4)",
      "AV1 at 1080p in MP4, smaller than H.265 at the same quality", FHD._replace(vbr="4000"),
      STEREO, MP4_AV1, features=["faststart", "yuv420p"]),
    P(MODERN, ".webm", "WEBM", "AV1 1080p WebM (*.webm)",
      "AV1 video with Opus audio in WebM for web pages", FHD._replace(vbr="4000"), OPUS_AUDIO,
      WEBM_AV1, features=["yuv420p"]),
    P(MODERN, ".webm", "WEBM", "VP9 1080p WebM (*.webm)",
      "VP9 video with Opus audio in WebM, plays in every current browser", FHD, OPUS_AUDIO,
      WEBM_VP9, features=["yuv420p"]),
    P(MODERN, ".mp4", "HD", "H.265 Source Size and Rate (*.mp4)",
      "H.265 keeping the source's picture size and frame rate", SOURCE, STEREO, MP4_HEVC,
      features=["faststart", "yuv420p", "sourcerate"]),
]

# ---------------------------------------------------------------------------
# Checks.  What the program and FFmpeg 5.1 accept.
# ---------------------------------------------------------------------------

BANNED = ["nokia", "sony", "apple", "ipod", "iphone", "ipad", "psp", "playstation", "windows",
          "microsoft", "youtube", "google", "android", "samsung", "blackberry", "xbox", "zune",
          "quicktime", "real", "adobe", "flash", "divx", "dolby"]
MPEG12_FPS = {"23.976", "24", "25", "29.97", "30", "50", "59.94", "60"}
H263_SIZES = {"176*144", "352*288"}
# Sample rates the narrower audio encoders take.
ENCODER_RATES = {
    "ac3": {"48000", "44100", "32000"},
    "libopus": {"48000", "24000", "16000", "12000", "8000"},
    # Layer II at the half rates tops out below the menus' 192 kbps.
    "mp2": {"48000", "44100", "32000"},
    "libtwolame": {"48000", "44100", "32000"},
    # Vorbis refuses the upper and lower menu rates at 32 kHz and below.
    "libvorbis": {"48000", "44100"},
    "libmp3lame": {"48000", "44100", "32000", "24000", "22050", "16000", "12000", "11025", "8000"},
    "wmav2": {"48000", "44100", "32000", "22050", "16000", "11025", "8000"},
}
STEREO_ONLY = {"mp2", "libtwolame", "libmp3lame", "wmav2"}
# Containers whose audio rate the converter fixes on its own.
FIXED_AUDIO_RATE = {".3gp", ".vcd", ".svcd", ".dvd"}
# Containers whose own default audio codec (AMR for 3GP) FFmpeg cannot encode.
NEEDS_AUDIO_ENCODER = {".3gp"}


def check(row):
    name = row["name"]
    problems = []

    def need(cond, text):
        if not cond:
            problems.append(text)

    words = set(re.findall(r"[a-z0-9]+", (name + " " + row["remark"]).lower()))
    for word in BANNED:
        need(word not in words, f"maker or product word {word!r}")
    for text in (name, row["remark"], row["icon"]):
        need(not set(text) & set('<>&"'), f"markup character in {text!r}")
    for key in ("sizes", "fpss", "vbrs", "abrs", "srs", "chs", "aencs", "vencs"):
        need(all("," not in e and '"' not in e for e in row[key] or []), f"{key}: comma or quote")
    audio_only_row = row["size"] == "0*0"
    need(audio_only_row == (row["page"] == AUDIO), "only the Audio page is sound-only")
    need(row["icon"].isalnum() and row["icon"].isupper(), "icon names are upper case")
    for key in ("size", "fps", "vbr", "abr", "sr", "ch"):
        menu, default = row[key + "s"], row[key]
        need(default == SMART or default in menu, f"default {key} {default!r} not offered")
        need(SMART not in menu, f"{key} menu lists Smart Fit itself")
        need(len(set(menu)) == len(menu), f"{key} menu repeats an entry")
    for key in ("aenc", "venc"):
        menu, default = row[key + "s"], row[key]
        if default:
            need(menu is not None and default in menu, f"default {key} {default!r} not offered")
    vencs, aencs = row["vencs"] or [], row["aencs"] or []
    need(set(vencs) <= VIDEO_ENCODERS, f"unknown video encoder in {vencs}")
    need(set(aencs) <= AUDIO_ENCODERS, f"unknown audio encoder in {aencs}")
    if audio_only_row:
        need(not vencs, "sound-only profile offers a video encoder")
    if "h263" in vencs:
        need(set(row["sizes"]) <= H263_SIZES and row["size"] != SMART, "H.263 needs QCIF or CIF")
    if "rv10" in vencs or row["ext"] == ".rm10":
        need(all(int(v) % 16 == 0 for s in row["sizes"] for v in s.split("*")),
             "RM video needs sizes in multiples of 16")
    if {"mpeg1video", "mpeg2video"} & set(vencs):
        need(set(row["fpss"]) <= MPEG12_FPS, "MPEG-1/2 only take broadcast frame rates")
    for enc in aencs:
        if enc in ENCODER_RATES:
            need(set(row["srs"]) <= ENCODER_RATES[enc], f"{enc} cannot take {row['srs']}")
        if enc in STEREO_ONLY:
            need("6" not in row["chs"], f"{enc} is stereo at most")
        if enc in ("mp2", "libtwolame"):
            need("80" not in row["abrs"], "Layer II has no 80 kbps stereo rate")
        if enc == "libvorbis" and "6" in row["chs"]:
            need(all(float(v) >= 96 for v in row["abrs"]), "6-channel Vorbis needs 96 kbps")
    if row["ext"] in NEEDS_AUDIO_ENCODER:
        need(bool(row["aenc"]), "the container's default audio codec has no encoder")
    if row["ext"] not in FIXED_AUDIO_RATE:
        need(all(64 <= float(v) <= 192 for v in row["abrs"]), "audio rates outside 64..192 kbps")
    if row["ext"] in (".vcd", ".svcd", ".dvd"):
        need(row["norm"] in (0, 1, 2), "disc profiles need a norm")
    features = row["features"] or []
    need(set(features) <= FEATURES, f"unknown feature in {features}")
    if "faststart" in features:
        need(row["ext"] in FAST_START_CONTAINERS, "only MP4 and MOV files have an index to move")
    for s in row["sizes"]:
        w, _, h = s.partition("*")
        need(w.isdigit() and h.isdigit(), f"bad size {s!r}")
    if problems:
        raise SystemExit(f"{name}: " + "; ".join(problems))


def check_catalogue(rows):
    names = [r["name"] for r in rows]
    dupes = {n for n in names if names.count(n) > 1}
    if dupes:
        raise SystemExit(f"duplicate names: {sorted(dupes)}")
    for page, caption in PAGE_NAMES.items():
        count = sum(r["page"] == page for r in rows)
        if not 5 <= count <= 16:
            raise SystemExit(f"page {caption} holds {count} profiles")


# ---------------------------------------------------------------------------
# Writing.
# ---------------------------------------------------------------------------

def menu(entries, default, unit=""):
    """The comma list for the panel: Smart Fit goes first when it is the
    default, so that the panel shows it, and last otherwise."""
    shown = [e + unit for e in entries]
    return [SMART] + shown if default == SMART else shown + [SMART]


CHANNEL_TEXT = {"1": "1 Channel Mono", "2": "2 Channels Stereo", "6": "6 Channels"}


def scaled(value, factor):
    """A default in file units: the menu text times factor, -1 for Smart Fit."""
    return -1 if value == SMART else round(float(value) * factor)


def render(number, row):
    tag = CONTAINERS[row["ext"]][0]
    if row["size"] == SMART:
        width = height = -1
    else:
        width, height = (int(v) for v in row["size"].split("*"))
    fps = scaled(row["fps"], 1000)
    if row["size"] == "0*0":
        fps = 0
        sizes = list(row["sizes"])
    else:
        sizes = menu(row["sizes"], row["size"])
    lists = [
        ("Resolution", sizes),
        ("FrameRate", menu(row["fpss"], row["fps"], " fps")),
        ("VideoBitRate", menu(row["vbrs"], row["vbr"], " kbps")),
        ("AudioBitRate", menu(row["abrs"], row["abr"], " kbps")),
        ("SampleRate", menu(row["srs"], row["sr"], " Hz")),
        ("Channels", menu([CHANNEL_TEXT[c] for c in row["chs"]],
                          CHANNEL_TEXT.get(row["ch"], row["ch"]))),
    ]
    out = [f'\t<Profile Number="{number}" Extension="{row["ext"]}" Tag="{tag}" '
           f'Icon="{row["icon"]}" Category="{row["page"]}">',
           f'\t\t<Name>{row["name"]}</Name>',
           "\t\t<Lists>",
           f'\t\t<Remark>{row["remark"]}</Remark>']
    for key, entries in lists:
        out.append(f"\t\t<{key}>{','.join(entries)}</{key}>")
    for key, entries in (("AudioEnclist", row["aencs"]), ("VideoEnclist", row["vencs"])):
        if entries is not None:
            out.append(f"\t\t<{key}>{','.join(entries)}</{key}>" if entries else f"\t\t<{key}/>")
    out += ["\t\t</Lists>", f"\t\t<Width>{width}</Width>", "\t\t<Defaults>"]
    numbers = [("Height", height), ("VideoBitRate", scaled(row["vbr"], 1000)),
               ("FrameRate", fps), ("SampleRate", scaled(row["sr"], 1)),
               ("AudioBitRate", scaled(row["abr"], 1000)), ("Channels", scaled(row["ch"], 1)),
               ("Reserved1", 0), ("Reserved2", 0), ("Reserved3", 0)]
    out += [f"\t\t<{key}>{value}</{key}>" for key, value in numbers]
    for key, value in (("AudioEncoder", row["aenc"]), ("VideoEncoder", row["venc"])):
        if value is not None:
            out.append(f"\t\t<{key}>{value}</{key}>" if value else f"\t\t<{key}/>")
    for key in ("norm", "formate"):
        if row[key] is not None:
            out.append(f"\t\t<{key.capitalize()}>{row[key]}</{key.capitalize()}>")
    if row["features"]:
        out.append(f"\t\t<Features>{','.join(row['features'])}</Features>")
    out += ["\t\t</Defaults>", "\t</Profile>"]
    for line in out:
        if not line.isascii() or line.count(">") < 1:
            raise SystemExit(f"{row['name']}: bad line {line!r}")
    return out


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = argv[1] if len(argv) > 1 else os.path.join(root, "assets", "format.dat")
    for row in PROFILES:
        check(row)
    check_catalogue(PROFILES)
    lines = ["<Product>"]
    for number, row in enumerate(PROFILES, start=1):
        lines += render(number, row)
    lines.append("</Product>")
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{target}: {len(PROFILES)} profiles")


if __name__ == "__main__":
    main(sys.argv)
