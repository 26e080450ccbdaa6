#include "configfile.h"

#include "readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>

// Only 'a' to 'z' change; other bytes pass through whatever the locale. Stored names and searched
// names must both go through here, or lookups stop matching.
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

namespace {

// The temporary a save writes before renaming it over the file. Made where
// nothing can be planted: unnamed (O_TMPFILE) where the file system has it,
// so a kill mid-write leaves nothing behind, and given a fresh name only when
// complete; elsewhere created under a fresh name with O_CREAT | O_EXCL |
// O_NOFOLLOW, which never opens anything that was there before. Removed
// again unless released.
class TempFile {
 public:
  static TempFile create(const std::string& dir, const std::string& base) {
    TempFile t(dir, base);
#ifdef O_TMPFILE
    t.fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (t.fd_ >= 0) return t;
#endif
    for (int tries = 0; tries < 100 && t.fd_ < 0; ++tries) {
      t.path_ = t.freshName();
      t.fd_ = ::open(t.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (t.fd_ < 0 && errno != EEXIST) break;
    }
    if (t.fd_ < 0) {
      t.path_.clear();
    } else {
      t.named_ = true;
    }
    return t;
  }
  TempFile(TempFile&& other) noexcept
      : dir_(std::move(other.dir_)), base_(std::move(other.base_)), path_(std::move(other.path_)),
        fd_(std::exchange(other.fd_, -1)), named_(std::exchange(other.named_, false)) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    const int saved = errno;  // the caller reports the failure that brought us here
    if (fd_ >= 0) ::close(fd_);
    if (named_) ::unlink(path_.c_str());
    errno = saved;
  }
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives an unnamed file a fresh name beside the target; false with errno
  // set when it cannot.
  bool name() {
    if (named_) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int tries = 0; tries < 100; ++tries) {
      path_ = freshName();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, path_.c_str(), AT_EMPTY_PATH) == 0)) {
        named_ = true;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  void release() { named_ = false; }  // renamed: nothing left to remove

 private:
  TempFile(std::string dir, std::string base) : dir_(std::move(dir)), base_(std::move(base)) {}
  // ".<name>.<8 random letters>" in the target's directory.
  std::string freshName() const {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string name = dir_ + "/." + base_ + ".";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
  }
  std::string dir_, base_, path_;
  int fd_ = -1;
  bool named_ = false;  // path_ names it, and it is ours to remove
};

// The process's file mode mask, read without changing it (umask() can only
// be read by setting it, which another thread could see).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  return 022;
}

// All of text to fd, through short writes and signals; false with errno set.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// An optional '-' and at least one digit, within the signed 32-bit range.
bool toInt32(const std::string& s, int32_t& out) {
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) i = 1;
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Checked per digit, so v cannot overflow however long the text is. The bound is one above the
    // positive maximum to let "-2147483648" through; an unsigned "2147483648" also gets past here
    // and is refused after the loop.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Three spaces per level, up to a cap. Without the cap, the indentation of n nested sections would
// grow with the square of n.
void appendIndent(std::string& out, int depth) {
  if (depth > ConfigFile::kMaxIndentDepth) depth = ConfigFile::kMaxIndentDepth;
  if (depth > 0) out.append(static_cast<size_t>(depth) * 3, ' ');
}

}  // namespace

// ---- ConfigNode ----

ConfigNode::ConfigNode(TYPE type, std::string text) : text(std::move(text)), type(type) {}

ConfigNode::~ConfigNode() {
  // Take the subtree apart one array of children at a time, so that no
  // destructor below this one has children left to free: depth costs heap,
  // not stack.
  if (children.empty()) return;
  std::vector<std::vector<ConfigNode>> pending;
  pending.push_back(std::move(children));
  while (!pending.empty()) {
    // Moved out before the pop because the push_back below may reallocate `pending`; a reference
    // to its last element would dangle.
    std::vector<ConfigNode> level = std::move(pending.back());
    pending.pop_back();
    for (ConfigNode& node : level)
      if (!node.children.empty()) {
        pending.push_back(std::move(node.children));
        node.children.clear();
      }
  }  // each `level` goes here, its nodes childless
}

// Only names are folded to upper case; values and comments keep their spelling. The returned
// reference lasts until another child is added to this node, since that may move the array.
ConfigNode& ConfigNode::addChild(TYPE childType, std::string childText) {
  if (childType == SECTION || childType == PROPERTY) childText = upperAscii(std::move(childText));
  return children.emplace_back(childType, std::move(childText));
}

