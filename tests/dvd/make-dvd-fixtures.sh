#!/usr/bin/env bash
# Authors the test DVD with Debian's ffmpeg, spumux, dvdauthor and
# genisoimage (lavfi sources only, nothing is downloaded), into OUTDIR:
#
#   OUTDIR/disc/VIDEO_TS/   the DVD as a folder
#   OUTDIR/disc.iso         the same as an ISO image, volume label "CLIVORA DISC"
#   OUTDIR/notdvd/          a folder with files that is no DVD
#   OUTDIR/twins/VIDEO_TS/  a second DVD for loading, as a folder
#   OUTDIR/twins.iso        the same as an ISO image, volume label "MY:DVD/1"
#
# The disc (PAL, 25 fps, every title in a title set of its own shape):
#   title 1  4 s   352x288 4:3   chapters at 0, 1.44, 2.88 s
#            audio 0x80 AC-3 6 ch 440 Hz "en", 0x81 AC-3 2 ch 1000 Hz "fr"
#            subpicture 0x20 "de": a white bar (x 56-295, y 220-259) from 1.0 to 3.5 s
#            on a plain dark blue picture
#   title 2  6 s   720x576 16:9  interlaced, top field first, moving bars
#            chapters at 0, 2.88 s; audio 0x80 AC-3 2 ch 660 Hz "it"
#   title 3  2 s   352x288 4:3   one chapter; audio 0xC0 MPEG 2 ch 300 Hz, no language
#   title 4  3 s   352x288 4:3   chapters at 0, 0.96, 1.92 s; same set and audio as title 3
#
# The second disc (PAL, 25 fps, a title set for each title):
#   title 1  2 s   352x288 4:3   one chapter; audio 0x80 AC-3 1 ch "en"
#   title 2  3 s   720x576 4:3   one chapter; noise at 8500 kbit/s (the whole
#            stream near 8.9 Mbit/s); audio 0x80 AC-3 2 ch
#   title 3  3 s   720x576 4:3   chapters at 0, 1.44 s; audio 0x80 AC-3 6 ch
# so titles 2 and 3 share the longest duration.
# Chapter points sit on the 12-picture (0.48 s) GOPs, where dvdauthor puts cells.
#
# Idempotent: a complete set (stamp of FIXTURES_VERSION) is kept; anything
# else is made again in a work folder and moved in place when complete.
set -euo pipefail

FIXTURES_VERSION=3

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
OUT=$1
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
STAMP="$OUT/.fixtures-complete"
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$FIXTURES_VERSION" ]; then
  exit 0
fi

for tool in ffmpeg spumux dvdauthor genisoimage; do
  command -v "$tool" >/dev/null || { echo "make-dvd-fixtures: $tool not found" >&2; exit 1; }
done

