"""The rows of the fidelity test (fidelity_test.py).

Each row converts one fixture clip (made by make-fixtures.sh) with an input and
an output option string, once through `clivora-cli transcode` and once through
Debian's ffmpeg 5.1, and expects the same result.

The option strings are written as the command builder makes
them: a leading blank before every option, "-qscale 4 " with its trailing
blank (so two blanks follow), "-vn " before "-aspect" for audio-only outputs,
bit rates as "512k", the -vf chain in double quotes, "-threads N" last. Only
the options of the media engine contract occur (design.md), plus a few
deliberately wrong ones in the refusal rows.

Every row was checked against ffmpeg alone before it went in: the conversion
rows convert, the "both_fail" rows make ffmpeg itself fail, the refusal rows
make ffmpeg refuse too.
"""
from dataclasses import dataclass


@dataclass(frozen=True)
class Row:
    name: str
    input: str            # fixture file name, or a name that does not exist
    input_options: str
    output: str           # output file name (its ending picks the muxer, as in the program)
    output_options: str
    # Extra checks beyond the usual stream and duration comparison:
    size_tolerance: float = 0.0    # > 0: file sizes agree within this fraction
    loudness: bool = False         # mean volume agrees within 1 dB
    # For rows that must fail:
    expect: str = "same"           # "same" | "both_fail" | "refuse"
    existing_output: bool = False  # a different file already sits at the output path
    note: str = ""
    # Frames the duration may differ by beyond the one every row allows.
    extra_frames: int = 0
    # The video streams hold exactly as many frames.
    same_frame_count: bool = False


AVI = "avi_mpeg4_mp3.avi"     # 640x480 25 fps 4:3, mpeg4 + mp3 stereo 44100, 3.04 s
MP4 = "h264_aac.mp4"          # 640x360 30 fps 16:9, h264 + aac stereo 48000, 3 s
MKV_SUBS = "mkv_h264_vorbis.mkv"  # 320x240 25 fps, h264 + vorbis + a subrip track