bool operator==(const ConfigNode& a, const ConfigNode& b) {
  std::vector<std::pair<const ConfigNode*, const ConfigNode*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    // The child counts must match before the loop below, which uses one index for both arrays.
    if (x->type != y->type || x->text != y->text || x->children.size() != y->children.size())
      return false;
    for (size_t i = 0; i < x->children.size(); ++i) pending.emplace_back(&x->children[i], &y->children[i]);
  }
  return true;
}

// ---- ConfigFile: reading ----

ConfigFile::ConfigFile(std::string name, size_t maxBytes)
    : fileName(std::move(name)), maxFileBytes(maxBytes), root(ConfigNode::ROOT, fileName) {}

// Two kinds of failure: an unreadable file throws runtime_error, while text that does not parse
// prints its error and returns false.
bool ConfigFile::load() {
  try {
    text = readRegularFile(fileName, maxFileBytes);
  } catch (const FileError& e) {
    throw std::runtime_error("Cannot read \"" + fileName + "\": " + e.what());
  }
  return parseLoaded();
}

bool ConfigFile::loadText(std::string_view contents) {
  text.assign(contents);
  return parseLoaded();
}

bool ConfigFile::parseLoaded() {
  text.append(2, '\0');  // the lexer sees the first as END
  std::string error;
  if (parse(&error)) return true;
  std::printf("\nParse error :%s\n", error.c_str());
  return false;
}

