#include "launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace launcher {

namespace {

// The sound manager's lines (after the "Error: " of a start-up failure).
constexpr std::string_view kSoundLines[] = {"Error: SoundManager ERROR: Mix_OpenAudio", "Error: SDL_Init ERROR"};
constexpr size_t kKeep = 64;  // longer than any of them

// A run directory's lock and removal go this deep at most; it holds links.
constexpr int kMaxDepth = 16;

std::string reason(const std::string& path, int err) {
  switch (err) {
    case ELOOP: return path + " is a link";
    case ENXIO: return path + " is not a regular file";  // a FIFO nobody reads
    default: return path + ": " + std::strerror(err);
  }
}

// mkdir -p, new directories 0700 as the XDG base directories want them.
bool makeDirectories(const std::string& path, std::string& error) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      error = reason(prefix, errno);
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

std::string randomName() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's generator the name need only be new: EEXIST retries.
    const auto seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::time(nullptr));
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 3));
  }
  std::string name;
  for (unsigned char b : bytes) name += kChars[b % (sizeof kChars - 1)];
  return name;
}

bool removeTreeAt(int dirFd, const char* name, int depth) {
  struct stat info;
  if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
  if (depth >= kMaxDepth) return false;
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool all = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    all = removeTreeAt(fd, entry->d_name, depth + 1) && all;
  }
  ::closedir(dir);
  return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || (all && errno == ENOENT);
}

// A directory being made is unlocked for an instant, before its maker locks
// it; one left unlocked this long was made by a start that was killed then.
constexpr time_t kAbandonedAfter = 60;  // seconds

// Run directories whose lock nobody holds: their start and its game are gone.
void removeStale(int baseFd) {
  const int listFd = ::dup(baseFd);
  DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (dir == nullptr) {
    if (listFd >= 0) ::close(listFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const bool made = std::strncmp(entry->d_name, "run.", 4) == 0;
    if (!made && std::strncmp(entry->d_name, "new.", 4) != 0) continue;
    const int fd = ::openat(baseFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    const bool abandoned = made || (::fstat(fd, &info) == 0 && info.st_mtime + kAbandonedAfter < ::time(nullptr));
    if (abandoned && ::flock(fd, LOCK_EX | LOCK_NB) == 0) removeTreeAt(baseFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

std::string xdgBase(const char* value, const char* home, std::string_view fallback) {
  if (value != nullptr && value[0] == '/') return value;
  if (home != nullptr && home[0] == '/') {
    std::string base(home);
    if (base.back() != '/') base += '/';
    return base.append(fallback);
  }
  return {};
}

void SoundLineScanner::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (c != '\n') {
      if (line_.size() <= kKeep) line_ += c;
      continue;
    }
    for (std::string_view line : kSoundLines) seen_ = seen_ || line_ == line;
    line_.clear();
  }
}

bool soundFailure(int waitStatus, const SoundLineScanner& errors) {
  return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 1 && errors.seen();
}

void openStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

int openOwnDirectory(const std::string& parent, const char* name, bool makeParent, std::string& error) {
  const std::string path = parent + "/" + name;
  if (makeParent && !makeDirectories(parent, error)) return -1;
  const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    error = reason(parent, errno);
    return -1;
  }
  if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
    error = reason(path, errno);
    ::close(parentFd);
    return -1;
  }
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int openError = errno;
  struct stat info;
  // A link to a directory fails as "not a directory": say which it is.
  const bool link = fd < 0 && ::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
  ::close(parentFd);
  if (fd < 0) {
    error = reason(path, link ? ELOOP : openError);
    return -1;
  }
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = path + " is not a directory of your own";
    ::close(fd);
    return -1;
  }
  return fd;
}

int openLog(int dirFd, const char* name, std::string& error) {
  // No O_TRUNC: the file is emptied only once it is known to be a log.
  const int fd = ::openat(dirFd, name,
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = reason(name, errno);
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = std::string(name) + " is not a regular file";
  } else if (info.st_uid != ::geteuid()) {
    error = std::string(name) + " is not a file of your own";
  } else if (info.st_nlink != 1) {
    // Emptying it would empty its other names too.
    error = std::string(name) + " has another name (a hard link)";
  } else if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    error = reason(name, errno);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

bool removeTree(int dirFd, const char* name) { return removeTreeAt(dirFd, name, 0); }

RunDirectory::~RunDirectory() { remove(); }

bool RunDirectory::make(int baseFd, const std::string& basePath, std::string& error) {
  removeStale(baseFd);
  // Made under a name the stale sweep skips, locked, then renamed into place
  // (the lock goes with the directory), so no sweep sees it unlocked.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string suffix = randomName();
    const std::string fresh = "new." + suffix;
    if (::mkdirat(baseFd, fresh.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      error = reason(basePath + "/" + fresh, errno);
      return false;
    }
    // Not close-on-exec: the game holds the lock too, so the directory
    // outlives a launcher that is killed while the game plays.
    const int fd = ::openat(baseFd, fresh.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      error = reason(basePath + "/" + fresh, errno);
      if (fd >= 0) ::close(fd);
      removeTreeAt(baseFd, fresh.c_str(), 0);
      return false;
    }
    const std::string name = "run." + suffix;
    if (::renameat2(baseFd, fresh.c_str(), baseFd, name.c_str(), RENAME_NOREPLACE) != 0) {
      const int err = errno;
      removeTreeAt(baseFd, fresh.c_str(), 0);
      ::close(fd);
      if (err == EEXIST) continue;
      error = reason(basePath + "/" + name, err);
      return false;
    }
    baseFd_ = baseFd;
    fd_ = fd;
    name_ = name;
    path_ = basePath + "/" + name;
    if (::mkdirat(fd_, "data", 0700) != 0) {
      error = reason(path_ + "/data", errno);
      remove();
      return false;
    }
    return true;
  }
  error = "no new name for a run directory in " + basePath;
  return false;
}

bool RunDirectory::fill(const std::string& installed, const std::vector<std::pair<std::string, std::string>>& own,
                        std::string& error) {
  const int dataFd = ::openat(fd_, "data", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* dir = ::opendir(installed.c_str());
  bool ok = dataFd >= 0 && dir != nullptr;
  if (!ok) error = reason(dataFd < 0 ? path_ + "/data" : installed, errno);
  while (const dirent* entry = ok ? ::readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool replaced = false;
    for (const auto& [ownName, target] : own) replaced = replaced || ownName == name;
    if (!replaced && ::symlinkat((installed + "/" + name).c_str(), dataFd, name.c_str()) != 0) {
      error = reason(path_ + "/data/" + name, errno);
      ok = false;
    }
  }
  for (const auto& [name, target] : own) {
    if (ok && ::symlinkat(target.c_str(), dataFd, name.c_str()) != 0) {
      error = reason(path_ + "/data/" + name, errno);
      ok = false;
    }
  }
  if (dir != nullptr) ::closedir(dir);
  if (dataFd >= 0) ::close(dataFd);
  return ok;
}

bool RunDirectory::remove() {
  if (fd_ < 0) return true;
  // Removed while still locked, so no sweep of another start races this one.
  const bool removed = removeTreeAt(baseFd_, name_.c_str(), 0);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
  return removed;
}

}  // namespace launcher
