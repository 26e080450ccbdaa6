# A relative QUIBBLETON_RECORD through the installed launcher is taken from
# where the player started it, with the installed files and with a player's
# own (a run directory): the recording is there, whole, after the game
# ends, nothing is written into the installed tree, and a relative
# QUIBBLETON_REPLAY of it from there matches every recorded hash.
source "$(dirname "$0")/helpers/harness.sh" "$@"
source "$QB_HELPERS/flow.sh"
source "$QB_HELPERS/package.sh"
pkg_start_installed
mkdir -p "$QB_WORK/config/quibbleton"
cp "$PKG_DATA/config.txt" "$QB_WORK/config/quibbleton/config.txt"
before=$(pkg_installed_tree)

for files in installed own; do
  player=()
  if [ "$files" = own ]; then player=(XDG_CONFIG_HOME="$QB_WORK/config"); fi
  recording="$QB_WORK/elsewhere/$files.replay"
  pkg_start "record-$files" "${player[@]}" QUIBBLETON_RECORD="$files.replay"
  pkg_wait_passes "$recording"
  kill -TERM "$PKG_PID"
  pkg_wait 30
  [ "$PKG_STATUS" = 0 ] || qb_fail "record-$files: status $PKG_STATUS: $(cat "$PKG_OUT")"
  tail -n 1 "$recording" | grep -qE '^end [0-9]+ [0-9a-f]{16} stop$' ||
    qb_fail "record-$files: the recording is not whole: $(tail -n 2 "$recording")"
  [ "$(pkg_installed_tree)" = "$before" ] ||
    qb_fail "record-$files: the installed tree changed: $(diff <(echo "$before") <(pkg_installed_tree))"
  pkg_run "replay-$files" "${player[@]}" QUIBBLETON_REPLAY="$files.replay"
  [ "$PKG_STATUS" = 0 ] && grep -q 'every recorded hash matches$' "$QB_LOG" ||
    qb_fail "replay-$files: status $PKG_STATUS: $(cat "$QB_LOG")"
  echo "ok: a relative recording with the $files files lands where the player started"
done
qb_pass