// `error` must not be null. Nodes go into root as they are read, so after a failure root still
// holds what came before the error.
bool ConfigFile::parse(std::string* error) {
  Lexer lexer(text);
  try {
    while (parseTopLevel(lexer, root)) {
    }
  } catch (const ParseError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

// Reads one whole item and returns true, or returns false at the end of the text. Only comments
// and sections may stand here; a property outside a section is refused because its name is not
// followed by '{'.
bool ConfigFile::parseTopLevel(Lexer& lexer, ConfigNode& top) {
  token t;
  lexer.next(t);
  switch (t.type) {
    case TOK::END:
      return false;
    case TOK::CLOSE:
      throw ParseError("Unexpected }, line " + std::to_string(t.line));
    case TOK::COMMENT:
      top.addChild(ConfigNode::COMMENT, std::move(t.text));
      return true;
    case TOK::WORD: {
      std::string name = std::move(t.text);
      lexer.next(t);
      if (t.type != TOK::OPEN) throw ParseError("Expecting a { ,line " + std::to_string(t.line));
      parseBlock(lexer, top.addChild(ConfigNode::SECTION, std::move(name)));
      return true;
    }
    default:
      throw ParseError("Expecting a { ,line " + std::to_string(t.line));
  }
}

bool ConfigFile::parseBlock(Lexer& lexer, ConfigNode& section) {
  // Open sections, innermost last: nesting grows this, not the call stack.
  // Only the innermost one gets children, so the pointers to the others stay
  // valid while their children's arrays grow.
  std::vector<ConfigNode*> open{&section};
  token t;
  while (!open.empty()) {
    ConfigNode& current = *open.back();
    lexer.next(t);
    switch (t.type) {
      case TOK::END:
        throw ParseError("Unexpected End of File");
      case TOK::CLOSE:
        // The parent becomes innermost again. It may now grow its children's array, because no
        // pointer into that array is left in `open`.
        open.pop_back();
        break;
      case TOK::COMMENT:
        current.addChild(ConfigNode::COMMENT, std::move(t.text));
        break;
      case TOK::WORD: {
        std::string name = std::move(t.text);
        lexer.next(t);
        if (t.type == TOK::OPEN)
          open.push_back(&current.addChild(ConfigNode::SECTION, std::move(name)));
        else if (t.type == TOK::EQUALS)
          parseValue(name, lexer, current);
        else
          throw ParseError("Expecting a { ,line " + std::to_string(t.line));
        break;
      }
      default:
        throw ParseError("Unknown error !");
    }
  }
  return true;
}

// Called after the '='. The value's token type is kept as the type of the child node, which the
// typed getters check later.
bool ConfigFile::parseValue(const std::string& name, Lexer& lexer, ConfigNode& section) {
  token t;
  lexer.next(t);
  ConfigNode::TYPE kind;
  switch (t.type) {
    case TOK::WORD:
      kind = ConfigNode::WORD;
      break;
    case TOK::STRING:
      kind = ConfigNode::STRING;
      break;
    case TOK::NUMBER:
      kind = ConfigNode::NUMBER;
      break;
    case TOK::END:
      throw ParseError("Unexpected End of File");
    default:
      throw ParseError("Expecting a value following = , line " + std::to_string(t.line));
  }
  // The property is added only once its value is known to be good, and the value becomes its
  // single child.
  section.addChild(ConfigNode::PROPERTY, name).addChild(kind, std::move(t.text));
  return true;
}

// ---- ConfigFile: writing ----

std::string ConfigFile::toText() const { return nodeToText(root, 0); }

// Writes the children of `node`, not the node itself, so root's own text never appears. Section A
// holding B = 1 gives "\nA {", then "\n   B = 1", then "\n}\n".
std::string ConfigFile::nodeToText(const ConfigNode& node, int depth) const {
  std::string out;
  struct Frame {
    const ConfigNode* node;
    size_t next;  // index of the next child to write
    int depth;    // depth of that node's children
  };
  std::vector<Frame> stack{{&node, 0, depth}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.node->children.size()) {
      const int childDepth = frame.depth;
      stack.pop_back();
      if (!stack.empty()) {  // a nested section is finished: its closing brace
        out += '\n';
        appendIndent(out, childDepth - 1);
        out += "}\n";
      }
      continue;
    }
    // The index advances before a nested section is pushed, so that writing resumes at the
    // following sibling once that section is done.
    const ConfigNode& child = frame.node->children[frame.next++];
    const int d = frame.depth;
    switch (child.type) {
      case ConfigNode::SECTION:
        out += '\n';
        appendIndent(out, d);
        out += child.text;
        out += " {";
        stack.push_back({&child, 0, d + 1});  // frame is not used after this
        break;
      case ConfigNode::PROPERTY:
        out += '\n';
        appendIndent(out, d);
        out += child.text;
        out += " = ";
        if (!child.children.empty()) {
          const ConfigNode& value = child.children.front();
          if (value.type == ConfigNode::STRING) {
            out += '"';
            out += value.text;
            out += '"';
          } else {
            out += value.text;
          }
        }
        break;
      case ConfigNode::COMMENT:
        // No line feed before: the comment stays on the line of the item before.
        out += " ;";
        out += child.text;
        // A comment runs to the line feed; without this one the next item would be read as part of
        // it.
        out += '\n';
        break;
      default:
        out += '\n';
        appendIndent(out, d);
        out += "bogus type !";
        break;
    }
  }
  return out;
}

void ConfigFile::print() const {
  const std::string out = toText();
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
}

void ConfigFile::save() const {
  const std::string& target = root.text;
  const std::string out = toText();

  // The format has no escapes: a tree holding, say, a '"' in a string would
  // be written as text that reads back as something else, or not at all.
  // Read the output back first and refuse rather than write a broken file.
  ConfigFile check(target);
  check.text = out;
  check.text.append(2, '\0');
  std::string error;
  if (!check.parse(&error) || !(check.root == root))
    throw std::runtime_error("Cannot write \"" + target +
                             "\": the configuration holds text the file format cannot express");

  // The write failure, with the cause errno gave.
  auto fail = [&](int cause) -> std::runtime_error {
    return std::runtime_error("Cannot write \"" + target + "\": " + std::strerror(cause));
  };

  // A link is written through: the file it names is replaced, and the link
  // stays (the player's own bindings may be linked in). What cannot be
  // replaced by a regular file, or is meant to be read-only, is refused
  // untouched.
  std::string path = target;
  struct stat old {};
  bool exists = false;
  if (::lstat(target.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      const std::unique_ptr<char, void (*)(void*)> real(::realpath(target.c_str(), nullptr), &std::free);
      if (!real || ::stat(real.get(), &old) != 0) throw fail(errno);
      path = real.get();
    }
    exists = true;
    if (!S_ISREG(old.st_mode)) throw std::runtime_error("Cannot write \"" + target + "\": Not a regular file");
    // No write bit at all is read-only on purpose, even to root; otherwise
    // the file must be writable as this process would write it.
    if ((old.st_mode & 0222) == 0) throw fail(EACCES);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) throw fail(errno);
  } else if (errno != ENOENT) {
    throw fail(errno);
  }

  // Write a new file beside it and rename that over it: a failure at any
  // point leaves the old file whole, and a reader sees one version or the
  // other, never part of one.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  TempFile temp = TempFile::create(dir, base);
  if (!temp.valid()) throw fail(errno);
  if (exists) {
    // Keep the owner where the system lets us (root always can), else the
    // group, else neither (the file becomes the saver's); then the mode,
    // since a change of owner clears the set-id bits.
    [[maybe_unused]] const bool kept = ::fchown(temp.fd(), old.st_uid, old.st_gid) == 0 ||
                                       ::fchown(temp.fd(), static_cast<uid_t>(-1), old.st_gid) == 0;
    if (::fchmod(temp.fd(), old.st_mode & 07777) != 0) throw fail(errno);
  } else if (::fchmod(temp.fd(), 0666 & ~currentUmask()) != 0) {
    throw fail(errno);
  }
  if (!writeAll(temp.fd(), out) || ::fsync(temp.fd()) != 0) throw fail(errno);
  // An unnamed one gets its name only now, and keeps it for no longer than
  // the rename: a kill in between is the one way to leave it behind.
  if (!temp.name() || ::rename(temp.path().c_str(), path.c_str()) != 0) throw fail(errno);
  temp.release();  // closed by its destructor; written and synced already
  // The rename itself on disk, where the directory can be synced.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

// ---- ConfigFile: queries ----

const ConfigNode* ConfigFile::findTopSection(const std::string& name) const {
  return findSection(nullptr, name);
}

// A null parent means root. Among sections of the same name the first one wins.
const ConfigNode* ConfigFile::findSection(const ConfigNode* parent, const std::string& name) const {
  if (!parent) parent = &root;
  const std::string wanted = upperAscii(name);
  for (const auto& child : parent->children)
    if (child.type == ConfigNode::SECTION && child.text == wanted) return &child;
  return nullptr;
}

const ConfigNode* ConfigFile::findValue(const ConfigNode* parent, const std::string& name) const {
  if (!parent) return nullptr;
  const std::string wanted = upperAscii(name);
  for (const auto& child : parent->children)
    if (child.type == ConfigNode::PROPERTY && child.text == wanted)
      return child.children.empty() ? nullptr : &child.children.front();
  return nullptr;
}

// "a.b.c" looks for property C in section B of section A. A path without a dot finds nothing, as
// it names no section.
const ConfigNode* ConfigFile::findPath(const std::string& path) const {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = path.find('.', start);
    // With no dot left the length is npos - start, still far past the end, and substr cuts it to
    // the rest of the string.
    parts.push_back(path.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 2) return nullptr;
  const ConfigNode* section = nullptr;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // `section` is null on the first pass, which makes the search start at root.
    section = findSection(section, parts[i]);
    if (!section) return nullptr;
  }
  return findValue(section, parts.back());
}

