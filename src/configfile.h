// ConfigFile: the game's configuration format, read into a tree of ConfigNode.
//
// The format, in lexer tokens (see lexer.h):
//   file     := { COMMENT | section } END
//   section  := WORD '{' { COMMENT | section | property } '}'
//   property := WORD '=' ( WORD | STRING | NUMBER )
// White space and line ends only separate tokens. Properties live only inside
// sections; sections nest to any depth. Comments run from ';' to the end of the
// line and are kept as nodes in their place, so a file written back keeps them.
// Names of sections and properties are case-insensitive: they are stored in
// upper case and every lookup upper-cases the name it looks for. Values and
// comments keep their case. Siblings may share a name; lookups find the first.
//
// Example:
//   ; keys
//   input {
//     up { method = KEY keycode = 273 }
//     fire { method = "button" joystick = 0 button = 1 } ; pad
//   }
//
// Queries take a dotted path, "input.up.keycode": every part but the last
// names a section (the first at the top level), the last a property of it.
// A path with fewer than two parts names nothing.
//
// Errors:
//   - a syntax error is not raised: load prints "\nParse error :" and the
//     message, and returns false; the tree keeps what was read before it;
//   - a file that cannot be read raises std::runtime_error naming the file and
//     the cause; so does one that is not a regular file (a FIFO, a device, a
//     directory) or is larger than the cap (kMaxFileBytes unless the
//     constructor is given another), refused before it is read;
//   - save raises the same kind, "Cannot write "<file>": <cause>", for a
//     failed write and leaves the old file as it was: it writes a temporary
//     beside the file (unnamed, or under a fresh name made without following
//     links), syncs it and renames it over the file, keeping its mode and,
//     where allowed, its owner. A link is written through (the file it names
//     is replaced, the link stays). It refuses, untouched, a file that is not
//     regular, one with no write bit (read-only even to root), and one this
//     process may not write. Saves at once from several threads or processes
//     each succeed, and the file is always one whole version;
//   - getInt raises std::runtime_error for a NUMBER that is not a signed 32-bit
//     decimal integer, naming the path and the text;
//   - lookups that find nothing return their marker: "invalid", -1, false, or
//     a null node.
//
// Nothing here recurses on the call stack: parsing, writing, comparing and
// destroying a tree of any depth use explicit stacks.
#pragma once

#include "lexer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ASCII letters upper-cased, every other byte kept: the case rule of names
// (and of the binding method's value, which the input configuration reads).
std::string upperAscii(std::string s);

class ConfigNode {
 public:
  enum TYPE { ROOT = 0, SECTION = 1, PROPERTY = 2, COMMENT = 3, WORD = 4, STRING = 5, NUMBER = 6 };

  ConfigNode(TYPE type, std::string text);
  virtual ~ConfigNode();  // frees the subtree without recursion
  ConfigNode(ConfigNode&&) noexcept = default;
  ConfigNode& operator=(ConfigNode&&) noexcept = default;

  // Appends a child (its text upper-cased for SECTION and PROPERTY) and
  // returns it. The reference lasts until this node gets its next child.
  virtual ConfigNode& addChild(TYPE type, std::string text);

  std::vector<ConfigNode> children;  // in file order
  std::string text;  // name, comment or value text; the file name for ROOT
  TYPE type;
};

// Same kind, text and children, all the way down.
bool operator==(const ConfigNode& a, const ConfigNode& b);

// A syntax error; load catches it and prints its message.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConfigFile {
 public:
  // maxFileBytes: the largest file load reads (see kMaxFileBytes).
  explicit ConfigFile(std::string fileName, size_t maxFileBytes = kMaxFileBytes);
  virtual ~ConfigFile() = default;
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Reads fileName and parses it into root. False after a syntax error (which
  // is printed); a read failure is raised. Adds to the tree; clears nothing.
  virtual bool load();
  // The same as load, with the file's contents handed in.
  bool loadText(std::string_view contents);

  // Parser steps. Each raises ParseError on a syntax error.
  virtual bool parseValue(const std::string& name, Lexer& lexer, ConfigNode& section);
  // Reads a section's body up to its closing brace, nested sections included.
  virtual bool parseBlock(Lexer& lexer, ConfigNode& section);
  // Reads one top-level item; false at the end of the text.
  virtual bool parseTopLevel(Lexer& lexer, ConfigNode& root);

  // The whole tree in the file format.
  virtual std::string toText() const;
  // The children of node, indented three spaces per depth (deeper than
  // kMaxIndentDepth is indented as that depth, so output stays linear).
  virtual std::string nodeToText(const ConfigNode& node, int depth) const;
  // toText on standard output, then a line end.
  virtual void print() const;
  // Replaces the file named by root's text (or the file a link there names)
  // with toText, atomically. Raises on failure (see Errors above), and also,
  // without touching the file, when the tree holds something the format
  // cannot express (such as a '"' in a STRING value).
  virtual void save() const;

  virtual const ConfigNode* findTopSection(const std::string& name) const;
  // First SECTION child of parent (of root when parent is null) with that name.
  virtual const ConfigNode* findSection(const ConfigNode* parent, const std::string& name) const;
  // Value node of the first PROPERTY child of parent with that name; null
  // when parent is null.
  virtual const ConfigNode* findValue(const ConfigNode* parent, const std::string& name) const;
  // Value node named by a dotted path, or null.
  virtual const ConfigNode* findPath(const std::string& path) const;
  virtual std::string getText(const std::string& path) const;    // any value; "invalid"
  virtual int32_t getInt(const std::string& path) const;         // NUMBER only; -1
  virtual std::string getString(const std::string& path) const;  // STRING only; "invalid"
  virtual std::string getWord(const std::string& path) const;    // WORD only; "invalid"
  // Replaces the text of an existing value and keeps its kind; false when the
  // path names no value. Never creates nodes.
  virtual bool setValue(const std::string& path, const std::string& value);

  // Deeper than this, sections are indented as this depth: a chain of
  // sections would otherwise write text quadratic in its depth (a thousand
  // deep already writes 3 MB of indentation from 3 kB).
  static constexpr int kMaxIndentDepth = 1024;
  // Largest file load reads by default: a real configuration is a few
  // kilobytes, and a megabyte of nested sections is already a tree of tens of
  // megabytes.
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;

  std::string fileName;
  size_t maxFileBytes;
  std::string text;  // after load: the contents and two NUL bytes
  ConfigNode root;

 private:
  // Appends the two NULs to text and parses it, printing a syntax error.
  bool parseLoaded();
  // Parses text into root; on a syntax error stores its message in *error.
  bool parse(std::string* error);
};
