// Entry point: makes the services in their fixed order, then runs the game
// inside the one handler that catches whatever play throws.
#include "game.h"
#include "gameobjectmanager.h"
#include "inputmanager.h"
#include "map.h"
#include "replay.h"
#include "rng.h"
#include "screen.h"
#include "soundmanager.h"
#include "texturemanager.h"
#include "time.h"
#include "view.h"

#include <SDL/SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace {

// Descriptors 0-2 that whoever started us left closed are opened on
// /dev/null, before anything else opens a file: the first file opened (a
// recording, say) would otherwise become standard output, and console lines
// would land inside it.
void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDWR);  // the lowest free one: fd
    if (opened > 2) ::close(opened);
  }
}

// A hang-up (the terminal or the session gone) ends the game as closing the
// window does, by way of SIGTERM, which SDL turns into its quit event: the
// game ends through its handler and a recording is finished whole. Left
// alone when it is ignored (nohup) or handled already, and when SIGTERM has
// no handler of SDL's to hand it to.
void endOnHangUp() {
  struct sigaction term {}, hup {};
  if (::sigaction(SIGTERM, nullptr, &term) != 0 || term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN) return;
  if (::sigaction(SIGHUP, nullptr, &hup) != 0 || hup.sa_handler != SIG_DFL) return;
  struct sigaction act {};
  act.sa_handler = [](int) {
    const int saved = errno;
    std::raise(SIGTERM);  // async-signal-safe; SDL's handler only sets a flag
    errno = saved;
  };
  sigemptyset(&act.sa_mask);
  ::sigaction(SIGHUP, &act, nullptr);
}

// Where everything the game reads lives: $QB_DATA_DIR when it is set and not
// empty (an installed game keeps its files elsewhere), else data/ in the
// working directory. Decided here once; every service and the game are told.
std::string dataDirectory() {
  const char* dir = std::getenv("QB_DATA_DIR");
  return (dir != nullptr && *dir != '\0') ? dir : "data";
}

}  // namespace

int main(int, char*[]) {
  openClosedStandardDescriptors();
  // Console lines go out as they are written, even into a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The console is diagnostics only: a reader that has gone away (as after
  // "| head -1") loses the lines, and the game plays on.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string dataDir = dataDirectory();

  // QUIBBLETON_RECORD / QUIBBLETON_REPLAY: a session on file (replay.h).
  std::unique_ptr<ReplaySession> session;
  try {
    session = ReplaySession::fromEnvironment();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
  const Clock clock = session ? session->clock() : Clock{};

  // The services live until main returns; then they are released in reverse
  // order, so that a leak checker sees a program that frees all it made. A
  // failure while making them ends the program with status 1.
  std::unique_ptr<Screen> screen;
  std::unique_ptr<Time> frameClock;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<TextureManager> textures;
  std::unique_ptr<GameObjectManager> objects;
  std::unique_ptr<View> view;
  try {
    screen = std::make_unique<Screen>(clock);
    frameClock = std::make_unique<Time>(clock);
    sound = std::make_unique<SoundManager>(dataDir);
    textures = std::make_unique<TextureManager>(dataDir);
    objects = std::make_unique<GameObjectManager>();
    view = std::make_unique<View>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
  // SIGQUIT keeps its default, a core dump, which is what it is sent for; a
  // recording then holds every pass up to the last (the recorder flushes
  // each), without its end line.
  endOnHangUp();

  const auto seed = static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  Rng::seed(seed);

  try {
    InputManager input(dataDir + "/config.txt");
    if (session) {
      session->start(seed, *frameClock, input);
      Game game(Game::NoLoop{}, dataDir);
      return session->run(game);  // the main loop, recorded or replayed
    }
    Game game(dataDir);  // runs the whole game, returns when the player leaves
  } catch (const LevelError&) {
    // A level that cannot be played ends the game at once; the map has
    // printed what is wrong with it.
    return 1;
  } catch (const std::exception& e) {
    std::printf("Unhandled exception: %s\n", e.what());
    SDL_Delay(2000);
  } catch (...) {
    std::printf("Unhandled exception: unknown error\n");
    SDL_Delay(2000);
  }
  return 0;
}
