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
# decoded Ogg peaks at the level of its role (the PEAK_ settings below).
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

# encode NAME PEAK: $tmp/NAME.wav -> $out/NAME.ogg, its decoded peak at PEAK
# dBFS (negative). Vorbis moves peaks a little, so the level is measured
# after encoding and corrected twice.
encode() {
    local name=$1 target=$2 p g pass
    sox -R "$tmp/$name.wav" -t wavpcm -b 16 "$tmp/$name.pre.wav" gain -6 highpass 25 norm "$target"
    oggenc -Q -q 6 --serial 4242 -o "$out/$name.ogg" "$tmp/$name.pre.wav"
    for pass in 1 2; do
        p=$(peak "$out/$name.ogg")
        g=$(python3 -c "import math; print('%.3f' % (20 * math.log10(10 ** ($target / 20) / $p)))")
        sox -R "$tmp/$name.pre.wav" -t wavpcm -b 16 "$tmp/$name.fix.wav" gain "$g"
        mv "$tmp/$name.fix.wav" "$tmp/$name.pre.wav"
        oggenc -Q -q 6 --serial 4242 -o "$out/$name.ogg" "$tmp/$name.pre.wav"
    done
    echo "wrote $out/$name.ogg (peak $(peak "$out/$name.ogg"))"
}

# Levels by role, at the decoded peak: the explosion, the payoff, and the
# fragment's chime stand out; the frequent sounds sit under them. The hit is
# far below the rest: every spark touching the hero starts it again in each
# frame, and SDL_mixer starts every sound asked for within one 2048-sample
# mixing chunk at the same sample, so up to 32 copies add up in phase. At the
# default volume (42 of 128) 32 hits at -26 dBFS peak at -5.6 dBFS together,
# which leaves room for the bursts that ring over them.
PEAK_EXPLOSION=-6
PEAK_POWERUP=-12
PEAK_EXPLODING=-14
PEAK_TAGGED=-15
PEAK_ATTACK=-13
PEAK_BOUNCE=-14
PEAK_HIT=-27

# hero_bounce_a: a thump with a knock in it. A sine falling 190 -> 55 Hz and a
# puff of low noise for the body; a short wooden "tock" (two sines near 1.4
# and 2.9 kHz over a click of noise) so the bounce is heard on small speakers.
gen b_tone synth 0.16 sine 190-55 gain -10 fade q 0.003 0.16 0.13
gen b_puff synth 0.05 brownnoise gain -10 lowpass 700 fade q 0.001 0.05 0.045
gen b_tock synth 0.06 sine 1420 sine 2870 gain -10 remix 1v0.7,2v0.3 fade q 0.001 fade l 0 0.06 0.059
gen b_click synth 0.012 whitenoise gain -10 bandpass 3200 2000h fade q 0.0005 0.012 0.011
sox -R -m -v 1.0 "$tmp/b_tone.wav" -v 0.5 "$tmp/b_puff.wav" -v 1.6 "$tmp/b_tock.wav" \
    -v 1.0 "$tmp/b_click.wav" "$tmp/hero_bounce_a.wav" lowpass 6000
encode hero_bounce_a $PEAK_BOUNCE

# hero_hit_a: a sting, 35 ms: a gritty square buzz with a crackle of noise
# on top, dying fast. Shorter than one mixing chunk, so the copies started in
# one chunk are over before the next chunk's copies begin.
gen h_sq synth 0.035 square 180 gain -10
gen h_saw synth 0.035 sawtooth 271 gain -10
gen h_crk synth 0.035 whitenoise gain -10 bandpass 2600 1800h
sox -R -m -v 0.6 "$tmp/h_sq.wav" -v 0.5 "$tmp/h_saw.wav" -v 0.6 "$tmp/h_crk.wav" "$tmp/hero_hit_a.wav" \
    overdrive 12 lowpass 5000 fade q 0.001 fade l 0 0.0345 0.0315
