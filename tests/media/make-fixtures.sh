#!/usr/bin/env bash
# shellcheck disable=SC2046  # vsrc/asrc below return several words on purpose
# Generates the short media clips the media tests read, with Debian's ffmpeg
# tool (lavfi sources only, nothing is downloaded), into OUTDIR.
#
#   make-fixtures.sh OUTDIR
#
# Idempotent: a clip that exists is kept; every clip is written under a
# temporary name and renamed when complete, so an interrupted run never leaves
# half a file behind. A stamp file marks a complete set; when FIXTURES_VERSION
# below changes (a recipe changed), the old set is removed and made again.
# OUTDIR/fixtures.json lists every file with the facts tests may rely on.
set -euo pipefail

FIXTURES_VERSION=4

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
OUT=$1
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
STAMP="$OUT/.fixtures-complete"

if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$FIXTURES_VERSION" ] && [ -f "$OUT/fixtures.json" ]; then
  exit 0
fi
if [ -f "$STAMP" ]; then
  # A set made by another recipe version: start again from nothing.
  find "$OUT" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
fi

for tool in ffmpeg ffprobe python3; do
  command -v "$tool" >/dev/null || { echo "make-fixtures: $tool not found" >&2; exit 1; }
done

# Temporary files of this run; removed on any exit.
# A run that was killed outright leaves its folder behind: drop old ones.
find "$OUT" -mindepth 1 -maxdepth 1 -name '.work.*' -mmin +30 -exec rm -rf {} +
WORK=$(mktemp -d "$OUT/.work.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
trap 'exit 1' INT TERM HUP

FF=(ffmpeg -nostdin -hide_banner -loglevel error -y)

# clip NAME FFMPEG-ARGS... : runs ffmpeg with the arguments and NAME's temp
# path as the output, then renames it to OUTDIR/NAME. Skips existing files.
clip() {
  local name=$1
  shift
  [ -e "$OUT/$name" ] && return 0
  local tmp="$WORK/part-${name// /_}"
  if ! "${FF[@]}" "$@" "$tmp"; then
    echo "make-fixtures: ffmpeg failed for $name" >&2
    return 1
  fi
  [ -s "$tmp" ] || { echo "make-fixtures: $name came out empty" >&2; return 1; }
  mv -f "$tmp" "$OUT/$name"
}

# derive NAME COMMAND... : COMMAND writes the file's bytes to stdout.
derive() {
  local name=$1
  shift
  [ -e "$OUT/$name" ] && return 0
  local tmp="$WORK/part-${name// /_}"
  "$@" >"$tmp"
  mv -f "$tmp" "$OUT/$name"
}

# Sources. D = seconds of a normal clip.
D=3
vsrc() { # vsrc SIZE RATE [KIND] -> lavfi input arguments for a D-second picture
  local kind=${3:-testsrc2}
  case $kind in
    # A low iteration count keeps mandelbrot fast (its default takes a minute).
    mandelbrot) echo "-f lavfi -i mandelbrot=size=$1:rate=$2:maxiter=100:inner=black,trim=duration=$D" ;;
    *) echo "-f lavfi -i $kind=size=$1:rate=$2:duration=$D" ;;
  esac
}
asrc() { # asrc RATE [KIND] -> lavfi input arguments for D seconds of sound
  case ${2:-sine} in
    noise) echo "-f lavfi -i anoisesrc=sample_rate=$1:amplitude=0.2:seed=7:duration=$D" ;;
    *) echo "-f lavfi -i sine=frequency=440:beep_factor=4:sample_rate=$1:duration=$D" ;;
  esac
}

# ---- clips a user brings ---------------------------------------------------
clip avi_mpeg4_mp3.avi $(vsrc 640x480 25) $(asrc 44100) \
  -c:v mpeg4 -q:v 5 -c:a libmp3lame -ac 2 -ar 44100 -b:a 128k -t $D