std::string ConfigFile::getText(const std::string& path) const {
  const ConfigNode* value = findPath(path);
  return value ? value->text : "invalid";
}

// Returns -1 when the path is missing or its value is not a NUMBER, which looks the same as a
// stored -1. A NUMBER that does not fit 32 bits throws.
int32_t ConfigFile::getInt(const std::string& path) const {
  const ConfigNode* value = findPath(path);
  if (!value || value->type != ConfigNode::NUMBER) return -1;
  int32_t result;
  if (!toInt32(value->text, result))
    throw std::runtime_error("Not a 32-bit integer at \"" + path + "\": \"" + value->text + "\"");
  return result;
}

std::string ConfigFile::getString(const std::string& path) const {
  const ConfigNode* value = findPath(path);
  return value && value->type == ConfigNode::STRING ? value->text : "invalid";
}

std::string ConfigFile::getWord(const std::string& path) const {
  const ConfigNode* value = findPath(path);
  return value && value->type == ConfigNode::WORD ? value->text : "invalid";
}

// Replaces the text of an existing value only; it adds no property and keeps the node's type. A
// NUMBER set to "abc" stays a NUMBER, and getInt then throws. The file on disk changes only with
// save().
bool ConfigFile::setValue(const std::string& path, const std::string& value) {
  // findPath only looks; the node belongs to this (non-const) file.
  auto* node = const_cast<ConfigNode*>(findPath(path));
  if (!node) return false;
  node->text = value;
  return true;
}
