// readRegularFile: whole files read, everything else refused before a byte
// of it is read, and a read interrupted by a signal tried again. The test
// program is linked with --wrap=read, so __wrap_read below stands between
// the reader and the system's read and can make it fail as a signal would.
#include "readfile.h"

#include "fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern "C" ssize_t __real_read(int fd, void* buf, size_t count);

namespace {

// What the wrapped read does for the calls to come, one entry a call: 0 reads
// for real, anything else fails with that errno. Empty: every call is real.
std::vector<int> gPlannedErrors;
int gFailed = 0;  // how many calls failed as planned
int gCalls = 0;   // how many calls were made

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void* buf, size_t count) {
  ++gCalls;
  if (!gPlannedErrors.empty()) {
    const int error = gPlannedErrors.front();
    gPlannedErrors.erase(gPlannedErrors.begin());
    if (error != 0) {
      ++gFailed;
      errno = error;
      return -1;
    }
  }
  return __real_read(fd, buf, count);
}

namespace {

class ReadFileTest : public testing::Test {
 protected:
  void TearDown() override {
    gPlannedErrors.clear();
    gFailed = 0;
    gCalls = 0;
  }
  TempDir dir;
};

// More than three of the reader's 64 KiB reads, each byte telling its place.
std::string longText() {
  std::string text(200000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

TEST_F(ReadFileTest, ReadsAWholeFileAcrossManyReads) {
  const std::string text = longText();
  const auto path = dir.write("long.txt", text);
  EXPECT_EQ(readRegularFile(path.string(), text.size()), text);
  EXPECT_EQ(readRegularFile(dir.write("empty.txt", "").string(), 10), "");
}

TEST_F(ReadFileTest, AReadInterruptedBySignalsIsTriedAgain) {
  const std::string text = longText();
  const auto path = dir.write("long.txt", text);
  // The first read, and the second and third of the rest, are interrupted.
  gPlannedErrors = {EINTR, 0, EINTR, EINTR, 0};
  EXPECT_EQ(readRegularFile(path.string(), text.size()), text);
  EXPECT_EQ(gFailed, 3) << "every planned interruption reached the reader";
  EXPECT_TRUE(gPlannedErrors.empty());
}

TEST_F(ReadFileTest, AFailingReadIsUnreadableWithItsCause) {
  const auto path = dir.write("level.txt", "=@ x\n");
  gPlannedErrors = {0, EIO};
  try {
    readRegularFile(path.string(), 100);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.kind, FileError::UNREADABLE);
    EXPECT_FALSE(e.refused());
    EXPECT_STREQ(e.what(), std::strerror(EIO));
  }
  EXPECT_EQ(gFailed, 1);
}

TEST_F(ReadFileTest, WhatIsNotASmallRegularFileIsRefused) {
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  dir.write("eleven.txt", "0123456789\n");
  struct Case {
    const char* what;
    std::string path;
    size_t maxBytes;
    FileError::Kind kind;
    std::string cause;
    unsigned long long bytes;
  };
  const Case cases[] = {
      {"missing", (dir.path() / "none.txt").string(), 100, FileError::UNREADABLE, std::strerror(ENOENT), 0},
      {"a directory", dir.str(), 100, FileError::DIRECTORY, std::strerror(EISDIR), 0},
      {"a FIFO without a writer", fifo, 100, FileError::NOT_REGULAR, "Not a regular file (a FIFO)", 0},
      {"a character device", "/dev/null", 100, FileError::NOT_REGULAR, "Not a regular file (a character device)",
       0},
      {"one byte over the cap", (dir.path() / "eleven.txt").string(), 10, FileError::TOO_LARGE,
       std::string(std::strerror(EFBIG)) + " (more than 10 bytes)", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int callsBefore = gCalls;
    try {
      readRegularFile(c.path, c.maxBytes);
      ADD_FAILURE() << "read";
    } catch (const FileError& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.refused(), c.kind != FileError::UNREADABLE);
      EXPECT_EQ(e.what(), c.cause);
      EXPECT_EQ(e.bytes, c.bytes);
    }
    EXPECT_EQ(gCalls, callsBefore) << "refused before a byte of it was read";
  }
  // Exactly at the cap is still a file.
  EXPECT_EQ(readRegularFile((dir.path() / "eleven.txt").string(), 11), "0123456789\n");
}

}  // namespace
