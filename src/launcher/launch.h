// The installed game's launcher, `games/quibbleton`: it runs the game
// (`lib/games/quibbleton/quibbleton`) with QB_DATA_DIR naming the installed
// data/ or, when the player has bindings or levels of their own, a run
// directory made for this start alone, whose data/ holds one link per
// installed entry, `config.txt` linked to the player's bindings and `yours`
// linked to the player's levels folder. The game keeps the player's working
// directory, so a relative QUIBBLETON_RECORD lands where the player started it.
//
// What it does for the player:
//  - without a terminal on standard output, the console goes to
//    $XDG_STATE_HOME/quibbleton/quibbleton.log (~/.local/state by default),
//    replaced at each start;
//  - when the game stops at start-up because no sound device could be opened,
//    it says so in one line and starts the game again without sound.
//
// Rules, because the player's directories may hold anything:
//  - descriptors 0-2 are open (on /dev/null when closed) before anything else
//    opens a file, so no pipe or log can take their place;
//  - nothing is followed, truncated or removed that this start did not make:
//    `quibbleton/` in the state and runtime directories and the log are
//    opened without following links and used only when they are a directory,
//    or a regular file with one name, of the player's own;
//  - a run directory has a fresh random name and is locked while its start or
//    its game lives; a later start removes only those nobody holds, and a
//    removal never follows a link;
//  - the game's standard error reaches the launcher through a pipe the
//    launcher alone reads, never a file it reads back;
//  - every failure is one line "quibbleton: ..." on standard error, and the
//    game is started anyway where it can be.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher {

// An XDG base directory: `value` when it is an absolute path, else `fallback`
// below `home` when that is absolute, else "" (none).
std::string xdgBase(const char* value, const char* home, std::string_view fallback);

// Watches the game's standard error, fed in pieces as they come, for the
// lines that say no sound device could be opened. Only the line in progress
// is kept, and only its first bytes: a longer line cannot be one of them.
class SoundLineScanner {
 public:
  void feed(std::string_view bytes);
  bool seen() const { return seen_; }  // a whole line was one of them

 private:
  std::string line_;  // the line so far, up to its first kKeep bytes
  bool seen_ = false;
};

// True when the game's wait status and its standard error say it stopped
// because no sound device could be opened: exit status 1 and one of the
// sound manager's lines. Any other failure is passed on as it is.
bool soundFailure(int waitStatus, const SoundLineScanner& errors);

// Opens any of descriptors 0-2 that is closed on /dev/null.
void openStandardDescriptors();

// Opens `parent`/`name` as a directory, making it (mode 0700) when missing,
// and `parent` with its parents too when `makeParent`. A link at `name`, or
// anything but a directory owned by this user, is refused: -1, with the
// reason in `error`. The descriptor is close-on-exec.
int openOwnDirectory(const std::string& parent, const char* name, bool makeParent, std::string& error);

// Opens `name` in directory `dirFd` for the log, made when missing (mode
// 0600) and emptied, appending. Without following a link and without
// waiting on a FIFO; anything but a regular file of this user's own with one
// name is refused (-1, reason in `error`) and left as it is.
int openLog(int dirFd, const char* name, std::string& error);

// Removes `name` in directory `dirFd`, and everything below it when it is a
// directory, never following a link. False when something stayed.
bool removeTree(int dirFd, const char* name);

// The run directory of one start, `run.XXXXXXXX` in a directory of the
// player's own. It holds `data/`, and a lock on itself that this process and
// the game (which inherits it) hold until both have ended.
class RunDirectory {
 public:
  RunDirectory() = default;
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  ~RunDirectory();  // removes it, when made

  // Removes the run directories in `baseFd` whose lock nobody holds (left by
  // a start that was killed; one still being made only after a minute), then
  // makes a new one; false with the reason in
  // `error` (nothing is left behind then).
  bool make(int baseFd, const std::string& basePath, std::string& error);
  // Links, in data/, every entry of `installed` but those `own` replaces, and
  // each of `own` (name, target) in place of what it replaces.
  bool fill(const std::string& installed, const std::vector<std::pair<std::string, std::string>>& own,
            std::string& error);
  // Removes it now; false when something stayed.
  bool remove();
  const std::string& path() const { return path_; }  // "" until made

 private:
  int baseFd_ = -1;  // not owned
  int fd_ = -1;      // the directory itself, locked; inherited by the game
  std::string name_;
  std::string path_;
};

}  // namespace launcher