clip avi_xvid_divx.avi $(vsrc 320x240 25 smptebars) $(asrc 22050) \
  -c:v libxvid -q:v 5 -tag:v DIVX -c:a libmp3lame -ac 1 -ar 22050 -b:a 48k -t $D
clip mpeg1.mpg $(vsrc 352x288 25) $(asrc 44100) \
  -c:v mpeg1video -b:v 1000k -c:a mp2 -ac 2 -ar 44100 -b:a 128k -f mpeg -t $D
clip mpeg2.mpg $(vsrc 720x576 25 smptebars) $(asrc 48000) \
  -c:v mpeg2video -b:v 2000k -aspect 16:9 -c:a mp2 -ac 2 -ar 48000 -b:a 192k -f vob -t $D
clip wmv.wmv $(vsrc 320x240 25) $(asrc 44100) \
  -c:v wmv2 -b:v 400k -c:a wmav2 -ac 2 -ar 44100 -b:a 64k -t $D
clip asf.asf $(vsrc 320x240 25 smptebars) $(asrc 22050 noise) \
  -c:v msmpeg4 -b:v 300k -c:a wmav1 -ac 1 -ar 22050 -b:a 32k -t $D
clip flv.flv $(vsrc 320x240 25) $(asrc 22050) \
  -c:v flv -b:v 400k -c:a libmp3lame -ac 2 -ar 22050 -b:a 64k -t $D
clip h264_aac.mp4 $(vsrc 640x360 30) $(asrc 48000) \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -ar 48000 -b:a 128k -t $D
clip h264_aac.mov $(vsrc 640x360 30 smptebars) $(asrc 48000) \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -ar 48000 -b:a 128k -t $D

cat >"$WORK/subs.srt" <<'EOF'
1
00:00:00,200 --> 00:00:01,200
First line

2
00:00:01,500 --> 00:00:02,500
Second line
EOF
clip mkv_h264_vorbis.mkv $(vsrc 320x240 25 mandelbrot) $(asrc 44100) -i "$WORK/subs.srt" \
  -map 0:v -map 1:a -map 2:s -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -c:a libvorbis -ac 2 -ar 44100 -q:a 3 -c:s srt -metadata:s:s:0 language=eng -t $D
clip 3gp.3gp $(vsrc 176x144 15) $(asrc 8000) \
  -c:v h263 -b:v 100k -c:a aac -ac 1 -ar 8000 -b:a 12k -t $D
clip theora.ogv $(vsrc 320x240 25) $(asrc 44100) \
  -c:v libtheora -q:v 5 -c:a libvorbis -ac 2 -ar 44100 -q:a 3 -t $D
clip vp8.webm $(vsrc 320x240 25) $(asrc 48000) \
  -c:v libvpx -deadline realtime -cpu-used 8 -b:v 400k -c:a libvorbis -ac 2 -ar 48000 -q:a 3 -t $D
clip mpegts.ts $(vsrc 640x360 25) $(asrc 48000) \
  -c:v mpeg2video -b:v 1500k -c:a mp2 -ac 2 -ar 48000 -b:a 128k -f mpegts -t $D
clip dvd.vob $(vsrc 720x480 30000/1001 smptebars) $(asrc 48000) \
  -target ntsc-dvd -b:v 2000k -aspect 4:3 -ac 2 -t $D
# A PAL DVD program stream of 16:9: its stream 0 is the navigation data.
clip dvd_16x9.vob $(vsrc 720x576 25 smptebars) $(asrc 48000) \
  -target pal-dvd -b:v 2000k -aspect 16:9 -ac 2 -t $D

# ---- one kind of stream only ------------------------------------------------
clip video_only.mp4 $(vsrc 320x240 25) \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -an -t $D
clip audio_only.mp3 $(asrc 44100) -c:a libmp3lame -ac 2 -ar 44100 -b:a 128k -t $D
clip audio_only.wav $(asrc 44100) -c:a pcm_s16le -ac 2 -ar 44100 -t $D

