/*
 * Forks, points the child's output at files in the given directory and replaces it with the
 * program, while the parent polls for its end. The files are read only after the child has been
 * reaped, so they hold what it wrote up to then.
 */
#include "runprogram.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

Outcome runProgram(const TempDir& dir, const Launch& launch) {
  const std::filesystem::path out = dir.path() / "stdout.txt", err = dir.path() / "stderr.txt";
  const std::filesystem::path workDir = launch.workDir.empty() ? dir.path() : launch.workDir;
  // Made before the fork: the child only calls what is safe there.
  std::vector<char*> argv{const_cast<char*>(launch.binary.c_str())};
  for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : launch.env) {
      if (value) setenv(name.c_str(), value, 1);
      else unsetenv(name.c_str());
    }
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    if (o < 0 || e < 0 || chdir(workDir.c_str()) != 0) _exit(127);
    if (launch.closedStdout) {
      int ends[2];
      if (pipe(ends) != 0) _exit(127);
      // With no read end left open, a write to the pipe raises SIGPIPE.
      close(ends[0]);
      close(o);
      o = ends[1];
      signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    }
    dup2(o, 1);
    dup2(e, 2);
    // Comes after dup2, which would open 1 and 2 again.
    for (const int fd : launch.closedFds) close(fd);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome run;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(launch.seconds);
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (!run.stopped && std::chrono::steady_clock::now() > deadline) {
      // Sent once only; the loop then goes on until the child really ends.
      kill(pid, launch.stopSignal);
      run.stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // waiting on a process, not on game time
  }
  // A child ended by a signal keeps the default -1.
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}
