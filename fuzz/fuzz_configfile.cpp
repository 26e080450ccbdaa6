// Feeds arbitrary bytes to the configuration reader. Whatever parses must be
// written as text that reads back to the same tree, and writing that tree
// again must give the same text. The format has no escapes, but a parsed tree
// never needs one: the lexer ends a string at '"' and a comment at a line
// feed, and stops everything at NUL or Ctrl-Z, so none of those can be in a
// value or comment that came from text.
#include "configfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Parse errors go to standard output; keep libFuzzer's own log readable.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ConfigFile first("fuzz.txt");
  if (!first.loadText(input)) return 0;

  const std::string written = first.toText();
  ConfigFile second("fuzz.txt");
  if (!second.loadText(written)) {
    std::fprintf(stderr, "written text does not parse:\n%s\n", written.c_str());
    std::abort();
  }
  if (!(second.root == first.root)) {
    std::fprintf(stderr, "written text reads back as another tree:\n%s\n", written.c_str());
    std::abort();
  }
  if (second.toText() != written) {
    std::fprintf(stderr, "writing the tree again gives other text:\n%s\n", written.c_str());
    std::abort();
  }

  // The queries on whatever was read: a property of the first top-level
  // section of its name is found, and reading it as a number gives a number
  // or a conversion error.
  for (const ConfigNode& top : first.root.children) {
    if (top.type != ConfigNode::SECTION || first.findTopSection(top.text) != &top) continue;
    for (const ConfigNode& item : top.children) {
      if (item.type != ConfigNode::PROPERTY) continue;
      const std::string path = top.text + "." + item.text;
      const ConfigNode* value = first.findPath(path);
      if (!value || first.getText(path) != value->text) std::abort();
      try {
        (void)first.getInt(path);
      } catch (const std::runtime_error&) {
      }
    }
  }
  return 0;
}
