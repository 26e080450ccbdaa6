#include "readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes the descriptor on every way out.
struct Fd {
  explicit Fd(int fd) : fd(fd) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

[[noreturn]] void unreadable(int error) { throw FileError(FileError::UNREADABLE, std::strerror(error)); }

[[noreturn]] void tooLarge(size_t maxBytes, unsigned long long bytes) {
  throw FileError(FileError::TOO_LARGE,
                  std::string(std::strerror(EFBIG)) + " (more than " + std::to_string(maxBytes) + " bytes)", bytes);
}

const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

std::string readRegularFile(const std::string& path, size_t maxBytes) {
  Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (f.fd < 0) unreadable(errno);
  struct stat info;
  if (::fstat(f.fd, &info) != 0) unreadable(errno);
  // A directory gets the cause reading it would give.
  if (S_ISDIR(info.st_mode)) throw FileError(FileError::DIRECTORY, std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode))
    throw FileError(FileError::NOT_REGULAR, std::string("Not a regular file (") + kindOf(info.st_mode) + ")");
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
    tooLarge(maxBytes, static_cast<unsigned long long>(info.st_size));
  }

  // The size is a hint only: the file may grow or shrink while it is read, so
  // the cap is checked on what is really read.
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size) + 2);  // +2: the configuration's two NULs
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      unreadable(errno);
    }
    if (n == 0) break;
    if (static_cast<size_t>(n) > maxBytes - data.size()) tooLarge(maxBytes, data.size() + static_cast<size_t>(n));
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}
