// games/quibbleton: starts the installed game (what it does and its rules:
// launch.h). A compiled program rather than a script because each of its
// safeguards is a system call a shell cannot make: opening without following
// a link (O_NOFOLLOW), checking what was opened before emptying it, opening
// a FIFO without waiting for a reader, a lock held by the game it starts,
// and reading the game's errors from a pipe instead of a file read back.
#include "launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The signals that end the game: passed on to it, and the launcher ends
// when the game has.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void say(const std::string& line) {
  const std::string text = "quibbleton: " + line + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(2, text.data(), text.size());
}

void writeAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads it: the bytes are lost, play goes on
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A stop signal already waiting (it came while the launcher prepared): 0 if none.
int pendingStop(int sigFd) {
  signalfd_siginfo info;
  int stop = 0;
  while (::read(sigFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo != SIGCHLD) stop = static_cast<int>(info.ssi_signo);
  }
  return stop;
}

struct Spawner {
  std::string game;
  sigset_t gameMask;    // the signal mask the launcher was started with
  sigset_t gameDefault; // restored to their default in the game
};

// Starts the game with its standard error on `errFd` (-1: the launcher's).
pid_t startGame(const Spawner& spawner, char* argv[], int errFd) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  posix_spawnattr_setsigmask(&attr, &spawner.gameMask);
  posix_spawnattr_setsigdefault(&attr, &spawner.gameDefault);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args{const_cast<char*>(spawner.game.c_str())};
  for (int i = 1; argv[i] != nullptr; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  pid_t pid = -1;
  const int err = ::posix_spawn(&pid, spawner.game.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    say("cannot start the game " + spawner.game + ": " + std::strerror(err));
    return -1;
  }
  return pid;
}

// Waits for the game to end, passing stop signals on and copying what it
// writes on `errFd` (closed here) to standard error through `scanner`. The
// wait status; `stop` is the last stop signal passed on.
int waitForGame(pid_t pid, int sigFd, int errFd, launcher::SoundLineScanner& scanner, int& stop) {
  pollfd fds[2] = {{sigFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  char buffer[4096];
  int status = 0;
  for (bool ended = false; !ended;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      say(std::string("waiting for the game failed: ") + std::strerror(errno));
      ::waitpid(pid, &status, 0);
      break;
    }
    if (fds[0].revents != 0) {
      signalfd_siginfo info;
      while (::read(sigFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGCHLD) {
          ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
        } else {
          stop = static_cast<int>(info.ssi_signo);
          ::kill(pid, stop);
        }
      }
    }
    if (fds[1].fd >= 0 && fds[1].revents != 0) {
      const ssize_t n = ::read(fds[1].fd, buffer, sizeof buffer);
      if (n > 0) {
        writeAll(2, buffer, static_cast<size_t>(n));
        scanner.feed({buffer, static_cast<size_t>(n)});
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fds[1].fd);
        fds[1].fd = -1;
      }
    }
  }
  // What the game wrote last; anything it left running keeps no hold here.
  if (fds[1].fd >= 0) {
    ::fcntl(fds[1].fd, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(fds[1].fd, buffer, sizeof buffer)) > 0;) {
      writeAll(2, buffer, static_cast<size_t>(n));
      scanner.feed({buffer, static_cast<size_t>(n)});
    }
    ::close(fds[1].fd);
  }
  return status;
}

int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