# Conversions whose result must agree with ffmpeg's.
CONVERSIONS = [
    # --- a rate change over a cut long enough for the rates to drift apart -----
    Row("rate_change_with_cut", "video_30fps_30s.mp4", " -ss 0", "out_rate.mp4",
        " -b:v 300k -r 29.97 -c:v mpeg4 -t 20 -vf \"scale=160:120\"", same_frame_count=True,
        note="ffmpeg keeps 600 frames: it ends the stream at -t, not the pictures before it"),
    # --- one row (at least) per container the program writes -----------------
    Row("flv", AVI, " -ss 0", "out.flv",
        " -b:v 512k -b:a 64k -ac 2 -ar 22050 -r 25 -c:a libmp3lame -c:v flv"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\""),
    Row("ogg_theora_vorbis", AVI, " -ss 0", "out.ogg",
        " -b:v 600k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libvorbis -c:v libtheora"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\""),
    Row("psp", MP4, " -ss 0", "out_psp.mp4",
        " -b:v 384k -b:a 64k -f psp -ac 2 -ar 24000 -r 15000/1001 -c:a aac -astrict experimental"
        " -c:v mpeg4 -aspect 1.33333333333333 -t 3"
        " -vf \"pad=640:480:0:60:black,scale=320:240\""),
    Row("ipod", AVI, " -ss 0", "out_ipod.mp4",
        " -b:v 500k -b:a 96k -ac 2 -ar 44100 -r 15000/1001 -c:a aac -astrict experimental"
        " -c:v mpeg4 -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\""),
    Row("mp4_x264_aac", "h264_aac.mov", " -ss 0", "out.mp4",
        " -b:v 800k -b:a 128k -ac 2 -ar 48000 -r 23.976 -c:a aac -astrict experimental"
        " -c:v libx264 -aspect 1.77777777777778 -t 3 -vf \"scale=640:360\" -threads 2"),
    Row("m4v", AVI, " -ss 0", "out.m4v",
        " -b:v 600k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental"
        " -c:v mpeg4 -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\"",
        note="the .m4v ending picks the ipod muxer, not the raw m4v one"),
    Row("mov_mpeg4_aac", "avi_xvid_divx.avi", " -ss 0", "out.mov",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental"
        " -c:v mpeg4 -aspect 1.33333333333333 -t 3.08"),
    Row("rm_rv10", AVI, " -ss 0", "out_rv10.rm",
        " -b:v 400k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a ac3 -c:v rv10"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\""),
    Row("rm_rv20", "mpeg1.mpg", " -ss 0", "out_rv20.rm",
        " -b:v 400k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a ac3 -c:v rv20"
        " -aspect 1.33333333333333 -t 3.01 -vf \"scale=320:240\""),
    Row("webm", AVI, " -ss 0", "out.webm",
        " -b:v 500k -b:a 128k -f webm -ac 2 -ar 44100 -r 25 -c:a libvorbis -c:v libvpx"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\""),
    Row("wmv", MP4, " -ss 0", "out.wmv",
        " -b:v 500k -b:a 64k -ac 2 -ar 44100 -r 23.976 -c:a wmav2 -c:v wmv2"
        " -aspect 1.33333333333333 -t 3 -vf \"pad=640:480:0:60:black,scale=320:240\""),
    Row("mkv_x264_ac3", AVI, " -ss 0", "out.mkv",
        " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a ac3 -c:v libx264"
        " -aspect 1.33333333333333 -t 3.04 -c:s copy -vf \"scale=640:480\" -threads 2"),
    Row("wma_from_mp3", "audio_only.mp3", " -vn -ss 0", "out.wma",
        " -b:a 128k -vn -ac 2 -ar 44100 -c:a wmav2 -vn  -t 3.03"),
    Row("wma_from_video", AVI, " -ss 0", "out.wma",
        " -b:a 64k -vn -ac 2 -ar 22050 -c:a wmav2 -vn  -aspect 1.33333333333333 -t 3.04"),
    Row("3gp_h263", AVI, " -ss 0", "out.3gp",
        " -b:v 256k -b:a 128k -b:a 12.2k -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental"
        " -c:v h263 -aspect 1.22222222222222 -t 3.04 -vf \"scale=176:144\""),
    Row("dv_pal", AVI, " -ss 0", "out.dv",
        " -b:v 25000k -b:a 128k -ac 2 -ar 48000 -aspect 1.33333333333333 -t 3.04"
        " -vf \"scale=720:576\"",
        note="the dv muxer's default codecs (dvvideo, pcm_s16le) apply"),
    Row("pal_vcd", AVI, " -ss 0", "out_pal_vcd.mpg",
        " -b:v 1150k -b:a 224k -target pal-vcd -ac 2 -ar 44100 -c:a mp2"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=352:288\""),
    Row("ntsc_svcd", MP4, " -ss 0", "out_ntsc_svcd.mpg",
        " -b:v 2040k -b:a 128k -target ntsc-svcd -ac 2 -ar 44100 -c:a mp2 -t 3",
        note="svcd has no frame size in the builder: -target alone scales to 480x480"),
    Row("pal_dvd", "mpeg2.mpg", " -ss 0", "out_pal_dvd.mpg",
        " -b:v 1600k -b:a 192k -target pal-dvd -ac 2 -ar 48000 -c:a ac3"
        " -aspect 1.77777777777778 -t 2.976"),
    Row("vob_pal_dvd", AVI, " -ss 0", "out.vob",
        " -b:v 4000k -b:a 192k -target pal-dvd -ac 2 -ar 48000 -c:a ac3"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=720:576\""),
    Row("vob_ntsc_same_size", "dvd.vob", " -ss 0", "out.vob",
        " -b:v 2000k -b:a 192k -target ntsc-dvd -ac 2 -ar 48000 -c:a ac3 -aspect 4:3 -t 3.008"),
    Row("vcd_auto_norm_pal", AVI, " -ss 0", "out_auto_vcd.mpg",
        " -b:v 1150k -b:a 224k -target vcd -ac 2 -ar 44100 -c:a mp2 -t 3.04",
        note="no norm prefix: ffmpeg takes PAL from the AVI stream's 1/25 time base"),

    # --- stream copy and subtitles -------------------------------------------
    Row("copy_to_mkv", MP4, " -ss 0", "out.mkv", " -c:v copy -c:a copy"),
    Row("copy_builder_string", MP4, " -ss 0", "out.mkv",
        " -b:a 128k -ac 2 -ar 48000 -c:a copy -c:v copy -aspect 1.33333333333333 -t 3 -c:s copy",
        note="-aspect changes the display aspect of a copied stream (4:3); -ac/-ar/-b:a are"
             " ignored for a copied stream"),
    Row("subtitles_copy", MKV_SUBS, " -ss 0", "out.mkv",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a ac3 -c:v libx264"
        " -aspect 1.33333333333333 -t 3 -c:s copy -threads 2"),
    Row("subtitles_disabled", MKV_SUBS, " -ss 0", "out.mkv",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a ac3 -c:v libx264"
        " -aspect 1.33333333333333 -t 3 -sn -threads 2"),
    Row("subtitles_default_mkv", MKV_SUBS, " -ss 0", "out.mkv",
        " -b:v 500k -c:a libvorbis -c:v libx264 -t 3",
        note="without -c:s or -sn, ffmpeg maps the subtitle and re-encodes it as ass"),
    Row("subtitles_mkv_to_mp4", MKV_SUBS, " -ss 0", "out.mp4",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.33333333333333 -t 3 -vf \"scale=320:240\" -threads 2",
        note="no -c:s for .mp4: ffmpeg maps no subtitle there"),
    Row("subtitles_dropped_avi", MKV_SUBS, " -ss 0", "out.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3"),

    # --- trimming ---------------------------------------------------------------
    Row("trim_ss1_t1", AVI, " -ss 1", "out.avi",
        " -b:v 800k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 1"),
    Row("trim_ss1.5_t1", MP4, " -ss 1.5", "out.mp4",
        " -b:v 800k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.77777777777778 -t 1 -threads 2"),

    # --- picture geometry ---------------------------------------------------------
    Row("pad_letterbox", MP4, " -ss 0", "out.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 4:3 -t 3 -vf \"scale=320:180,pad=320:240:0:30\""),
    Row("crop_scale", AVI, " -ss 0", "out.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3.04 -vf \"crop=320:240:160:120,scale=320:240\""),
    Row("crop_pad_scale", AVI, " -ss 0", "out.mp4",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.77777777777778 -t 3.04"
        " -vf \"crop=480:360:80:60,pad=640:360:80:0:black,scale=640:360\" -threads 2"),
    Row("scale_keeps_16x9_display", MP4, " -ss 0", "out.avi",
        " -b:v 500k -c:a libmp3lame -c:v mpeg4 -t 3 -vf \"scale=320:240\"",
        note="no -aspect: scale keeps the 16:9 display aspect by setting a 4:3 sample aspect"),
    Row("aspect_16x9_anamorphic", AVI, " -ss 0", "out.mp4",
        " -b:v 800k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 16:9 -t 3.04 -threads 2"),
    Row("aspect_decimal_720x576", AVI, " -ss 0", "out.mkv",
        " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libvorbis -c:v libx264"
        " -aspect 1.33333333333333 -t 3.04 -c:s copy -vf \"scale=720:576\" -threads 2"),
    Row("anamorphic_input_16x9", "anamorphic_16x9.mpg", " -ss 0", "out.mp4",
        " -b:v 800k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.77777777777778 -t 3.01 -vf \"scale=640:360\" -threads 2"),
    Row("anamorphic_input_4x3", "anamorphic_4x3.mkv", " -ss 0", "out.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -t 3 -vf \"scale=320:240\""),
    Row("odd_size_input", "odd_size.avi", " -ss 0", "out.flv",
        " -b:v 400k -b:a 64k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v flv"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\""),

    # --- rate control, quality, volume, tags, threads -----------------------------
    Row("qscale_4", AVI, " -ss 0", "out.avi",
        " -qscale 4  -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3.04", size_tolerance=0.15),
    Row("qscale_4_last", AVI, " -ss 0", "out.avi", " -c:v mpeg4 -qscale 4 ",
        size_tolerance=0.15),
    Row("vol_512", AVI, " -ss 0", "out.avi",
        " -vol 512 -b:v 800k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3.04", loudness=True),
    Row("vol_256_unchanged", "audio_only.wav", " -vn -ss 0", "out.mp3",
        " -vol 256 -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -vn  -t 3", loudness=True),
    Row("bv_later_wins", AVI, " -ss 0", "out.avi",
        " -b:v 300k -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3.04", size_tolerance=0.12),
    Row("ba_later_wins_3gp", "3gp.3gp", " -ss 0", "out.3gp",
        " -b:v 128k -b:a 128k -b:a 12.2k -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental"
        " -c:v h263 -aspect 1.22222222222222 -t 3", size_tolerance=0.12),
    Row("divx_tag", AVI, " -ss 0", "out.avi",
        " -b:v 800k -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame"
        " -c:v mpeg4 -tag:v DIVX -vstrict unofficial -r 15000/1001"
        " -aspect 1.33333333333333 -t 3.04 -vf \"scale=320:240\""),
    Row("vstrict_experimental", "flv.flv", " -ss 0", "out.mov",
        " -b:v 500k -c:a aac -astrict experimental -c:v mpeg4 -vstrict experimental -t 3.05"),
    Row("frame_rate_23.976", MP4, " -ss 0", "out.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 48000 -r 23.976 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.77777777777778 -t 3 -vf \"scale=640:360\""),

    # --- audio only / video only ---------------------------------------------------
    Row("audio_only_from_video", AVI, " -ss 0", "out.mp3",
        " -b:a 128k -ac 2 -ar 44100 -c:a libmp3lame -vn  -aspect 1.33333333333333 -t 3.04"),
    Row("wav_to_mp3", "audio_only.wav", " -vn -ss 0", "out.mp3",
        " -b:a 192k -ac 2 -ar 48000 -c:a libmp3lame -vn  -t 3"),
    Row("audio_input_video_profile", "audio_only.wav", " -vn -ss 0", "out.mp4",
        " -b:v 1000k -b:a 128k -ac 2 -ar 44100 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.33333333333333 -t 3 -vf \"scale=640:480\" -threads 2",
        note="the input -vn leaves no picture: the output has audio only"),
    Row("video_only_input", "video_only.mp4", " -ss 0", "out.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3"),

    # --- other source kinds ---------------------------------------------------------
    Row("from_theora", "theora.ogv", " -ss 0", "out.mp4",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.33333333333333 -t 3 -threads 2"),
    Row("from_vp8", "vp8.webm", " -ss 0", "out.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3.003"),
    Row("from_mpegts", "mpegts.ts", " -ss 0", "out.mkv",
        " -b:v 800k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a ac3 -c:v libx264"
        " -aspect 1.77777777777778 -t 3.01 -c:s copy -threads 2"),
    Row("from_asf", "asf.asf", " -ss 0", "out.flv",
        " -b:v 300k -b:a 64k -ac 1 -ar 22050 -r 25 -c:a libmp3lame -c:v flv"
        " -aspect 1.33333333333333 -t 3.09"),
    Row("from_wmv", "wmv.wmv", " -ss 0", "out.3gp",
        " -b:v 128k -b:a 128k -b:a 12.2k -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental"
        " -c:v h263 -aspect 1.22222222222222 -t 3.09 -vf \"scale=176:144\"",
        # The video starts 46 ms in and ends before the cut; at the end of such a
        # rate change ffmpeg repeats the last picture once more, the engine
        # stops at the last picture it has.
        extra_frames=1),
    Row("from_3gp", "3gp.3gp", " -ss 0", "out.mp4",
        " -b:v 300k -b:a 64k -ac 2 -ar 44100 -r 15 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.33333333333333 -t 3 -vf \"scale=320:240\" -threads 2"),
    Row("from_xvid_divx", "avi_xvid_divx.avi", " -ss 0", "out.wmv",
        " -b:v 400k -b:a 64k -ac 1 -ar 22050 -r 25 -c:a wmav2 -c:v wmv2"
        " -aspect 1.33333333333333 -t 3.08"),
    Row("one_frame_40ms", "one_frame_40ms.avi", " -ss 0", "out.mp4",
        " -b:v 500k -b:a 128k -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.33333333333333 -t 0.04 -threads 2"),
    Row("names_with_blanks", "name with blanks äöü.mp4", " -ss 0", "out put äöü.avi",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a libmp3lame -c:v mpeg4"
        " -aspect 1.33333333333333 -t 3"),
    Row("truncated_avi_usable", "truncated.avi", " -ss 0", "out.mp4",
        " -b:v 500k -b:a 128k -ac 2 -ar 44100 -r 25 -c:a aac -astrict experimental -c:v libx264"
        " -aspect 1.33333333333333 -t 3.04 -threads 2",
        note="half an AVI converts what is there (about 1.6 s) despite decode errors"),
]

# Strings that ffmpeg itself cannot carry out: clivora-cli must fail too
# (exit code 1 with an error text). A failure during the conversion may leave
# the named output behind, nothing else.
BOTH_FAIL = [
    Row("vcd_norm_unknown_mp4", MP4, " -ss 0", "out_auto_vcd.mpg",
        " -b:v 1150k -b:a 224k -target vcd -ac 2 -ar 44100 -c:a mp2 -t 3",
        expect="both_fail",
        note="30 fps in an MP4 (time base 1/15360): no norm can be guessed"),
    Row("vcd_norm_unknown_mpg", "mpeg1.mpg", " -ss 0", "out_auto_vcd.mpg",
        " -b:v 1150k -b:a 224k -target vcd -ac 2 -ar 44100 -c:a mp2 -t 3.01",
        expect="both_fail",
        note="25 fps, but the MPEG-PS time base is 1/90000: ffmpeg guesses from the time base"),
    Row("dvd_norm_unknown_vob", "dvd.vob", " -ss 0", "out_auto_dvd.mpg",
        " -b:v 2000k -b:a 192k -target dvd -ac 2 -ar 48000 -c:a ac3 -t 3",
        expect="both_fail"),
    Row("dvd_with_aac", AVI, " -ss 0", "out_pal_dvd.mpg",
        " -b:v 3000k -b:a 128k -target pal-dvd -ac 2 -ar 48000 -c:a aac -astrict experimental"
        " -aspect 1.33333333333333 -t 3.04",
        expect="both_fail", note="the dvd muxer takes no AAC"),
    Row("dv_from_30fps", MP4, " -ss 0", "out.dv",
        " -b:v 25000k -b:a 128k -ac 2 -ar 48000 -aspect 1.77777777777778 -t 3"
        " -vf \"scale=720:576\"",
        expect="both_fail", note="30 fps fits no DV profile; ffmpeg fails after 0.2 s"),
]

# Tasks the engine must refuse before it writes anything: clivora-cli exits 1
# with an error text, within the time limit, and the named output is not
# created (or, where a different file already sits there, left as it was).
REFUSALS = [
    Row("unknown_output_option", AVI, " -ss 0", "out.avi", " -bogus 1 -c:v mpeg4", expect="refuse"),
    Row("unknown_input_option", AVI, " -bogus 1 -ss 0", "out.avi", " -c:v mpeg4", expect="refuse"),
    Row("bad_video_bitrate", AVI, " -ss 0", "out.avi", " -b:v abc -c:v mpeg4",
        expect="refuse", existing_output=True,
        note="ffmpeg truncates the existing output before it fails; the engine must not"),
    Row("bad_frame_rate", AVI, " -ss 0", "out.avi", " -r x -c:v mpeg4", expect="refuse"),
    Row("negative_sample_rate", AVI, " -ss 0", "out.avi", " -ar -5 -c:v mpeg4", expect="refuse"),
    Row("unknown_filter", AVI, " -ss 0", "out.avi", " -c:v mpeg4 -vf \"nosuchfilter\"",
        expect="refuse", existing_output=True),
    Row("unknown_encoder", AVI, " -ss 0", "out.avi", " -c:v nosuchcodec", expect="refuse"),
    Row("bad_start_time", AVI, " -ss x", "out.avi", " -c:v mpeg4", expect="refuse"),
    Row("negative_duration", AVI, " -ss 0", "out.avi", " -c:v mpeg4 -t -1", expect="refuse"),
    Row("bad_aspect", AVI, " -ss 0", "out.avi", " -c:v mpeg4 -aspect abc", expect="refuse"),
    Row("bad_volume", AVI, " -ss 0", "out.avi", " -c:v mpeg4 -vol abc", expect="refuse"),
    Row("unknown_target", AVI, " -ss 0", "out.mpg", " -target foo", expect="refuse"),
    Row("option_without_value", AVI, " -ss 0", "out.avi", " -c:v mpeg4 -qscale", expect="refuse"),
    Row("missing_input", "no_such_file.avi", " -ss 0", "out.avi", " -c:v mpeg4", expect="refuse"),
    Row("truncated_mp4", "truncated.mp4", " -ss 0", "out.avi", " -c:v mpeg4", expect="refuse",
        existing_output=True),
    Row("random_bytes", "random_bytes.mp4", " -ss 0", "out.avi", " -c:v mpeg4", expect="refuse"),
    Row("zero_bytes", "zero_bytes.avi", " -ss 0", "out.avi", " -c:v mpeg4", expect="refuse"),
    Row("text_as_video", "text_as_video.avi", " -ss 0", "out.avi", " -c:v mpeg4", expect="refuse"),
]
