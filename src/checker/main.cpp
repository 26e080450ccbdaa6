// quibbleton-check FILE...: reports what is wrong with level files, one
// problem a line as FILE:LINE:COLUMN: message (the compilers' format, so
// editors jump to it). Exit status: 0 every file is clean, 1 some file has a
// problem, 2 a usage or read error (which wins over 1).
#include "levelcheck.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Enough to see what is wrong; a binary file would otherwise print millions.
constexpr size_t kMaxShown = 100;

void usage(std::FILE* to) {
  std::fputs(
      "usage: quibbleton-check [--verbose] FILE...\n"
      "Checks Quibbleton level files; prints each problem as FILE:LINE:COLUMN: message.\n"
      "  -v, --verbose  also print a summary line per file (size, enemies)\n"
      "  -h, --help     print this help\n"
      "Exit status: 0 all files are clean, 1 a file has a problem, 2 usage or read error.\n",
      to);
}

std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int main(int argc, char* argv[]) {
  bool verbose = false;
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-v" || arg == "--verbose")) {
      verbose = true;
    } else if (options && (arg == "-h" || arg == "--help")) {
      usage(stdout);
      return 0;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "quibbleton-check: unknown option '%s'\n", levelcheck::printableName(arg).c_str());
      usage(stderr);
      return 2;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    usage(stderr);
    return 2;
  }

  int status = 0;
  for (const std::string& file : files) {
    // Names go to a terminal: none of their bytes may act on it.
    const std::string name = levelcheck::printableName(file);
    std::string content, error;
    bool tooLarge = false;
    levelcheck::Report report;
    if (!levelcheck::readFile(file, content, error, tooLarge)) {
      if (!tooLarge) {
        std::fprintf(stderr, "quibbleton-check: %s: %s\n", name.c_str(), error.c_str());
        status = 2;
        continue;
      }
      report.problems.push_back(levelcheck::fileTooLarge(0));
      report.problems.back().message = error;
    } else {
      report = levelcheck::check(content);
    }

    size_t shown = 0;
    for (const levelcheck::Problem& p : report.problems) {
      if (shown == kMaxShown) break;
      std::printf("%s:%zu:%zu: %s\n", name.c_str(), p.line, p.column, p.message.c_str());
      ++shown;
    }
    if (report.problems.size() > shown) {
      std::printf("%s: %zu more problems not shown\n", name.c_str(), report.problems.size() - shown);
    }
    if (!report.ok() && status == 0) status = 1;
    if (verbose) {
      std::printf("%s: %zu x %zu tiles, %s, %s\n", name.c_str(), report.width, report.height,
                  plural(report.enemies, "enemy", "enemies").c_str(),
                  report.ok() ? "ok" : plural(report.problems.size(), "problem", "problems").c_str());
    }
  }
  return status;
}
