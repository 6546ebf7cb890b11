#!/usr/bin/env bash
# Authors the benchmark DVD into OUTDIR (kept once complete): twelve titles in
# one PAL title set, eleven of 1 to 3 s and the last of 60 s, as the folder
# OUTDIR/disc and the image OUTDIR/disc.iso.
set -euo pipefail
OUT=$1
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
[ -f "$OUT/.complete" ] && exit 0
WORK=$(mktemp -d "$OUT/.work.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export VIDEO_FORMAT=PAL
FF=(ffmpeg -nostdin -hide_banner -loglevel error -y)
PGCS=""
for t in $(seq 1 12); do
  d=$(( t == 12 ? 60 : 1 + t % 3 ))
  "${FF[@]}" -f lavfi -i "testsrc=s=352x288:r=25:d=$d" -f lavfi -i "sine=f=$((200 + 50 * t)):r=48000:d=$d" \
    -af "pan=stereo|c0=c0|c1=c0" -c:v mpeg2video -g 12 -b:v 1500k -aspect 4:3 \
    -c:a ac3 -b:a 192k -f dvd "t$t.mpg"
  PGCS="$PGCS<pgc><vob file=\"t$t.mpg\"/></pgc>"
done
cat > dvd.xml <<XML
<dvdauthor dest="disc"><vmgm/><titleset><titles>
<video format="pal" aspect="4:3" resolution="352x288"/><audio lang="en"/>
$PGCS
</titles></titleset></dvdauthor>
XML
dvdauthor -x dvd.xml > dvdauthor.log 2>&1 || { cat dvdauthor.log >&2; exit 1; }
genisoimage -quiet -dvd-video -V "BENCH DISC" -o disc.iso disc
rm -rf "$OUT/disc" "$OUT/disc.iso"
mv disc disc.iso "$OUT/"
touch "$OUT/.complete"
