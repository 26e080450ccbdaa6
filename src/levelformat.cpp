#include "levelformat.h"

namespace levelformat {

bool listed(std::string_view path) {
  constexpr std::string_view kExt = ".txt";
  if (path.size() < kExt.size() + 3 || path.substr(path.size() - kExt.size()) != kExt) return false;
  size_t i = path.size() - kExt.size() - 1;  // the byte of any kind
  while (i > 0 && path[i - 1] == 'p') --i;  // every 'p' before it: fewer would leave a 'p' before "ma"
  return i >= 2 && path[i - 2] == 'm' && path[i - 1] == 'a';
}

bool LineCursor::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;  // a line end at the very end starts no line
  const size_t end = text_.find_first_of("\r\n", pos_);
  if (end == std::string_view::npos) {
    line = text_.substr(pos_);
    pos_ = text_.size();
    return true;
  }
  line = text_.substr(pos_, end - pos_);
  pos_ = end + ((text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1);
  return true;
}

std::vector<std::string_view> splitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  LineCursor cursor(content);
  for (std::string_view line; cursor.next(line);) lines.push_back(line);
  return lines;
}

}  // namespace levelformat
