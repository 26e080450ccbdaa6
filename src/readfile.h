// Reading a data file whole, and refusing what cannot be one.
//
// The game's data files (the configuration, the levels) are small regular
// files. Whatever else is found under their names is refused before a byte of
// it is read: a FIFO would block the game and a device may never end, a
// directory holds no text, and a file past the caller's size cap is not one of
// ours and would only eat memory. The open itself never blocks (O_NONBLOCK),
// so a FIFO without a writer is refused at once; the check is made on what was
// opened, so a file swapped since it was listed is checked as it is now.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

class FileError : public std::runtime_error {
 public:
  enum Kind {
    UNREADABLE,   // open or read failed: missing, no permission, I/O error
    DIRECTORY,    // opened, and refused: a directory,
    NOT_REGULAR,  // a FIFO, a device or a socket,
    TOO_LARGE,    // or a file above the size cap
  };
  // what() is the cause alone, e.g. "No such file or directory",
  // "Not a regular file (a FIFO)", "File too large (more than 1048576 bytes)".
  FileError(Kind kind, const std::string& cause, unsigned long long bytes = 0)
      : std::runtime_error(cause), kind(kind), bytes(bytes) {}
  bool refused() const { return kind != UNREADABLE; }
  Kind kind;
  unsigned long long bytes;  // TOO_LARGE: its size, or what was read of it before the cap
};

// The whole contents of the regular file at path, at most maxBytes of it.
// Throws FileError otherwise.
std::string readRegularFile(const std::string& path, size_t maxBytes);