encode hero_hit_a $PEAK_HIT

# hero_attack_a: a zap with a whoosh. A falling sawtooth sweep with a
# detuned square under it, and a band of noise that swells and dies.
gen a_zap synth 0.32 sawtooth 2200-180 gain -10 fade t 0.002 0.32 0.28
gen a_sub synth 0.32 square 1100-95 gain -10 fade t 0.002 0.32 0.28
gen a_air synth 0.32 whitenoise gain -10 bandpass 2500 1500h fade h 0.08 0.32 0.22
sox -R -m -v 0.7 "$tmp/a_zap.wav" -v 0.35 "$tmp/a_sub.wav" -v 0.6 "$tmp/a_air.wav" \
    "$tmp/hero_attack_a.wav" phaser 0.8 0.74 3 0.4 0.5 -t lowpass 7000
encode hero_attack_a $PEAK_ATTACK

# enemy_tagged_a: a rising blip, two quick steps up (triangle: bright but
# not as loud as a square wave would be).
gen t_1 synth 0.07 triangle 520/780 gain -10 fade q 0.002 0.07 0.01
gen t_2 synth 0.11 triangle 780/1560 gain -10 fade q 0.002 0.11 0.09
sox -R "$tmp/t_1.wav" "$tmp/t_2.wav" "$tmp/enemy_tagged_a.wav" lowpass 5000
encode enemy_tagged_a $PEAK_TAGGED

# enemy_exploding_a: one second of fizzing, rising tone while the enemy
# shakes: a sawtooth sweeping up with a fast wobble, over hissing noise.
gen e_tone synth 1.0 sawtooth 180/1400 gain -10 tremolo 14 60 fade t 0.05 1.0 0.06
gen e_fizz synth 1.0 whitenoise gain -10 highpass 3000 tremolo 23 80 fade t 0.6 1.0 0.06
sox -R -m -v 0.8 "$tmp/e_tone.wav" -v 0.45 "$tmp/e_fizz.wav" "$tmp/enemy_exploding_a.wav" \
    lowpass 9000
encode enemy_exploding_a $PEAK_EXPLODING

# explosion_a: a crack, a roar of noise and a deep boom under it, driven
# into soft clipping so that it is loud for its peak (a crest factor near
# 2.5), holding for almost half a second and dying away.
gen x_noise synth 1.00 brownnoise gain -10 lowpass 2500
gen x_hiss synth 1.00 pinknoise gain -10 highpass 1500 fade q 0.002 fade l 0 0.45 0.44
gen x_crack synth 0.10 whitenoise gain -10 lowpass 6000 fade q 0.001 0.10 0.09
gen x_boom synth 1.00 sine 80-30 gain -10
sox -R -m -v 1.0 "$tmp/x_noise.wav" -v 0.35 "$tmp/x_hiss.wav" -v 0.45 "$tmp/x_crack.wav" \
    -v 1.0 "$tmp/x_boom.wav" "$tmp/explosion_a.wav" \
    norm -3 overdrive 20 lowpass 4000 norm -3 contrast 80 fade q 0.003 0.90 0.45
encode explosion_a $PEAK_EXPLOSION

# powerup_taken_a: a bright two-note chime, C6 then G6, each a sine with a
# quieter octave; the first note stops as the second begins (two notes
# ringing together would peak higher for the same loudness), and the second
# rings out.
gen p_1 synth 0.09 sine 1046.5 sine 2093 gain -10 remix 1v0.85,2v0.15 fade q 0.004 0.09 0.02
gen p_2 synth 0.51 sine 1568 sine 3136 gain -10 remix 1v0.85,2v0.15 fade q 0.004 0.51 0.40
sox -R "$tmp/p_1.wav" "$tmp/p_2.wav" "$tmp/powerup_taken_a.wav"
encode powerup_taken_a $PEAK_POWERUP
