/*
 * Turns configuration text into a tree of nodes, answers dotted-path queries on that tree and
 * writes it back to disk. Text from a file or a string lands in one member buffer, gets two NUL
 * bytes appended and is parsed through a lexer straight into the root node. Section and property
 * names are upper-cased both when stored and when looked up, so lookups ignore ASCII case. Tree
 * destruction, comparison, block parsing and writing use explicit stacks, so deep nesting costs
 * heap, not call stack. Saving parses its own output and compares the trees before it touches the
 * file.
 */
#include "configfile.h"

#include "readfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

// Only 'a' to 'z' change; other bytes pass through whatever the locale. Stored names and searched
// names must both go through here, or lookups stop matching.
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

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
  // Parsed directly rather than through loadText, so that a failure is thrown below instead of
  // printed. `check` is named after the target because the comparison includes root's text.
  check.text = out;
  check.text.append(2, '\0');
  std::string error;
  if (!check.parse(&error) || !(check.root == root))
    throw std::runtime_error("Cannot write \"" + target +
                             "\": the configuration holds text the file format cannot express");

  // Write beside the file and rename over it, so that a failed write leaves
  // the old file whole.
  const std::string temp = target + ".tmp";
  // Raises `what` with errno's cause, first removing the temporary if it is ours.
  auto fail = [&](const std::string& what, bool madeTemp) {
    // Taken before unlink, which may overwrite errno.
    const std::string cause = std::strerror(errno);
    if (madeTemp) ::unlink(temp.c_str());
    throw std::runtime_error(what + ": " + cause);
  };
  errno = 0;
  File f(std::fopen(temp.c_str(), "wb"), &std::fclose);
  if (!f) fail("Cannot write \"" + temp + "\"", false);
  // fflush hands the buffered bytes to the system and fsync pushes them to the disk; both must
  // succeed before the rename replaces the old file.
  if (std::fwrite(out.data(), 1, out.size(), f.get()) != out.size() || std::fflush(f.get()) != 0 ||
      ::fsync(::fileno(f.get())) != 0)
    fail("Cannot write \"" + temp + "\"", true);
  // Closed by hand because closing can fail too; release() keeps the smart pointer from closing it
  // a second time.
  if (std::fclose(f.release()) != 0) fail("Cannot write \"" + temp + "\"", true);
  if (std::rename(temp.c_str(), target.c_str()) != 0)
    fail("Cannot rename \"" + temp + "\" to \"" + target + "\"", true);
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
