#!/bin/bash
# Synthesises the game's seven sound effects with sox and encodes them as
# Ogg Vorbis (44100 Hz, mono) into data/.
#
# Needs: sox, libsox-fmt-all, vorbis-tools, python3
#   (apt-get install -y sox libsox-fmt-all vorbis-tools)
# Usage: tools/make_sounds.sh [output-dir]      (default: data/ beside tools/)
#
# Every sox call runs with -R (fixed seeds for noise and dither) and oggenc
# gets a fixed stream serial, so a rerun writes the same files. Each effect is
# freed of any DC offset (high-pass at 25 Hz) and normalised so that the
# decoded Ogg peaks at -1 dBFS: Vorbis moves peaks a
# little, so the level is measured after encoding and corrected once.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../data"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

RATE=44100
# make a mono 44.1 kHz component: gen NAME SYNTH-ARGS... [-- EFFECTS...]
gen() {
    local name=$1; shift
    sox -R -n -r $RATE -c 1 -e floating-point -b 32 "$tmp/$name.wav" "$@"
}

# peak of a file as a linear amplitude (largest of |max| and |min|)
peak() {
    sox -R "$1" -n stat 2>&1 | awk '
        /^Maximum amplitude/ {mx = $3}
        /^Minimum amplitude/ {mn = -$3}
        END {print (mx > mn ? mx : mn)}'
}

# encode NAME: $tmp/NAME.wav -> $out/NAME.ogg at -1 dBFS decoded peak
encode() {
    local name=$1 p g pass
    sox -R "$tmp/$name.wav" -t wavpcm -b 16 "$tmp/$name.pre.wav" gain -6 highpass 25 norm -1
    oggenc -Q -q 6 --serial 4242 -o "$out/$name.ogg" "$tmp/$name.pre.wav"
    for pass in 1 2; do
        p=$(peak "$out/$name.ogg")
        g=$(python3 -c "import math; print('%.3f' % (20 * math.log10(10 ** (-1 / 20) / $p)))")
        sox -R "$tmp/$name.pre.wav" -t wavpcm -b 16 "$tmp/$name.fix.wav" gain "$g"
        mv "$tmp/$name.fix.wav" "$tmp/$name.pre.wav"
        oggenc -Q -q 6 --serial 4242 -o "$out/$name.ogg" "$tmp/$name.pre.wav"
    done
    echo "wrote $out/$name.ogg (peak $(peak "$out/$name.ogg"))"
}

# hero_bounce_a: a soft, low thump. A sine falling 190 -> 55 Hz plus a puff
# of low-passed noise for the contact.
gen b_tone synth 0.20 sine 190-55 gain -10 fade q 0.003 0.20 0.17
gen b_puff synth 0.05 brownnoise gain -10 lowpass 700 fade q 0.001 0.05 0.045
sox -R -m -v 1.0 "$tmp/b_tone.wav" -v 0.5 "$tmp/b_puff.wav" "$tmp/hero_bounce_a.wav" lowpass 1500
encode hero_bounce_a

# hero_hit_a: a short harsh buzz. Square and sawtooth a fifth apart, chopped
# at 40 Hz and overdriven. Kept short: it restarts on every frame of contact.
gen h_sq synth 0.16 square 98 gain -10 tremolo 40 90
gen h_saw synth 0.16 sawtooth 147 gain -10
sox -R -m "$tmp/h_sq.wav" "$tmp/h_saw.wav" "$tmp/hero_hit_a.wav" \
    overdrive 18 lowpass 3500 fade t 0.004 0.16 0.06
encode hero_hit_a

# hero_attack_a: a zap with a whoosh. A falling sawtooth sweep with a
# detuned square under it, and a band of noise that swells and dies.
gen a_zap synth 0.32 sawtooth 2200-180 gain -10 fade t 0.002 0.32 0.28
gen a_sub synth 0.32 square 1100-95 gain -10 fade t 0.002 0.32 0.28
gen a_air synth 0.32 whitenoise gain -10 bandpass 2500 1500h fade h 0.08 0.32 0.22
sox -R -m -v 0.7 "$tmp/a_zap.wav" -v 0.35 "$tmp/a_sub.wav" -v 0.6 "$tmp/a_air.wav" \
    "$tmp/hero_attack_a.wav" phaser 0.8 0.74 3 0.4 0.5 -t lowpass 7000
encode hero_attack_a

# enemy_tagged_a: a rising blip, two quick steps up (triangle: bright but
# not as loud as a square wave would be).
gen t_1 synth 0.07 triangle 520/780 gain -10 fade q 0.002 0.07 0.01
gen t_2 synth 0.11 triangle 780/1560 gain -10 fade q 0.002 0.11 0.09
sox -R "$tmp/t_1.wav" "$tmp/t_2.wav" "$tmp/enemy_tagged_a.wav" lowpass 5000
encode enemy_tagged_a

# enemy_exploding_a: one second of fizzing, rising tone while the enemy
# shakes: a sawtooth sweeping up with a fast wobble, over hissing noise.
gen e_tone synth 1.0 sawtooth 180/1400 gain -10 tremolo 14 60 fade t 0.05 1.0 0.06
gen e_fizz synth 1.0 whitenoise gain -10 highpass 3000 tremolo 23 80 fade t 0.6 1.0 0.06
sox -R -m -v 0.8 "$tmp/e_tone.wav" -v 0.45 "$tmp/e_fizz.wav" "$tmp/enemy_exploding_a.wav" \
    lowpass 9000
encode enemy_exploding_a

# explosion_a: a noise burst that decays, with a low boom under it. The
# logarithmic fades fall a steady number of dB per second, like a real decay.
gen x_noise synth 1.50 brownnoise gain -10 lowpass 2200 fade q 0.003 fade l 0 1.50 1.49
gen x_crack synth 0.12 whitenoise gain -10 lowpass 5000 fade q 0.001 0.12 0.11
gen x_boom synth 1.00 sine 70-28 gain -10 fade q 0.004 fade l 0 1.00 0.99
sox -R -m -v 1.0 "$tmp/x_noise.wav" -v 0.35 "$tmp/x_crack.wav" -v 0.9 "$tmp/x_boom.wav" \
    "$tmp/explosion_a.wav" overdrive 6 trim 0 0.70 fade t 0 0.70 0.10
encode explosion_a

# powerup_taken_a: a bright two-note chime, C6 then G6, each a sine with a
# quieter octave, ringing out with an exponential decay.
gen p_1 synth 1.20 sine 1046.5 sine 2093 gain -10 remix 1v0.8,2v0.2 fade q 0.006 fade l 0 1.20 1.19
gen p_2 synth 1.20 sine 1568 sine 3136 gain -10 remix 1v0.8,2v0.2 fade q 0.006 fade l 0 1.20 1.19 pad 0.09
sox -R -m "$tmp/p_1.wav" "$tmp/p_2.wav" "$tmp/powerup_taken_a.wav" trim 0 0.50 fade t 0 0.50 0.08
encode powerup_taken_a
