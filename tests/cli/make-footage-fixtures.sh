#!/usr/bin/env bash
# Makes the short clips of real-world footage the footage tests read, with
# Debian's ffmpeg tool (lavfi sources only), into OUTDIR:
#   rotated.mp4      320x180 H.264 turned by a display matrix (written by a stream copy)
#   pq.mp4           10-bit PQ (BT.2020) HEVC with mastering metadata, peak 4000 nits
#   hi422.mkv        10-bit 4:2:2 H.264, SDR
#   interlaced.mpg   top-field-first interlaced MPEG-2
#   progressive.mpg  the same progressive
#   two-tracks.mkv   video with an English (stereo) and a German (mono) audio track,
#                    the German one flagged default
#   subtitled.mp4    video with subtitled.srt and subtitled.de.srt beside it
#   text-subs.mkv    video with a SubRip stream inside
#   picture-subs.mpg 352x288 MPEG-2 with a DVD subpicture stream inside (a white
#                    bar, x 56-295, y 220-259, from 0.2 to 1.8 s), made by spumux
#   vfr.mkv          30 fps for a second, then 10 fps, with sound throughout
#
#   make-footage-fixtures.sh OUTDIR
#
# Idempotent: clips that exist are kept; each is written under a temporary
# name first. FOOTAGE_VERSION marks a complete set of this recipe.
set -euo pipefail

FOOTAGE_VERSION=5
OUT=${1:?usage: $0 OUTDIR}
mkdir -p "$OUT"
STAMP="$OUT/.footage-complete"
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$FOOTAGE_VERSION" ]; then exit 0; fi
rm -f "$OUT"/*.mp4 "$OUT"/*.mkv "$OUT"/*.mpg "$OUT"/*.srt

FF=(ffmpeg -nostdin -hide_banner -loglevel error -y)
PIC=(-f lavfi -i "testsrc2=size=320x180:rate=25:duration=1")
SND=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1")

# make NAME FFMPEG-ARGS...: the arguments with NAME's temporary path last.
make() {
  local name=$1
  shift
  local tmp="$OUT/.part-$name"
  "${FF[@]}" "$@" -f "$(case $name in *.mp4) echo mp4 ;; *.mkv) echo matroska ;; *) echo mpeg ;; esac)" "$tmp"
  mv -f "$tmp" "$OUT/$name"
}

make upright.mp4 "${PIC[@]}" "${SND[@]}" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -c:a aac -shortest
# The mov muxer of FFmpeg 5.1 turns the "rotate" tag into a display matrix.
make rotated.mp4 -i "$OUT/upright.mp4" -c copy -metadata:s:v:0 rotate=90
make pq.mp4 "${PIC[@]}" \
  -vf "format=yuv420p10le,setparams=color_primaries=bt2020:color_trc=smpte2084:colorspace=bt2020nc" \
  -c:v libx265 -preset ultrafast \
  -x265-params "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(40000000,50):max-cll=1000,400" \
  -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -tag:v hvc1
make hi422.mkv "${PIC[@]}" -c:v libx264 -preset ultrafast -pix_fmt yuv422p10le
make interlaced.mpg -f lavfi -i "testsrc2=size=320x240:rate=50:duration=2" -vf tinterlace=mode=interleave_top,setfield=tff \
  -c:v mpeg2video -flags +ildct+ilme -top 1 -b:v 2M
make progressive.mpg -f lavfi -i "testsrc2=size=320x240:rate=25:duration=2" -c:v mpeg2video -b:v 2M
make two-tracks.mkv "${PIC[@]}" "${SND[@]}" -f lavfi -i "sine=frequency=880:sample_rate=48000:duration=1" \
  -map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac \
  -ac:a:0 2 -ac:a:1 1 -metadata:s:a:0 language=eng -metadata:s:a:1 language=ger \
  -disposition:a:0 0 -disposition:a:1 default -shortest
make subtitled.mp4 "${PIC[@]}" "${SND[@]}" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -c:a aac -shortest
printf '1\r\n00:00:00,000 --> 00:00:01,000\r\nHello there\r\n' > "$OUT/subtitled.srt"
printf '1\n00:00:00,000 --> 00:00:01,000\nHallo\n' > "$OUT/subtitled.de.srt"
make text-subs.mkv "${PIC[@]}" -i "$OUT/subtitled.srt" -map 0:v -map 1:s -c:v libx264 \
  -preset ultrafast -pix_fmt yuv420p -c:s srt -metadata:s:s:0 language=eng
# A subpicture needs a DVD-shaped program stream to be muxed into.
"${FF[@]}" -f lavfi -i "testsrc2=size=352x288:rate=25:duration=2" -c:v mpeg2video -g 12 \
  -b:v 1500k -aspect 4:3 -f dvd "$OUT/.part-plain.mpg"
"${FF[@]}" -f lavfi -i "color=c=black@0.0:s=352x288,format=rgba" \
  -f lavfi -i "color=c=white:s=240x40,format=rgba" \
  -filter_complex "[0][1]overlay=56:220" -frames:v 1 "$OUT/.part-subtitle.png"
cat > "$OUT/.part-subtitle.xml" <<XML
<subpictures format="PAL">
  <stream><spu start="00:00:00.20" end="00:00:01.80" image="$OUT/.part-subtitle.png"/></stream>
</subpictures>
XML
VIDEO_FORMAT=PAL spumux -m dvd -s 0 "$OUT/.part-subtitle.xml" < "$OUT/.part-plain.mpg" \
  > "$OUT/.part-picture-subs.mpg" 2> "$OUT/.part-spumux.log" || {
  cat "$OUT/.part-spumux.log" >&2
  exit 1
}
mv -f "$OUT/.part-picture-subs.mpg" "$OUT/picture-subs.mpg"
rm -f "$OUT"/.part-plain.mpg "$OUT"/.part-subtitle.* "$OUT/.part-spumux.log"
make vfr.mkv -f lavfi -i "testsrc2=size=320x180:rate=30:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" \
  -vf "select='lt(t\,1)+not(mod(n\,3))'" -vsync vfr -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -c:a aac -shortest
echo "$FOOTAGE_VERSION" > "$STAMP"
