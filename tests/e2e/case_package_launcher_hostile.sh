# The installed launcher in the sessions that broke it: standard output and
# error closed with no log to be had (no HOME, or a state directory that
# cannot be made), a relative HOME, no HOME at all. Each start plays the
# recorded menu session to its end (status 0: the game ran, and every hash
# matched), writes nothing into the installed tree or the player's working
# directory, says what it could not do in one line where it can, and never
# copies its own output into a file (pkg_wait fails past 10 MB). A TERM
# stops it even then.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
source "$QB_HELPERS/package.sh"
pkg_start_installed

echo "not a directory" >"$QB_WORK/state-file"
snapshot() { pkg_installed_tree; find "$QB_WORK/elsewhere" | sort; }
before=$(snapshot)

# name | --closed or "" | what the launcher says (extended regex; "" when it
# cannot: its output is closed) | env arguments. With the output closed, the
# sound fails too: the game then writes on its standard error, and the
# launcher starts it again without sound.
rows=(
  "closed-no-home|--closed||-u HOME -u XDG_STATE_HOME SDL_AUDIODRIVER=nonexistent"
  "closed-state-unwritable|--closed||XDG_STATE_HOME=$QB_WORK/state-file SDL_AUDIODRIVER=nonexistent"
  "relative-home|||-u XDG_STATE_HOME HOME=home"
  "no-home|||-u HOME -u XDG_STATE_HOME"
  "state-unwritable|||XDG_STATE_HOME=$QB_WORK/state-file"
)
expect_line=(
  ""
  ""
  "^quibbleton: no log file \\(neither XDG_STATE_HOME nor HOME is an absolute path\\); the console stays where it was\$"
  "^quibbleton: no log file \\(neither XDG_STATE_HOME nor HOME is an absolute path\\); the console stays where it was\$"
  "^quibbleton: no log file \\($QB_WORK/state-file: Not a directory\\); the console stays where it was\$"
)
for i in "${!rows[@]}"; do
  IFS='|' read -r name closed _ env <<<"${rows[$i]}"
  read -r -a env_args <<<"$env"
  if [ -n "$closed" ]; then
    pkg_run --closed "$name" "${env_args[@]}" QUIBBLETON_REPLAY="$PKG_MENUS_REPLAY"
  else
    pkg_run "$name" "${env_args[@]}" QUIBBLETON_REPLAY="$PKG_MENUS_REPLAY"
  fi
  [ "$PKG_STATUS" = 0 ] || qb_fail "$name: status $PKG_STATUS, expected 0: $(cat "$PKG_OUT")"
  if [ -n "${expect_line[$i]}" ]; then
    pkg_expect_one_line "$PKG_OUT" "${expect_line[$i]}"
    grep -q 'every recorded hash matches$' "$PKG_OUT" || qb_fail "$name: the console did not stay on the output"
  fi
  [ "$(snapshot)" = "$before" ] ||
    qb_fail "$name: the installed tree or the working directory changed: $(diff <(echo "$before") <(snapshot))"
  echo "ok: $name"
done

# TERM, with the output closed and no log: the game quits, and so does the
# launcher; the recording is whole.
pkg_start --closed term -u HOME -u XDG_STATE_HOME SDL_AUDIODRIVER=nonexistent QUIBBLETON_RECORD="$QB_WORK/term.replay"
pkg_wait_passes "$QB_WORK/term.replay"
kill -TERM "$PKG_PID"
pkg_wait 30
[ "$PKG_STATUS" = 0 ] || qb_fail "term: status $PKG_STATUS after TERM, expected 0 (the game's own)"
tail -n 1 "$QB_WORK/term.replay" | grep -qE '^end [0-9]+ [0-9a-f]{16} stop$' ||
  qb_fail "term: the recording does not end with its end line: $(tail -n 2 "$QB_WORK/term.replay")"
echo "ok: TERM stops it"
qb_pass