# ---- odd sizes and non-square pixels ----------------------------------------
# testsrc2 rounds its size down to even numbers, so scale to the odd size.
clip odd_size.avi $(vsrc 320x240 25) $(asrc 44100) -vf scale=321:239,setsar=1 \
  -c:v mpeg4 -q:v 5 -c:a libmp3lame -ac 2 -b:a 96k -t $D
clip anamorphic_16x9.mpg $(vsrc 720x576 25) $(asrc 48000) \
  -c:v mpeg2video -b:v 2000k -aspect 16:9 -c:a mp2 -ac 2 -b:a 192k -f vob -t $D
clip anamorphic_16x9.mkv $(vsrc 720x576 25 smptebars) $(asrc 48000) \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -aspect 16:9 -c:a libvorbis -ac 2 -q:a 3 -t $D
clip anamorphic_4x3.mkv $(vsrc 720x576 25) $(asrc 48000) \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -aspect 4:3 -c:a libvorbis -ac 2 -q:a 3 -t $D

# ---- clips to join one after another ------------------------------------------
# Each differs from the others in picture size, frame rate and sample rate, and
# each has its own colour and sound (tone, silence, tone), so a joined output
# shows where every clip begins in both streams.
clip join_1_red_2s.avi -f lavfi -i color=c=red:size=320x240:rate=25:duration=2 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 \
  -c:v mpeg4 -q:v 5 -c:a libmp3lame -ac 2 -ar 44100 -b:a 128k -t 2
clip join_2_green_silent_3s.mp4 -f lavfi -i color=c=green:size=640x360:rate=30:duration=3 \
  -f lavfi -i anullsrc=r=48000:cl=stereo \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -ar 48000 -b:a 96k -t 3
clip join_3_blue_4s.mkv -f lavfi -i color=c=blue:size=176x144:rate=15:duration=4 \
  -f lavfi -i sine=frequency=660:sample_rate=22050:duration=4 \
  -c:v mpeg4 -q:v 5 -c:a libvorbis -ac 1 -ar 22050 -q:a 3 -t 4

# ---- 30 s at 30 fps, for rate changes over a longer cut ----------------------
clip video_30fps_30s.mp4 -f lavfi -i testsrc2=size=160x120:rate=30:duration=30 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -an -t 30

# ---- one frame of 40 ms -------------------------------------------------------
clip one_frame_40ms.avi $(vsrc 320x240 25) -c:v mpeg4 -q:v 5 -frames:v 1

# ---- a name with blanks and non-ASCII characters -----------------------------
clip "name with blanks äöü.mp4" $(vsrc 320x240 25) $(asrc 44100) \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -b:a 96k -t $D

# ---- broken files -------------------------------------------------------------
# The moov atom of h264_aac.mp4 is at the end (no faststart), so its first 30%
# has no index at all.
size=$(stat -c %s "$OUT/h264_aac.mp4")
derive truncated.mp4 head -c $((size * 30 / 100)) "$OUT/h264_aac.mp4"
size=$(stat -c %s "$OUT/avi_mpeg4_mp3.avi")
derive truncated.avi head -c $((size / 2)) "$OUT/avi_mpeg4_mp3.avi"
derive zero_bytes.avi true
# A download cut off half way: the index (moved to the front) still announces
# 10 s, the data stops near 5 s.
clip download_10s.mp4 -f lavfi -i testsrc2=size=160x120:rate=25:duration=10 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -movflags +faststart -t 10
size=$(stat -c %s "$OUT/download_10s.mp4")
derive download_cut_half.mp4 head -c $((size / 2)) "$OUT/download_10s.mp4"
# 64 KiB from SHA-256 in counter mode over a fixed seed: the same bytes on
# every machine and every Python version.
derive random_bytes.mp4 python3 -c '
import hashlib, sys
out = b"".join(hashlib.sha256(b"clivora-fixture-%d" % i).digest() for i in range(2048))
sys.stdout.buffer.write(out)'
derive text_as_video.avi printf '%s\n' \
  "This is a plain text file that only pretends to be a video." \
  "Clivora must refuse it with an error text, not crash or hang."

