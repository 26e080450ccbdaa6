// MapList: the level files found under the data directory, in their fixed
// order; the level menu shows it and loads the chosen name. Which paths are
// level files is the format's rule (levelformat.h, listed).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class MapList {
 public:
  static MapList* instance;

  // How much of a tree the walk reads before it stops: the listing runs
  // while the window waits, so a data directory linked to "/" or to a huge
  // tree must not hold it for more than a fraction of a second. Far above
  // any real set of levels (the shipped data is 1 directory, ~30 entries).
  struct Limits {
    size_t directories = 2000;  // directories entered, the data directory included
    size_t entries = 20000;     // directory entries read, of every kind
  };

  // Walks dataDir and every directory below it, links to directories
  // included (each directory once, so a link up the tree is no loop), and
  // keeps the file paths matching "map*.\.txt$", relative to dataDir and
  // sorted by signed bytes. The walk stays on the file system of the
  // directory it is in: a directory that is another file system's mount
  // point is not entered, unless it was reached through a link (a link is
  // followed on purpose, wherever it leads). The data directory unreadable
  // throws std::filesystem::filesystem_error. Everything else is a console
  // line and the list goes on: a directory below it that cannot be read,
  // or an entry that cannot be looked at (a path too long, say), prints
  // "warning loading "<path>" : <cause>" and is skipped; past the limits
  // the walk stops with one such line for the data directory, keeping what
  // it found.
  explicit MapList(const std::string& dataDir);
  MapList(const std::string& dataDir, Limits limits);
  virtual ~MapList();

  virtual const std::vector<std::string>& getMaps() const { return maps; }
  virtual const std::string& getMap(int i) const { return maps.at(static_cast<size_t>(i)); }

  std::vector<std::string> maps;
  std::vector<std::string> files;

 private:
  static std::vector<std::string> findLevels(const std::string& dataDir, Limits limits);
};
