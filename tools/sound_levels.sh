#!/bin/bash
# Prints each sound file's length, decoded peak and RMS (dBFS, from sox's
# stats) and the RMS of what lies above 1 kHz (sox's sinc high-pass).
# Usage: tools/sound_levels.sh [FILE...]        (default: data/*.ogg)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then set -- "$here"/../data/*.ogg; fi
printf "%-24s %8s %8s %8s %10s\n" file length peak rms "rms >1kHz"
for f in "$@"; do
  s=$(sox "$f" -n stats 2>&1)
  pk=$(awk '/^Pk lev dB/ {print $4}' <<<"$s")
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$s")
  hf=$(sox "$f" -n sinc 1000 stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
  printf "%-24s %7.3fs %8.2f %8.2f %10.2f\n" "$(basename "$f")" "$(soxi -D "$f")" "$pk" "$rms" "$hf"
done