find "$OUT" -mindepth 1 -maxdepth 1 -name '.work.*' -mmin +30 -exec rm -rf {} +
WORK=$(mktemp -d "$OUT/.work.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
trap 'exit 1' INT TERM HUP
cd "$WORK"

export VIDEO_FORMAT=PAL
FF=(ffmpeg -nostdin -hide_banner -loglevel error -y)
GOP=(-c:v mpeg2video -g 12)

# Title 1: two AC-3 streams of different tones, and a subpicture stream.
"${FF[@]}" -f lavfi -i "color=c=0x203080:s=352x288:r=25:d=4" \
  -f lavfi -i "sine=f=440:r=48000:d=4" -f lavfi -i "sine=f=1000:r=48000:d=4" \
  -filter_complex "[1]pan=5.1(side)|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[a6];[2]pan=stereo|c0=c0|c1=c0[a2]" \
  -map 0:v -map "[a6]" -map "[a2]" "${GOP[@]}" -b:v 1500k -aspect 4:3 \
  -c:a ac3 -b:a 192k -f dvd title1-plain.mpg
"${FF[@]}" -f lavfi -i "color=c=black@0.0:s=352x288,format=rgba" \
  -f lavfi -i "color=c=white:s=240x40,format=rgba" \
  -filter_complex "[0][1]overlay=56:220" -frames:v 1 subtitle.png
cat > subtitle.xml <<'XML'
<subpictures format="PAL">
  <stream><spu start="00:00:01.00" end="00:00:03.50" image="subtitle.png"/></stream>
</subpictures>
XML
spumux -m dvd -s 0 subtitle.xml < title1-plain.mpg > title1.mpg 2> spumux.log || {
  cat spumux.log >&2
  exit 1
}

# Title 2: 50 pictures a second woven into 25 interlaced frames, so that the
# two fields of a frame differ where the bars move.
"${FF[@]}" -f lavfi -i "smptebars=s=720x576:r=50:d=6,scroll=h=0.01,tinterlace=mode=interleave_top,setfield=tff" \
  -f lavfi -i "sine=f=660:r=48000:d=6" -filter_complex "[1]pan=stereo|c0=c0|c1=c0[a]" \
  -map 0:v -map "[a]" "${GOP[@]}" -flags +ilme+ildct -top 1 -b:v 4000k -aspect 16:9 \
  -c:a ac3 -b:a 192k -f dvd title2.mpg

# Titles 3 and 4: MPEG audio.
for t in 3:2 4:3; do
  "${FF[@]}" -f lavfi -i "testsrc=s=352x288:r=25:d=${t#*:}" -f lavfi -i "sine=f=300:r=48000:d=${t#*:}" \
    -af "pan=stereo|c0=c0|c1=c0" "${GOP[@]}" -b:v 1500k -aspect 4:3 \
    -c:a mp2 -b:a 192k -f dvd "title${t%:*}.mpg"
done

cat > dvd.xml <<'XML'
<dvdauthor dest="disc">
  <vmgm/>
  <titleset>
    <titles>
      <video format="pal" aspect="4:3" resolution="352x288"/>
      <audio lang="en"/>
      <audio lang="fr"/>
      <subpicture lang="de"/>
      <pgc><vob file="title1.mpg" chapters="0,1.44,2.88"/></pgc>
    </titles>
  </titleset>
  <titleset>
    <titles>
      <video format="pal" aspect="16:9" widescreen="nopanscan"/>
      <audio lang="it"/>
      <pgc><vob file="title2.mpg" chapters="0,2.88"/></pgc>
    </titles>
  </titleset>
  <titleset>
    <titles>
      <video format="pal" aspect="4:3" resolution="352x288"/>
      <pgc><vob file="title3.mpg"/></pgc>
      <pgc><vob file="title4.mpg" chapters="0,0.96,1.92"/></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
dvdauthor -x dvd.xml > dvdauthor.log 2>&1 || { cat dvdauthor.log >&2; exit 1; }
genisoimage -quiet -dvd-video -V "CLIVORA DISC" -o disc.iso disc

# The second disc.
"${FF[@]}" -f lavfi -i "testsrc=s=352x288:r=25:d=2" -f lavfi -i "sine=f=500:r=48000:d=2" \
  -ac 1 "${GOP[@]}" -b:v 1500k -aspect 4:3 -c:a ac3 -b:a 96k -f dvd twin1.mpg
"${FF[@]}" -f lavfi -i "color=c=gray:s=720x576:r=25:d=3,noise=alls=90:allf=t+u" \
  -f lavfi -i "sine=f=700:r=48000:d=3" -af "pan=stereo|c0=c0|c1=c0" "${GOP[@]}" \
  -b:v 8500k -minrate 8500k -maxrate 8500k -bufsize 1835k -aspect 4:3 \
  -c:a ac3 -b:a 192k -f dvd twin2.mpg
"${FF[@]}" -f lavfi -i "testsrc=s=720x576:r=25:d=3" -f lavfi -i "sine=f=900:r=48000:d=3" \
  -af "pan=5.1(side)|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" "${GOP[@]}" -b:v 3000k \
  -aspect 4:3 -c:a ac3 -b:a 384k -f dvd twin3.mpg
cat > twins.xml <<'XML'
<dvdauthor dest="twins">
  <vmgm/>
  <titleset>
    <titles>
      <video format="pal" aspect="4:3" resolution="352x288"/>
      <audio lang="en"/>
      <pgc><vob file="twin1.mpg"/></pgc>
    </titles>
  </titleset>
  <titleset>
    <titles>
      <video format="pal" aspect="4:3"/>
      <pgc><vob file="twin2.mpg"/></pgc>
    </titles>
  </titleset>
  <titleset>
    <titles>
      <video format="pal" aspect="4:3"/>
      <pgc><vob file="twin3.mpg" chapters="0,1.44"/></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
dvdauthor -x twins.xml > twins.log 2>&1 || { cat twins.log >&2; exit 1; }
genisoimage -quiet -dvd-video -V "MY:DVD/1" -o twins.iso twins

mkdir -p notdvd/VIDEO_TS
echo "not a DVD" > notdvd/readme.txt
cp subtitle.png notdvd/VIDEO_TS/VIDEO_TS.IFO

rm -rf "$OUT/disc" "$OUT/disc.iso" "$OUT/notdvd" "$OUT/twins" "$OUT/twins.iso"
mv disc disc.iso notdvd twins twins.iso "$OUT/"
echo "$FIXTURES_VERSION" > "$STAMP"