int main(int, char* argv[]) {
  using namespace launcher;
  openStandardDescriptors();

  // Signals: the stop signals and the game's end are read from a descriptor
  // (signalfd), so they are blocked here and unblocked in the game. A signal
  // ignored when the launcher started stays ignored, in both.
  Spawner spawner;
  sigset_t blocked;
  sigemptyset(&blocked);
  sigemptyset(&spawner.gameDefault);
  for (int sig : kStopSignals) sigaddset(&blocked, sig);
  sigaddset(&blocked, SIGCHLD);
  struct sigaction old;
  if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaddset(&spawner.gameDefault, SIGPIPE);
  ::signal(SIGPIPE, SIG_IGN);   // a reader of the console that went away loses lines, no more
  ::signal(SIGCHLD, SIG_DFL);   // ignored, the game's end would not be seen
  sigaddset(&spawner.gameDefault, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &blocked, &spawner.gameMask);
  const int sigFd = ::signalfd(-1, &blocked, SFD_NONBLOCK | SFD_CLOEXEC);
  if (sigFd < 0) {
    say(std::string("cannot watch for signals: ") + std::strerror(errno));
    return 1;
  }

  // The game and its data, found relative to this program.
  char self[PATH_MAX];
  const ssize_t selfSize = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (selfSize <= 0) {
    say(std::string("cannot find where the launcher is installed: ") + std::strerror(errno));
    return 1;
  }
  const std::string here = directoryOf(std::string(self, static_cast<size_t>(selfSize)));
  spawner.game = here + "/" QB_GAME_FROM_BINDIR;
  char resolved[PATH_MAX];
  if (::realpath((here + "/" QB_DATA_PARENT_FROM_BINDIR "/data").c_str(), resolved) == nullptr) {
    say("cannot find the game's data in " + here + "/" QB_DATA_PARENT_FROM_BINDIR + ": " + std::strerror(errno));
    return 1;
  }
  const std::string installed = resolved;

  const char* home = std::getenv("HOME");
  const std::string state = xdgBase(std::getenv("XDG_STATE_HOME"), home, ".local/state");
  int stateFd = -1;
  std::string stateError = "neither XDG_STATE_HOME nor HOME is an absolute path";
  auto openState = [&] {
    if (stateFd < 0 && !state.empty()) stateFd = openOwnDirectory(state, "quibbleton", true, stateError);
    return stateFd >= 0;
  };

  // Without a terminal, the console goes to the log.
  if (::isatty(1) == 0) {
    std::string error;
    const int logFd = openState() ? openLog(stateFd, "quibbleton.log", error) : -1;
    if (logFd >= 0) {
      ::dup2(logFd, 1);
      ::dup2(logFd, 2);
      ::close(logFd);
    } else {
      say("no log file (" + (stateFd < 0 ? stateError : state + "/quibbleton/" + error) +
          "); the console stays where it was");
    }
  }

  // A player's own bindings and levels: a run directory for this start.
  std::vector<std::pair<std::string, std::string>> own;
  struct stat info;
  const std::string config = xdgBase(std::getenv("XDG_CONFIG_HOME"), home, ".config");
  if (!config.empty() && ::stat((config + "/quibbleton/config.txt").c_str(), &info) == 0 && S_ISREG(info.st_mode))
    own.emplace_back("config.txt", config + "/quibbleton/config.txt");
  const std::string share = xdgBase(std::getenv("XDG_DATA_HOME"), home, ".local/share");
  if (!share.empty() && ::stat((share + "/quibbleton/levels").c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    own.emplace_back("yours", share + "/quibbleton/levels");
  RunDirectory run;
  int runtimeFd = -1;
  std::string dataDir = installed;
  if (!own.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string error;
    if (runtime != nullptr && runtime[0] == '/') runtimeFd = openOwnDirectory(runtime, "quibbleton", false, error);
    const int baseFd = runtimeFd >= 0 ? runtimeFd : openState() ? stateFd : -1;
    const std::string base = (runtimeFd >= 0 ? std::string(runtime) : state) + "/quibbleton";
    if (baseFd < 0) {
      error = stateError;
    } else if (run.make(baseFd, base, error) && run.fill(installed, own, error)) {
      dataDir = run.path() + "/data";
    } else {
      run.remove();
    }
    if (dataDir == installed) say("cannot prepare a directory for your own bindings and levels (" + error +
                                  "); playing with the installed ones");
  }
  ::setenv("QB_DATA_DIR", dataDir.c_str(), 1);

  // A stop signal that came while the launcher prepared: no game at all.
  int stop = pendingStop(sigFd);
  if (stop != 0) return 128 + stop;
  SoundLineScanner errors;
  int pipeFds[2];
  const bool piped = ::pipe2(pipeFds, O_CLOEXEC) == 0;
  const pid_t pid = startGame(spawner, argv, piped ? pipeFds[1] : -1);
  if (piped) ::close(pipeFds[1]);
  if (pid < 0) return 1;
  int status = waitForGame(pid, sigFd, piped ? pipeFds[0] : -1, errors, stop);
  const char* audio = std::getenv("SDL_AUDIODRIVER");
  if (stop == 0 && soundFailure(status, errors) && !(audio != nullptr && std::strcmp(audio, "dummy") == 0)) {
    say("no sound device could be opened; starting again without sound (SDL_AUDIODRIVER=dummy)");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if ((stop = pendingStop(sigFd)) != 0) return 128 + stop;
    const pid_t silent = startGame(spawner, argv, -1);
    if (silent < 0) return 1;
    status = waitForGame(silent, sigFd, -1, errors, stop);
  }
  const std::string runPath = run.path();
  if (!run.remove()) say("could not remove all of " + runPath);
  return exitCode(status);
}
