#include "maplist.h"

#include "levelformat.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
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

MapList::MapList(const std::string& dataDir) {
  instance = this;
  try {
    files = findLevels(dataDir);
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
std::vector<std::string> MapList::findLevels(const std::string& dataDir) {
  namespace fs = std::filesystem;
  struct Dir {
    fs::path path;     // on disk
    std::string name;  // below the data directory, "" or ending in '/'
  };
  std::vector<std::string> found;
  std::set<std::pair<dev_t, ino_t>> walked;
  auto firstVisit = [&walked](const fs::path& dir) {
    struct stat info;
    return ::stat(dir.c_str(), &info) == 0 && walked.insert({info.st_dev, info.st_ino}).second;
  };

  const fs::path root(dataDir);
  firstVisit(root);
  std::vector<Dir> pending{{root, ""}};
  while (!pending.empty()) {
    const Dir dir = std::move(pending.back());
    pending.pop_back();
    const bool isRoot = dir.name.empty();
    // The data directory itself unreadable is the caller's failure; a
    // directory below it is skipped with a warning and the list goes on.
    std::error_code ec;
    fs::directory_iterator it = isRoot ? fs::directory_iterator(dir.path) : fs::directory_iterator(dir.path, ec);
    std::vector<std::pair<std::string, bool>> entries;  // name, is a directory
    for (; !ec && it != fs::directory_iterator(); isRoot ? void(++it) : void(it.increment(ec))) {
      std::error_code statEc;
      const fs::file_status status = it->status(statEc);  // through links; dangling ones are neither
      const bool isDir = fs::is_directory(status);
      if (isDir || fs::is_regular_file(status)) entries.emplace_back(it->path().filename().string(), isDir);
    }
    if (ec) {
      std::printf("warning loading \"%s\" : %s\n", dir.path.c_str(), ec.message().c_str());
      std::fflush(stdout);  // tests and scripts watch the console
      continue;
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return signedBytesLess(a.first, b.first); });
    const size_t firstSub = pending.size();
    for (const auto& [entryName, isDir] : entries) {
      std::string name = dir.name + entryName;
      if (!isDir) {
        if (levelformat::listed(name)) found.push_back(std::move(name));
      } else if (fs::path sub = dir.path / entryName; firstVisit(sub)) {
        pending.push_back({std::move(sub), std::move(name) + '/'});
      }
    }
    // Reversed, so the first in byte order is walked first.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstSub), pending.end());
  }
  return found;
}

MapList::~MapList() {
  if (instance == this) instance = nullptr;
}
