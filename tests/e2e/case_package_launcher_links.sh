# The installed launcher among planted files: a link at the log's path, a
# FIFO there (with and without a reader), a link at the state directory's
# quibbleton/, and a player's levels folder that is a link to /usr. Nothing
# planted is followed, emptied or removed; the launcher says what it
# refused in one line each and the game plays (the recorded menu session to
# its end, status 0). The levels folder is one link in the run directory,
# however much lies behind it, and the run directory goes when the game ends.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
source "$QB_HELPERS/package.sh"
pkg_start_installed
own="$QB_WORK/state/quibbleton"
mkdir -p -m 700 "$own"
# The player's own bindings: a copy of the installed ones, so that the
# recorded session still matches.
mkdir -p "$QB_WORK/config/quibbleton"
cp "$PKG_DATA/config.txt" "$QB_WORK/config/quibbleton/config.txt"

# expect_console NAME: the console stayed on the start's output.
expect_console() {
  grep -q 'every recorded hash matches$' "$PKG_OUT" || qb_fail "$1: the console is not on the output: $(cat "$PKG_OUT")"
}

# A link at the log's path, to a file of the player's.
echo "the player's own file" >"$QB_WORK/victim.txt"
ln -s "$QB_WORK/victim.txt" "$own/quibbleton.log"
pkg_run log-link QUIBBLETON_REPLAY="$PKG_MENUS_REPLAY"
[ "$PKG_STATUS" = 0 ] || qb_fail "log-link: status $PKG_STATUS: $(cat "$PKG_OUT")"
[ "$(cat "$QB_WORK/victim.txt")" = "the player's own file" ] || qb_fail "log-link: the link's target was written"
[ -L "$own/quibbleton.log" ] || qb_fail "log-link: the link was removed"
pkg_expect_one_line "$PKG_OUT" "^quibbleton: no log file \\($own/quibbleton.log is a link\\); the console stays where it was\$"
expect_console log-link
rm "$own/quibbleton.log"
echo "ok: a link at the log's path is refused"

# A FIFO at the log's path: nobody reads it, then someone holds it open.
mkfifo "$own/quibbleton.log"
for reader in none holding; do
  if [ "$reader" = holding ]; then exec {held}<>"$own/quibbleton.log"; fi
  pkg_run "fifo-$reader" QUIBBLETON_REPLAY="$PKG_MENUS_REPLAY"
  [ "$PKG_STATUS" = 0 ] || qb_fail "fifo-$reader: status $PKG_STATUS: $(cat "$PKG_OUT")"
  [ -p "$own/quibbleton.log" ] || qb_fail "fifo-$reader: the FIFO was replaced"
  pkg_expect_one_line "$PKG_OUT" "^quibbleton: no log file \\($own/quibbleton.log is not a regular file\\); the console stays where it was\$"
  expect_console "fifo-$reader"
  echo "ok: a FIFO at the log's path, reader: $reader"
done
exec {held}>&-
rm "$own/quibbleton.log"

# A link at the state directory's quibbleton/, to a directory of the
# player's that looks like one; with no runtime directory, the run
# directory would go there too.
rm -rf "$own"
mkdir -p "$QB_WORK/victim/run"
echo keep >"$QB_WORK/victim/run/keep"
echo keep >"$QB_WORK/victim/quibbleton.log"
ln -s "$QB_WORK/victim" "$own"
listing() { (cd "$QB_WORK/victim" && find . -printf '%p %s\n' | sort); }
before=$(listing)
pkg_run state-link -u XDG_RUNTIME_DIR XDG_CONFIG_HOME="$QB_WORK/config" QUIBBLETON_REPLAY="$PKG_MENUS_REPLAY"
[ "$PKG_STATUS" = 0 ] || qb_fail "state-link: status $PKG_STATUS: $(cat "$PKG_OUT")"
[ "$(listing)" = "$before" ] || qb_fail "state-link: the link's target changed: $(diff <(echo "$before") <(listing))"
[ "$(cat "$QB_WORK/victim/quibbleton.log")" = keep ] || qb_fail "state-link: the log went through the link"
lines=$(pkg_launcher_lines "$PKG_OUT")
expected="quibbleton: no log file ($own is a link); the console stays where it was
quibbleton: cannot prepare a directory for your own bindings and levels ($own is a link); playing with the installed ones"
[ "$lines" = "$expected" ] || qb_fail "state-link: the launcher said: $lines"
expect_console state-link
rm "$own"
echo "ok: a link at the state directory's quibbleton/ is refused"

# A levels folder that is a link to /usr: one link in the run directory.
mkdir -p "$QB_WORK/share/quibbleton"
ln -s /usr "$QB_WORK/share/quibbleton/levels"
started=$(date +%s.%N)
pkg_start usr-levels XDG_DATA_HOME="$QB_WORK/share" QUIBBLETON_RECORD="$QB_WORK/usr.replay"
pkg_wait_passes "$QB_WORK/usr.replay" 120
took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
made=$(find "$QB_WORK/runtime" "$QB_WORK/state" | wc -l)
[ "$made" -lt 100 ] || qb_fail "usr-levels: the launcher made $made entries"
yours=$(find "$QB_WORK/runtime" -path '*/data/yours')
[ -L "$yours" ] && [ "$(readlink "$yours")" = "$QB_WORK/share/quibbleton/levels" ] ||
  qb_fail "usr-levels: no link data/yours to the levels folder in the run directory (${yours:-none})"
kill -TERM "$PKG_PID"
pkg_wait 30
[ "$PKG_STATUS" = 0 ] || qb_fail "usr-levels: status $PKG_STATUS after TERM"
[ -z "$(ls -A "$QB_WORK/runtime/quibbleton")" ] || qb_fail "usr-levels: the run directory stayed: $(ls -A "$QB_WORK/runtime/quibbleton")"
echo "ok: a levels folder linked to /usr is one link; ${took}s from the start to the game's first pass, $made entries made"
qb_pass
