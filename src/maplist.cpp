#include "maplist.h"

#include "levelformat.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

MapList* MapList::instance = nullptr;

namespace {

bool signedBytesLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char l, char r) {
    return static_cast<signed char>(l) < static_cast<signed char>(r);
  });
}

}  // namespace

MapList::MapList(const std::string& dataDir) : MapList(dataDir, Limits{}) {}

MapList::MapList(const std::string& dataDir, Limits limits) {
  instance = this;
  try {
    files = findLevels(dataDir, limits);
  } catch (...) {
    // An unreadable data directory is fatal to the caller; no list is left current.
    instance = nullptr;
    throw;
  }
  std::sort(files.begin(), files.end(), signedBytesLess);
  maps = files;
}

// Depth first through the tree, links to directories included. A directory is
// known by its device and inode, and walked once, under the first name the
// walk finds for it, so a link back up the tree ends there. Each directory's
// entries are taken in byte order, so that name is the same on every run.
std::vector<std::string> MapList::findLevels(const std::string& dataDir, Limits limits) {
  namespace fs = std::filesystem;
  struct Dir {
    fs::path path;     // on disk
    std::string name;  // below the data directory, "" or ending in '/'
    dev_t device;      // the file system it is on, which its own subdirectories must share
  };
  struct Entry {
    std::string name;
    bool isDir;
    bool isLink;  // a directory reached through a link may lead anywhere
  };
  auto warn = [](const std::string& path, const std::string& cause) {
    std::printf("warning loading \"%s\" : %s\n", path.c_str(), cause.c_str());
    std::fflush(stdout);  // tests and scripts watch the console
  };
  std::vector<std::string> found;
  std::set<std::pair<dev_t, ino_t>> walked;
  // The directory's file system, or nothing when it was walked already or
  // cannot be looked at (then with a warning, unless it has gone).
  auto firstVisit = [&](const fs::path& dir, dev_t& device) {
    struct stat info;
    if (::stat(dir.c_str(), &info) != 0) {
      if (errno != ENOENT) warn(dir.string(), std::strerror(errno));
      return false;
    }
    device = info.st_dev;
    return walked.insert({info.st_dev, info.st_ino}).second;
  };

  const fs::path root(dataDir);
  dev_t rootDevice = 0;
  firstVisit(root, rootDevice);
  std::vector<Dir> pending{{root, "", rootDevice}};
  size_t directories = 0, entriesRead = 0;
  bool stopped = false;
  while (!pending.empty() && !stopped) {
    const Dir dir = std::move(pending.back());
    pending.pop_back();
    const bool isRoot = dir.name.empty();
    if (++directories > limits.directories) {
      stopped = true;
      break;
    }
    // The data directory itself unreadable is the caller's failure; a
    // directory below it is skipped with a warning and the list goes on.
    std::error_code ec;
    fs::directory_iterator it = isRoot ? fs::directory_iterator(dir.path) : fs::directory_iterator(dir.path, ec);
    std::vector<Entry> entries;
    for (; !ec && it != fs::directory_iterator(); isRoot ? void(++it) : void(it.increment(ec))) {
      if (++entriesRead > limits.entries) {
        stopped = true;
        break;
      }
      std::error_code statEc;
      const fs::file_status status = it->status(statEc);  // through links
      // A dangling link or a link loop is simply nothing; any other failure
      // (a path past PATH_MAX, an I/O error) would hide a level unseen.
      if (statEc && statEc != std::errc::no_such_file_or_directory &&
          statEc != std::errc::too_many_symbolic_link_levels) {
        warn(it->path().string(), statEc.message());
        continue;
      }
      const bool isDir = fs::is_directory(status);
      if (isDir || fs::is_regular_file(status)) {
        std::error_code linkEc;
        entries.push_back({it->path().filename().string(), isDir, it->is_symlink(linkEc)});
      }
    }
    if (ec) {
      warn(dir.path.string(), ec.message());
      continue;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return signedBytesLess(a.name, b.name); });
    const size_t firstSub = pending.size();
    for (const Entry& entry : entries) {
      std::string name = dir.name + entry.name;
      dev_t device = 0;
      if (!entry.isDir) {
        if (levelformat::listed(name)) found.push_back(std::move(name));
      } else if (fs::path sub = dir.path / entry.name;
                 !stopped && firstVisit(sub, device) && (entry.isLink || device == dir.device)) {
        pending.push_back({std::move(sub), std::move(name) + '/', device});
      }
    }
    // Reversed, so the first in byte order is walked first.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstSub), pending.end());
  }
  if (stopped) {
    warn(root.string(), "more than " + std::to_string(limits.directories) + " directories or " +
                            std::to_string(limits.entries) + " entries, the rest is not listed");
  }
  return found;
}

MapList::~MapList() {
  if (instance == this) instance = nullptr;
}
