// MapList: the level files found under the data directory, in their fixed
// order; the level menu shows it and loads the chosen name. Which paths are
// level files is the format's rule (levelformat.h, listed).
#pragma once

#include <string>
#include <vector>

class MapList {
 public:
  static MapList* instance;

  // Walks dataDir and every directory below it, links to directories
  // included (each directory once, so a link up the tree is no loop), and
  // keeps the file paths matching "map*.\.txt$", relative to dataDir and
  // sorted by signed bytes. The data directory unreadable throws
  // std::filesystem::filesystem_error; a directory below it that cannot be
  // read prints "warning loading "<path>" : <cause>" and is skipped.
  explicit MapList(const std::string& dataDir);
  virtual ~MapList();

  virtual const std::vector<std::string>& getMaps() const { return maps; }
  virtual const std::string& getMap(int i) const { return maps.at(static_cast<size_t>(i)); }

  std::vector<std::string> maps;
  std::vector<std::string> files;

 private:
  static std::vector<std::string> findLevels(const std::string& dataDir);
};
