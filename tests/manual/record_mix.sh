# Records the real game's mixed sound output (SDL's disk audio driver, the
# default volume) while a level is played through the window under Xvfb, and
# prints its levels with tools/mix_stats.py. Not a CTest case: the mix
# depends on real-time timing. Run it by hand after a build:
#   bash tests/manual/record_mix.sh build/quibbleton . [SCENE] [OUT.raw]
# SCENE:
#   chain  (default) the hero stands beside an enemy holding fire while three
#          more creep in: the first burst sets the others off, and the hero
#          stays in the sparks of all four;
#   crowd  four enemies touch the hero, which holds fire: they are tagged in
#          the same frame and burst together, over the hero;
#   map1   the first shipped level, fire held.
# The chain and crowd scenes are tests/levels/chain.txt and crowd.txt, which
# the actors' cases play too.
# Each records until the level is cleared or the hero is out of energy, and
# three seconds more.
# OUT.raw keeps the recording (44100 Hz, signed 16-bit, stereo).
source "$(dirname "$0")/../e2e/helpers/harness.sh" "$1" "$2"
source "$QB_HELPERS/actors.sh"
scene=${3:-chain}
keep=${4:-}
case $scene in
  chain|crowd) actors_use_level "$scene" ;;
  map1) ;;
  *) echo "unknown scene $scene" >&2; exit 2 ;;
esac
raw="$QB_WORK/mix.raw"
FLOW_GAME_ENV+=(SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$raw")
qb_start_x
actors_start_level space
# "Well done!" or "Game Over!"
until grep -q '^add message text=' "$QB_OUT"; do
  qb_running || qb_fail "the game ended"
  sleep 0.1
done
sleep 3  # bursts still under way ring out
xdotool keyup space
qb_term
qb_wait_exit 30
echo "scene $scene:"
python3 "$QB_ROOT/tools/mix_stats.py" "$raw"
if grep -qxF "add message text=Game Over!" "$QB_OUT"; then echo "(the hero ran out of energy)"; fi
if [ -n "$keep" ]; then cp "$raw" "$keep"; fi
qb_pass