# ---- fixtures.json ------------------------------------------------------------
python3 - "$OUT" "$WORK/fixtures.json" <<'EOF'
import json, os, subprocess, sys
from fractions import Fraction

out, dest = sys.argv[1], sys.argv[2]
# name -> what the file is meant to be (facts beyond what ffprobe tells)
broken = {
    "truncated.mp4": "first 30% of h264_aac.mp4, moov at the end so no index",
    "truncated.avi": "first half of avi_mpeg4_mp3.avi",
    "zero_bytes.avi": "empty file",
    "download_cut_half.mp4": "first half of download_10s.mp4 (index at the front, announces 10 s)",
    "random_bytes.mp4": "64 KiB of fixed pseudo-random bytes",
    "text_as_video.avi": "a text file",
}
extra = {
    "avi_xvid_divx.avi": {"video_tag": "DIVX"},
    "mpeg2.mpg": {"display_aspect": "16:9"},
    "anamorphic_16x9.mpg": {"display_aspect": "16:9"},
    "anamorphic_16x9.mkv": {"display_aspect": "16:9"},
    "anamorphic_4x3.mkv": {"display_aspect": "4:3"},
    "mkv_h264_vorbis.mkv": {"has_subtitle": True},
    "dvd.vob": {"norm": "ntsc"},
    "dvd_16x9.vob": {"norm": "pal", "display_aspect": "16:9"},
}

def frac(s):
    try:
        f = Fraction(s)
        return f if f > 0 else None
    except (ValueError, ZeroDivisionError, TypeError):
        return None

def plain_aspect(v):
    r = Fraction(v["width"], v["height"])
    return f"{r.numerator}:{r.denominator}"

files = {}
for name in sorted(os.listdir(out)):
    path = os.path.join(out, name)
    if name.startswith(".") or name == "fixtures.json" or not os.path.isfile(path):
        continue
    entry = {"bytes": os.path.getsize(path)}
    if name in broken:
        entry.update(broken=True, note=broken[name])
        files[name] = entry
        continue
    probe = json.loads(subprocess.run(
        ["ffprobe", "-v", "error", "-of", "json", "-show_streams", "-show_format", path],
        check=True, capture_output=True, text=True).stdout)
    streams = probe.get("streams", [])
    v = next((s for s in streams if s["codec_type"] == "video"), None)
    a = next((s for s in streams if s["codec_type"] == "audio"), None)
    entry.update(broken=False, format=probe["format"]["format_name"],
                 duration=round(float(probe["format"].get("duration", 0)), 3),
                 has_video=v is not None, has_audio=a is not None,
                 has_subtitle=any(s["codec_type"] == "subtitle" for s in streams))
    if v:
        fps = frac(v.get("avg_frame_rate")) or frac(v.get("r_frame_rate"))
        entry.update(video_codec=v["codec_name"], width=v["width"], height=v["height"],
                     fps=round(float(fps), 3) if fps else None,
                     fps_fraction=str(fps) if fps else None,
                     sample_aspect=v.get("sample_aspect_ratio", "1:1"),
                     display_aspect=v.get("display_aspect_ratio") or plain_aspect(v))
    if a:
        entry.update(audio_codec=a["codec_name"], sample_rate=int(a["sample_rate"]),
                     channels=a["channels"])
    entry.update(extra.get(name, {}))
    files[name] = entry

with open(dest, "w", encoding="utf-8") as f:
    json.dump({"version": 1, "files": files}, f, indent=2, ensure_ascii=False)
    f.write("\n")
EOF
mv -f "$WORK/fixtures.json" "$OUT/fixtures.json"

echo "$FIXTURES_VERSION" >"$STAMP.tmp"
mv -f "$STAMP.tmp" "$STAMP"
