/*
 * Exercises ConfigFile from loading through queries to saving. Text goes in through loadText or
 * load, the resulting ConfigNode tree is compared as a compact string or with ==, and toText or
 * save turns it back into text. Parse errors are printed and reported as false, while failed
 * reads, failed saves and bad integer conversions raise std::runtime_error, so the helpers capture
 * printed output and exceptions separately. The save tests work in temporary directories and check
 * the bytes, the mode and the directory listing afterwards, because a save must replace the file
 * whole and leave nothing beside it. The last tests use very deep trees to show that parsing,
 * comparing, freeing and writing do not recurse once per level.
 */
#include "configfile.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds the three kinds of value, a word, a string and numbers, plus a comment at the top level
// and one inside a section. Tests rely on the path input.up.keycode being 273 here.
const char* kExample =
    "; keys\n"
    "input {\n"
    "up { method = KEY keycode = 273 }\n"
    "fire { method = \"button\" joystick = 0 button = 1 } ; pad\n"
    "}\n";

// A compact picture of a (small) tree: KIND:text[children...].
std::string dump(const ConfigNode& n) {
  // The node's type indexes this array directly, so the order of the names must follow the values
  // of the node types. A type inserted in the middle would shift the names after it.
  static const char* kinds[] = {"ROOT", "SECTION", "PROPERTY", "COMMENT", "WORD", "STRING", "NUMBER"};
  std::string s = std::string(kinds[n.type]) + ":" + n.text;
  if (!n.children.empty()) {
    s += "[";
    // Recurses once per level, which is why the tests with very deep trees walk them with loops
    // instead of calling this.
    for (size_t i = 0; i < n.children.size(); ++i) s += (i ? "," : "") + dump(n.children[i]);
    s += "]";
  }
  return s;
}

// Loads text held in memory; returns what load printed.
std::string loadQuiet(ConfigFile& file, const std::string& text, bool* ok) {
  // The result goes out through ok because the captured output is already the return value. A
  // parse error shows in both: false in ok and a message in the returned text.
  return captureStdout([&] { *ok = file.loadText(text); });
}

// The names in a directory, sorted: what a save left behind.
std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator gives names in no particular order, so comparing with a fixed list needs
  // the sort.
  std::sort(names.begin(), names.end());
  return names;
}

// The example loaded for a save to fileName, with the up key set to keycode.
std::unique_ptr<ConfigFile> exampleFor(const std::string& fileName, const char* keycode = "274") {
  // Nothing is read from fileName: the text comes from memory, so the target may be missing, a
  // directory or a FIFO. The checks below are EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  auto file = std::make_unique<ConfigFile>(fileName);
  bool ok = false;
  loadQuiet(*file, kExample, &ok);
  EXPECT_TRUE(ok);
  // With the default keycode, 274 replaces the example's 273, so text read back after a save can
  // be told from the plain example.
  EXPECT_TRUE(file->setValue("input.up.keycode", keycode));
  return file;
}

// The message save raises for a refused or failed write.
std::string saveError(const ConfigFile& file) {
  try {
    file.save();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Reached when save raised nothing. The text matches none of the expected messages, so a save
  // that should have been refused fails the comparison instead of passing quietly.
  return "(saved)";
}

TEST(ConfigFile, ReadsTheExampleIntoTheTree) {
  ConfigFile file("keys.txt");
  bool ok = false;
  EXPECT_EQ(loadQuiet(file, kExample, &ok), "");
  ASSERT_TRUE(ok);
  // The pad comment is a child of INPUT, not of FIRE, because it follows FIRE's closing brace.
  // Comment text starts right after the semicolon, so its leading space is kept.
  EXPECT_EQ(dump(file.root),
            "ROOT:keys.txt[COMMENT: keys,SECTION:INPUT["
            "SECTION:UP[PROPERTY:METHOD[WORD:KEY],PROPERTY:KEYCODE[NUMBER:273]],"
            "SECTION:FIRE[PROPERTY:METHOD[STRING:button],PROPERTY:JOYSTICK[NUMBER:0],"
            "PROPERTY:BUTTON[NUMBER:1]],"
            "COMMENT: pad]]");
  // After a load, text holds the input followed by two NUL bytes. A NUL ends the input for the
  // parser, as a later test shows, so these act as end marks.
  EXPECT_EQ(file.text, std::string(kExample) + std::string(2, '\0'));
}

TEST(ConfigFile, WritesTheExampleByteForByte) {
  ConfigFile file("keys.txt");
  bool ok = false;
  loadQuiet(file, kExample, &ok);
  ASSERT_TRUE(ok);
  // The output is a normal form, not the input's own spacing. Sections and properties begin with a
  // newline and three spaces per level, and a closing brace is followed by a newline. Two sections
  // in a row therefore get a blank line between them. A comment is written as a space, a
  // semicolon, its text and a newline, whatever its depth.
  EXPECT_EQ(file.toText(),
            " ; keys\n"
            "\n"
            "INPUT {\n"
            "   UP {\n"
            "      METHOD = KEY\n"
            "      KEYCODE = 273\n"
            "   }\n"
            "\n"
            "   FIRE {\n"
            "      METHOD = \"button\"\n"
            "      JOYSTICK = 0\n"
            "      BUTTON = 1\n"
            "   }\n"
            " ; pad\n"
            "\n"
            "}\n");
  EXPECT_EQ(captureStdout([&] { file.print(); }), file.toText() + "\n");
}

TEST(ConfigFile, NodeToTextIndentsFromTheGivenDepth) {
  ConfigFile file("f");
  bool ok = false;
  loadQuiet(file, "a { b = 1 }", &ok);
  ASSERT_TRUE(ok);
  // nodeToText writes the children of the node it is given, not the node itself, so there is no "A
  // {" in the result. The depth is that of the children: 2 gives 2 * 3 = 6 spaces.
  EXPECT_EQ(file.nodeToText(file.root.children[0], 2), "\n      B = 1");
  ConfigNode odd(ConfigNode::SECTION, "S");
  // A number directly under a section has no written form, since values belong to properties. The
  // writer puts a marker in its place rather than raising.
  odd.addChild(ConfigNode::NUMBER, "7");
  EXPECT_EQ(file.nodeToText(odd, 1), "\n   bogus type !");
}

TEST(ConfigFile, ParseErrors) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"volume = 3\n", "Expecting a { ,line 1"},
      {"a {\n}\n\n}\n", "Unexpected }, line 4"},
      {"a {\n b {\n }\n", "Unexpected End of File"},
      {"a {\n  b = }\n}\n", "Expecting a value following = , line 2"},
      {"a {\n  b =\n\n = 1 }\n", "Expecting a value following = , line 4"},
      {"a { b = ", "Unexpected End of File"},
      {"a { 5 }", "Unknown error !"},
      {"a { \"s\" }", "Unknown error !"},
      {"a { = }", "Unknown error !"},
      {"a { { }", "Unknown error !"},
      {"a { # }", "Unknown error !"},
      {"a {\n b c }\n", "Expecting a { ,line 2"},
      {"a {\n b\n\n\n }\n", "Expecting a { ,line 5"},
      {"a {\n b", "Expecting a { ,line 2"},
      {"a\n\n= 3", "Expecting a { ,line 3"},
      {"a b {}", "Expecting a { ,line 1"},
      {"\n5 {}", "Expecting a { ,line 2"},
      {"\"s\" {}", "Expecting a { ,line 1"},
      {"{}", "Expecting a { ,line 1"},
      {"=", "Expecting a { ,line 1"},
      {"\n\n#", "Expecting a { ,line 3"},
      {"a { \"multi\nline\" }", "Unknown error !"},
      {"a {\n b = \"x\ny\" c d }\n", "Expecting a { ,line 3"},
      {"a {\x1a}", "Unexpected End of File"},
      {std::string("a {\0}", 5), "Unexpected End of File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigFile file("f");
    bool ok = true;
    EXPECT_EQ(loadQuiet(file, c.text, &ok), std::string("\nParse error :") + c.message + "\n");
    EXPECT_FALSE(ok);
  }
}

TEST(ConfigFile, AFailedLoadKeepsWhatWasReadBeforeTheError) {
  ConfigFile file("f");
  bool ok = true;
  loadQuiet(file, ";c\na { x = 1 }\nb { y = 2\n z }", &ok);
  EXPECT_FALSE(ok);
  // Nodes are added as they are read and are not taken back on an error. B is in the tree with y
  // although its closing brace was never accepted, and z, which had neither an equals sign nor a
  // brace after it, left no node.
  EXPECT_EQ(dump(file.root),
            "ROOT:f[COMMENT:c,SECTION:A[PROPERTY:X[NUMBER:1]],SECTION:B[PROPERTY:Y[NUMBER:2]]]");
  EXPECT_EQ(file.getInt("a.x"), 1);
}

TEST(ConfigFile, LoadsWithoutSections) {
  struct Case {
    const char* name;
    std::string text;
    std::string tree;
  };
  // A comment runs up to the newline or the end of the input, so a carriage return before the
  // newline becomes part of its text, though elsewhere it counts as white space. The rows with a
  // ctrl-z or a NUL carry a stray closing brace behind it that would be an error if it were read.
  // The explicit length of 8 keeps the bytes after the NUL in the string.
  const Case cases[] = {
      {"empty", "", "ROOT:f"},
      {"only white space", " \n\t\r\n", "ROOT:f"},
      {"only comments", ";one\n  ; two\r\n;", "ROOT:f[COMMENT:one,COMMENT: two\r,COMMENT:]"},
      {"ctrl-z ends the file", "a { b = 1 }\x1a }}} garbage {", "ROOT:f[SECTION:A[PROPERTY:B[NUMBER:1]]]"},
      {"NUL ends the file", std::string("a { }\0 }", 8), "ROOT:f[SECTION:A]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigFile file("f");
    bool ok = false;
    EXPECT_EQ(loadQuiet(file, c.text, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(dump(file.root), c.tree);
  }
}

TEST(ConfigFile, NamesAreUpperCasedValuesAndCommentsKeepTheirCase) {
  ConfigFile file("f");
  bool ok = false;
  loadQuiet(file, "InPut { Vol_Up = MiXed ; Note\n s = \"Quoted Text\" }", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(dump(file.root),
            "ROOT:f[SECTION:INPUT[PROPERTY:VOL_UP[WORD:MiXed],COMMENT: Note,"
            "PROPERTY:S[STRING:Quoted Text]]]");
  // Section and property names are stored in upper case, and lookups ignore the case of the path,
  // so the three spellings reach the same value. The value keeps its own case.
  EXPECT_EQ(file.getText("input.vol_up"), "MiXed");
  EXPECT_EQ(file.getText("INPUT.VOL_UP"), "MiXed");
  EXPECT_EQ(file.getText("iNpUt.vOl_uP"), "MiXed");
}

// Loads one tree afresh for each test that uses it. Its duplicated names show which of several
// matches a lookup takes, and its nested sections exercise paths of more than two parts.
class ConfigQueries : public testing::Test {
 protected:
  void SetUp() override {
    bool ok = false;
    loadQuiet(file,
              "input {\n"
              "  up { method = KEY keycode = 273 }\n"
              "  fire { method = \"button\" joystick = 0 button = 1 }\n"
              "  up { method = AXIS }\n"            // a second UP: never found
              "  neg = -5 word = w str = \"text\"\n"
              "  dup = first dup = second\n"
              "  deep { er { est = 3 } }\n"
              "}\n"
              "input { neg = 99 extra = 1 }\n"      // a second INPUT: never searched
              "up { method = TOP }\n",
              &ok);
    // A fatal failure in SetUp keeps the test body from running, so the tests below can assume a
    // complete tree.
    ASSERT_TRUE(ok);
  }
  ConfigFile file{"f"};
};

TEST_F(ConfigQueries, TextIntStringWordAndTheirMarkers) {
  struct Case {
    const char* path;
    std::string text;
    int32_t number;
    std::string string;
    std::string word;
  };
  // getText accepts any kind of value, while the other three accept just their own kind and
  // otherwise return a marker: -1 for getInt, "invalid" for the text getters. A stored -1
  // therefore cannot be told from a missing number by getInt alone. The search commits to the
  // first matching section at each step and does not go back: input.extra fails although a second
  // INPUT holds it. Empty parts, as in "input..up.method", match nothing.
  const Case cases[] = {
      {"input.up.method", "KEY", -1, "invalid", "KEY"},
      {"input.up.keycode", "273", 273, "invalid", "invalid"},
      {"input.fire.method", "button", -1, "button", "invalid"},
      {"input.fire.joystick", "0", 0, "invalid", "invalid"},
      {"input.neg", "-5", -5, "invalid", "invalid"},
      {"input.word", "w", -1, "invalid", "w"},
      {"input.str", "text", -1, "text", "invalid"},
      {"input.dup", "first", -1, "invalid", "first"},
      {"input.deep.er.est", "3", 3, "invalid", "invalid"},
      {"input.extra", "invalid", -1, "invalid", "invalid"},   // only in the second INPUT
      {"input.up.missing", "invalid", -1, "invalid", "invalid"},
      {"nothing.up.method", "invalid", -1, "invalid", "invalid"},  // UP at the top is not reached
      {"input.up", "invalid", -1, "invalid", "invalid"},     // names a section, not a value
      {"input.deep.er", "invalid", -1, "invalid", "invalid"},
      {"input", "invalid", -1, "invalid", "invalid"},        // one part names nothing
      {"up", "invalid", -1, "invalid", "invalid"},
      {"", "invalid", -1, "invalid", "invalid"},
      {"input..up.method", "invalid", -1, "invalid", "invalid"},
      {"input.up.method.", "invalid", -1, "invalid", "invalid"},
      {"up.method", "TOP", -1, "invalid", "TOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file.getText(c.path), c.text);
    EXPECT_EQ(file.getInt(c.path), c.number);
    EXPECT_EQ(file.getString(c.path), c.string);
    EXPECT_EQ(file.getWord(c.path), c.word);
  }
}

TEST_F(ConfigQueries, FindersReturnTheFirstMatchOrNothing) {
  const ConfigNode* input = file.findTopSection("Input");
  ASSERT_NE(input, nullptr);
  // Addresses are compared, not contents, since the finders must return the node in the tree
  // itself, and of two sections named INPUT it must be the first.
  EXPECT_EQ(input, &file.root.children[0]);
  // A null parent means the top level for findSection, but for findValue, further down, it means
  // there is nothing to search.
  EXPECT_EQ(file.findSection(nullptr, "input"), input);
  const ConfigNode* up = file.findSection(input, "UP");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up, &input->children[0]);
  EXPECT_EQ(file.findSection(input, "neg"), nullptr);  // a property, not a section
  EXPECT_EQ(file.findTopSection("fire"), nullptr);
  const ConfigNode* keycode = file.findValue(up, "keycode");
  ASSERT_NE(keycode, nullptr);
  // findValue returns the value node below the property, not the property, so the type seen here
  // is NUMBER.
  EXPECT_EQ(keycode->type, ConfigNode::NUMBER);
  EXPECT_EQ(file.findValue(nullptr, "keycode"), nullptr);
  EXPECT_EQ(file.findValue(input, "up"), nullptr);  // a section, not a property
  EXPECT_EQ(file.findPath("input.up.keycode"), keycode);
}

TEST(ConfigFile, GetIntConvertsSigned32BitDecimalsAndRaisesOnTheRest) {
  struct Good {
    const char* text;
    int32_t value;
  };
  // Leading zeros do not switch to octal, and the number of digits is not limited as long as the
  // value fits: twenty digits ending in 12 give 12. Both ends of the 32-bit range are included.
  const Good good[] = {{"0", 0}, {"-0", 0}, {"007", 7}, {"2147483647", 2147483647},
                       {"-2147483648", INT32_MIN}, {"-1", -1}, {"00000000000000000012", 12}};
  for (const Good& g : good) {
    SCOPED_TRACE(g.text);
    ConfigFile file("f");
    bool ok = false;
    loadQuiet(file, std::string("s { n = ") + g.text + " }", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(file.getInt("s.n"), g.value);
  }
  // The parser takes all of these as number tokens, as the ASSERT after the load confirms. Their
  // form and range are judged when getInt converts them, so a file with such a value loads, and is
  // refused when the number is asked for.
  const char* bad[] = {"-", "--", "--5", "1-2", "5-", "2147483648", "-2147483649",
                       "99999999999999999999", "-99999999999999999999"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    ConfigFile file("f");
    bool ok = false;
    loadQuiet(file, std::string("s { n = ") + text + " }", &ok);
    ASSERT_TRUE(ok);
    try {
      file.getInt("S.N");
      ADD_FAILURE() << "no conversion error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Not a 32-bit integer at \"S.N\": \"") + text + "\"");
    }
  }
}

TEST(ConfigFile, SetValueReplacesTextKeepsKindAndCreatesNothing) {
  ConfigFile file("f");
  bool ok = false;
  loadQuiet(file, "a { n = 1 s = \"x\" w = y }", &ok);
  ASSERT_TRUE(ok);
  // setValue replaces the text and leaves the node's kind alone, which is why the string below is
  // still written in quotes and the word without them.
  EXPECT_TRUE(file.setValue("A.N", "42"));
  EXPECT_TRUE(file.setValue("a.s", "Hello World"));
  EXPECT_TRUE(file.setValue("a.w", "Other"));
  EXPECT_EQ(file.getInt("a.n"), 42);
  EXPECT_EQ(file.getString("a.s"), "Hello World");
  EXPECT_EQ(file.getWord("a.w"), "Other");
  const std::string written = file.toText();
  EXPECT_EQ(written, "\nA {\n   N = 42\n   S = \"Hello World\"\n   W = Other\n}\n");

  // The paths fail in different ways: a missing property, a missing section, a section in place of
  // a value, a single part, an empty path, and a path that tries to go on below a property.
  for (const char* path : {"a.missing", "b.n", "a", "n", "", "a.n.x"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(file.setValue(path, "9"));
  }
  EXPECT_EQ(file.toText(), written);
}

// Trees that must survive being written and read again. Each is given as text.
TEST(ConfigFile, WrittenTextReadsBackToTheSameTree) {
  // The trees are compared rather than the text, because writing normalises names and spacing.
  // Several rows hold text that a careless writer would change: braces and semicolons inside a
  // string, an empty comment, a carriage return at the end of a comment, and numbers such as "1-2"
  // that getInt would refuse but that must survive as text.
  const std::string cases[] = {
      kExample,
      "",
      ";only a comment",
      "a {}",
      "a { b { c { d = 1 } } }",
      "a { x = 1 ; after a property\n y = 2 }",
      "a { b { } ; after a closing brace\n}",
      "a { } ; after a top-level brace\n; and another\nb { }",
      "a { ; first thing in a section\n}",
      "a {\n ;\n}",
      "a { ;comment with CR\r\n x = 1 }",
      "a { s = \"\" t = \"multi\nline\" u = \"{ = } ; x\" }",
      "a { n = - m = --1 k = 1-2 }",
      "a { dup = 1 dup = 2 } a { dup = 3 }",
      "a { s = \"\xc3\xa9\" ;\xff\xfe high bytes\n}",
      "MiXeD { CaSe = VaLuE }",
      "a { x = y;c\n}",
      "a { x = \"y\";c\n}",
      "a { x = 5;c\n}",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    ConfigFile first("f");
    bool ok = false;
    loadQuiet(first, text, &ok);
    ASSERT_TRUE(ok);
    const std::string written = first.toText();
    ConfigFile second("f");
    EXPECT_EQ(loadQuiet(second, written, &ok), "");
    ASSERT_TRUE(ok) << written;
    EXPECT_TRUE(second.root == first.root) << dump(first.root) << "\n" << dump(second.root);
    // Writing the re-read tree must give the same text again, so repeated loads and saves do not
    // make a file drift.
    EXPECT_EQ(second.toText(), written);
  }
}

TEST(ConfigFile, TreeComparisonSeesKindTextAndShape) {
  auto tree = [](auto&& build) {
    ConfigNode n(ConfigNode::ROOT, "r");
    build(n);
    return n;
  };
  // addChild returns the new child, so the chained call nests: the comment "c" sits inside section
  // "a". In the last case below, the second call on n puts "more" beside the section instead.
  const ConfigNode base = tree([](ConfigNode& n) { n.addChild(ConfigNode::SECTION, "a").addChild(ConfigNode::COMMENT, "c"); });
  // Equal to the base because addChild stores both section names as "A". The comparison of
  // comments below is case-sensitive, since their text is stored as given.
  EXPECT_TRUE(base == tree([](ConfigNode& n) { n.addChild(ConfigNode::SECTION, "A").addChild(ConfigNode::COMMENT, "c"); }));
  EXPECT_FALSE(base == tree([](ConfigNode& n) { n.addChild(ConfigNode::SECTION, "a").addChild(ConfigNode::COMMENT, "C"); }));
  EXPECT_FALSE(base == tree([](ConfigNode& n) { n.addChild(ConfigNode::SECTION, "a").addChild(ConfigNode::WORD, "c"); }));
  EXPECT_FALSE(base == tree([](ConfigNode& n) { n.addChild(ConfigNode::SECTION, "a"); }));
  EXPECT_FALSE(base == tree([](ConfigNode& n) {
    n.addChild(ConfigNode::SECTION, "a").addChild(ConfigNode::COMMENT, "c");
    n.addChild(ConfigNode::COMMENT, "more");
  }));
}

TEST(ConfigFile, AddChildUpperCasesOnlyNames) {
  ConfigNode root(ConfigNode::ROOT, "file.txt");
  // The reference is kept while children are added to s itself. Adding another child to root in
  // between could move s and leave the reference dangling.
  ConfigNode& s = root.addChild(ConfigNode::SECTION, "abc_1");
  s.addChild(ConfigNode::PROPERTY, "keY").addChild(ConfigNode::WORD, "keY");
  s.addChild(ConfigNode::COMMENT, "Note");
  s.addChild(ConfigNode::STRING, "sTr");
  EXPECT_EQ(dump(root), "ROOT:file.txt[SECTION:ABC_1[PROPERTY:KEY[WORD:keY],COMMENT:Note,STRING:sTr]]");
}

TEST(ConfigFile, LoadReadsTheFileAndRaisesReadFailures) {
  TempDir dir;
  // The length 22 counts 11 bytes of configuration, the NUL and 10 bytes after it. Without it the
  // string would stop at the NUL and the file would not test that the rest is ignored.
  const auto path = dir.write("c.txt", std::string("a { n = 3 }\0 ignored }", 22));
  ConfigFile file(path.string());
  EXPECT_TRUE(file.load());
  EXPECT_EQ(file.getInt("a.n"), 3);

  struct Case {
    std::string name;
    const char* cause;
  };
  namespace fs = std::filesystem;
  fs::create_directory(dir.path() / "adir");
  // Not a configuration at all: refused before anything is read, without
  // waiting for a FIFO's writer or reading a device that never ends.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  // The links are followed before the kind of file is judged, so the expected message speaks of a
  // character device and not of a link.
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_symlink("/dev/urandom", dir.path() / "urandom");
  {
    // Opening the stream just creates the file. The resize then makes it one byte longer than the
    // cap, the smallest size that must be refused.
    std::ofstream big(dir.path() / "big");
    fs::resize_file(dir.path() / "big", ConfigFile::kMaxFileBytes + 1);  // sparse
  }
  const Case cases[] = {{(dir.path() / "missing.txt").string(), "No such file or directory"},
                        {(dir.path() / "adir").string(), "Is a directory"},
                        {(dir.path() / "c.txt" / "x").string(), "Not a directory"},
                        {(dir.path() / "fifo").string(), "Not a regular file (a FIFO)"},
                        {(dir.path() / "zero").string(), "Not a regular file (a character device)"},
                        {(dir.path() / "urandom").string(), "Not a regular file (a character device)"},
                        {"/dev/null", "Not a regular file (a character device)"},
                        {(dir.path() / "big").string(), "File too large (more than 1048576 bytes)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigFile missing(c.name);
    std::string error;
    // A read failure must raise without printing, unlike a parse error, which prints and returns
    // false. The output is captured to tell the two apart.
    const std::string printed = captureStdout([&] {
      try {
        missing.load();
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
    });
    EXPECT_EQ(error, "Cannot read \"" + c.name + "\": " + c.cause);
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(missing.root.children.empty());
  }

  // A file at the cap is read whole.
  const auto atCap = dir.write("cap.txt", "a { n = 4 }" + std::string(ConfigFile::kMaxFileBytes - 11, ' '));
  ConfigFile full(atCap.string());
  EXPECT_TRUE(full.load());
  EXPECT_EQ(full.getInt("a.n"), 4);

  // The cap is the constructor's to change.
  const auto above = dir.write("above.txt", "a { n = 5 }" + std::string(ConfigFile::kMaxFileBytes, ' '));
  EXPECT_THROW(ConfigFile(above.string()).load(), std::runtime_error);
  ConfigFile raised(above.string(), 2 * ConfigFile::kMaxFileBytes);
  EXPECT_TRUE(raised.load());
  EXPECT_EQ(raised.getInt("a.n"), 5);
  // The file is 22 bytes long, so a cap of 4 refuses it, and the message names the limit passed in
  // rather than the default.
  ConfigFile lowered(path.string(), 4);
  try {
    lowered.load();
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read \"" + path.string() + "\": File too large (more than 4 bytes)");
  }
}

TEST(ConfigFile, SaveReplacesTheFileAndLeavesNoTemporary) {
  TempDir dir;
  const auto path = dir.write("c.txt", "old contents");
  const auto file = exampleFor(path.string());
  file->save();
  EXPECT_EQ(slurp(path), file->toText());
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"c.txt"});

  // Reads the saved file through a new object, so the value 274 must come from the disk and not
  // from the tree that was saved.
  ConfigFile again(path.string());
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.getInt("input.up.keycode"), 274);

  // A new file is made too.
  const auto fresh = exampleFor((dir.path() / "new.txt").string());
  fresh->save();
  EXPECT_EQ(slurp(dir.path() / "new.txt"), fresh->toText());
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"c.txt", "new.txt"}));
}

TEST(ConfigFile, SaveRefusesWhatItCannotReplaceAndLeavesItAlone) {
  TempDir dir;
  const auto path = dir.write("c.txt", "old contents");
  ::chmod(path.c_str(), 0444);  // read-only: refused even where root could write it
  std::filesystem::create_directories(dir.path() / "folder" / "inside");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("nothing-here.txt", dir.path() / "dangling");
  struct Case {
    const char* name;
    std::string target;
    std::string cause;
  };
  // Existing targets must be regular files with write permission. For a link whose target is
  // missing, the save reports the missing file and does not create it, although a plain new name
  // in an existing directory is accepted.
  const Case cases[] = {
      {"a read-only file", path.string(), "Permission denied"},
      {"a directory", (dir.path() / "folder").string(), "Not a regular file"},
      {"a FIFO", (dir.path() / "fifo").string(), "Not a regular file"},
      {"a link to nothing", (dir.path() / "dangling").string(), "No such file or directory"},
      {"no directory to write into", (dir.path() / "no" / "c.txt").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary pointer from exampleFor lives until the end of the whole expression, so the
    // file object is still there while saveError uses it.
    EXPECT_EQ(saveError(*exampleFor(c.target)), "Cannot write \"" + c.target + "\": " + c.cause);
  }
  EXPECT_EQ(slurp(path), "old contents");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The content check alone would miss a file replaced by one with equal text, so the mode is
  // checked as well.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder" / "inside"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling"));
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"c.txt", "dangling", "fifo", "folder"}));
}

TEST(ConfigFile, SaveKeepsTheFilesModeAndOwner) {
  TempDir dir;
  // Each mode has the owner's write bit, because a save refuses a file without write permission.
  // With 0200 the owner may write but not read, so saving must not depend on reading the old file.
  for (const mode_t mode : {0600, 0640, 0664, 0604, 0200}) {
    SCOPED_TRACE(mode);
    const auto path = dir.write("c.txt", "old contents");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    exampleFor(path.string())->save();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_NE(slurp(path), "old contents");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"c.txt"});
  }
  // The mode checks have already run by now, so the skip leaves out just the ownership part, which
  // needs root to give a file to another user.
  if (::geteuid() != 0) GTEST_SKIP() << "the owner can only be kept by root";
  const auto path = dir.write("c.txt", "old contents");
  // User and group get different numbers, so a save that swapped them or kept one of them would be
  // noticed. chown does not need accounts with these ids to exist.
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  exampleFor(path.string())->save();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST(ConfigFile, SaveThroughALinkWritesTheFileItNames) {
  TempDir dir;
  const auto real = dir.write("bindings/real.txt", "old contents");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  // A relative target counts from the directory that holds the link, not from the process's
  // working directory, so the save has to resolve it that way.
  std::filesystem::create_symlink("bindings/real.txt", dir.path() / "c.txt");  // relative
  std::filesystem::create_symlink(dir.path() / "c.txt", dir.path() / "again.txt");  // a link to the link
  for (const char* name : {"c.txt", "again.txt"}) {
    SCOPED_TRACE(name);
    // The two rounds save different keycodes, 101 and 102, so the second cannot pass on the text
    // the first one left behind.
    const auto file = exampleFor((dir.path() / name).string(), name[0] == 'c' ? "101" : "102");
    file->save();
    EXPECT_EQ(slurp(real), file->toText());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "c.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "again.txt"));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Looks in the directory of the real file, since a temporary renamed over that file would have
    // been made on its side of the link.
    EXPECT_EQ(entries(dir.path() / "bindings"), std::vector<std::string>{"real.txt"});
  }
}

TEST(ConfigFile, SaveFollowsNoLinkPlantedBesideTheFile) {
  // A link where a temporary might go (the fixed name an older writer used)
  // must not lead the save to another file.
  TempDir dir;
  const auto path = dir.write("c.txt", "old contents");
  const auto victim = dir.write("victim.txt", "the player's own file");
  std::filesystem::create_symlink(victim, dir.path() / "c.txt.tmp");
  // The save must neither write through the planted link nor fail because its name is taken. The
  // checks below cover the link's target, the saved file and the link itself.
  const auto file = exampleFor(path.string());
  file->save();
  EXPECT_EQ(slurp(victim), "the player's own file");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(slurp(path), file->toText());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "c.txt.tmp"));  // not ours to remove
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"c.txt", "c.txt.tmp", "victim.txt"}));
}

TEST(ConfigFile, AFailedOrKilledSaveLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const auto path = dir.write("c.txt", "old contents");
  // A write that runs past the file size limit fails with EFBIG when SIGXFSZ
  // is ignored, and kills the process mid-write when it is not: both at a
  // known point, without timing.
  // Only an unnamed temporary can vanish with a killed process.
  const int unnamed = ::open(dir.str().c_str(), O_TMPFILE | O_WRONLY, 0600);
  const bool canVanish = unnamed >= 0;
  if (canVanish) ::close(unnamed);
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "failed");
    if (killed && !canVanish) GTEST_SKIP() << "no O_TMPFILE on this file system";
    // The save runs in a child because the size limit and the signal apply to a whole process. The
    // parent keeps its own limits and lives on to inspect the directory.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto file = exampleFor(path.string());
      // Sixteen bytes is less than the example's text, so the write is sure to hit the limit. The
      // limit is set after the tree is built and affects just this child.
      const rlimit limit{16, 16};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      if (!killed) std::signal(SIGXFSZ, SIG_IGN);
      // In the failed round the child exits with 0 if the message is the expected one and with 3
      // if not. In the killed round the signal ends it inside the save. Leaving through _exit
      // keeps the child from running the rest of the test or any exit handlers.
      const std::string error = saveError(*file);
      ::_exit(error == "Cannot write \"" + path.string() + "\": File too large" ? 0 : 3);
    }
    int status = 0;
    // Waiting for the child first means the save is over, one way or the other, before the file
    // and the directory are examined.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (killed) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(slurp(path), "old contents");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"c.txt"});
  }
}

TEST(ConfigFile, TwoSavesAtOnceBothSucceedAndTheFileIsAlwaysWhole) {
  TempDir dir;
  const auto path = dir.write("c.txt", "");
  // Two versions larger than one write, so a torn file would show.
  std::string big = "big {";
  // The 8000 properties come to about 100,000 bytes once written, above the 65,536 asserted below.
  for (int i = 0; i < 8000; ++i) big += " p" + std::to_string(i) + " = 1";
  big += " }\n";
  ConfigFile a(path.string()), b(path.string());
  bool ok = false;
  loadQuiet(a, std::string(kExample) + big, &ok);
  ASSERT_TRUE(ok);
  loadQuiet(b, std::string(kExample) + big, &ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(b.setValue("input.up.keycode", "999"));
  const std::string textA = a.toText(), textB = b.toText();
  ASSERT_GT(textA.size(), 65536u);
  // The file starts out empty, and the reader would count an empty file as torn. This first save
  // gives it whole contents before the threads start.
  a.save();

  constexpr int kRounds = 25;
  // writersLeft must equal the number of writer threads, since the reader runs until it reaches
  // zero. With a higher start value the reader would never stop and its join would hang.
  std::atomic<int> failures{0}, torn{0}, writersLeft{2};
  // Each writer has its own slot, so no lock is needed, and the slots are read after both writers
  // are joined.
  std::vector<std::string> errors(2);
  auto writer = [&](const ConfigFile& file, std::string& error) {
    for (int i = 0; i < kRounds; ++i) {
      try {
        file.save();
      } catch (const std::runtime_error& e) {
        ++failures;
        error = e.what();
      }
    }
    // Also reached when saves failed, because the exceptions are caught inside the loop, so a
    // failing writer cannot keep the reader waiting.
    --writersLeft;
  };
  std::thread reader([&] {
    while (writersLeft > 0) {
      const std::string seen = slurp(path);
      if (seen != textA && seen != textB) ++torn;
    }
  });
  std::thread first(writer, std::cref(a), std::ref(errors[0]));
  std::thread second(writer, std::cref(b), std::ref(errors[1]));
  first.join();
  second.join();
  reader.join();
  EXPECT_EQ(failures, 0) << errors[0] << " / " << errors[1];
  EXPECT_EQ(torn, 0);
  const std::string last = slurp(path);
  // Either version may win, as the order of the last two renames is not fixed. What matters is
  // that the file is wholly one of them.
  EXPECT_TRUE(last == textA || last == textB);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"c.txt"});
}

TEST(ConfigFile, SaveRefusesATreeTheFormatCannotExpress) {
  TempDir dir;
  const auto path = dir.write("c.txt", "old contents");
  struct Case {
    const char* name;
    const char* path;
    const char* value;
  };
  // Each would be written as text that reads back as something else.
  const Case cases[] = {{"quote in a string", "a.s", "say \"hi\""},
                        {"space in a word", "a.w", "two words"},
                        {"letters in a number", "a.n", "12abc"},
                        {"empty number", "a.n", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigFile file(path.string());
    bool ok = false;
    loadQuiet(file, "a { s = \"x\" w = y n = 1 }", &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(file.setValue(c.path, c.value));
    try {
      file.save();
      ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot write \"" + path.string() + "\": the configuration holds text the file format cannot express");
    }
    EXPECT_EQ(slurp(path), "old contents");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"c.txt"});
  }
  ConfigFile comment(path.string());
  // addChild does not check the text either. Written out, the newline would end the comment, and
  // "break" would be read as a name on the next line.
  comment.root.addChild(ConfigNode::COMMENT, "line\nbreak");
  EXPECT_THROW(comment.save(), std::runtime_error);
  EXPECT_EQ(slurp(path), "old contents");
}

// Nested sections "s{...s{v=1}...}", depth deep.
std::string nested(size_t depth) {
  // nested(2) gives "s{s{v=1}}". A level costs three bytes, two to open and one to close, which is
  // where depth * 3 in the reserve comes from.
  std::string text;
  text.reserve(depth * 3 + 16);
  for (size_t i = 0; i < depth; ++i) text += "s{";
  text += "v=1";
  text.append(depth, '}');
  return text;
}

// Runs f on a thread with a small stack: code that recursed once per level
// of a deep tree would overflow it.
void onSmallStack(const std::function<void()>& f) {
  pthread_attr_t attr;
  // A failed ASSERT returns from this helper and not from the calling test, which would go on
  // without f having run.
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  // pthread_create takes a plain function pointer, so this lambda captures nothing and gets f
  // through its void pointer argument. The const removed for the call is put back here.
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  // f and whatever it captures belong to the caller, so the thread must have finished before this
  // function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(ConfigFile, AMillionNestedSectionsParseCompareAndFree) {
  constexpr size_t kDepth = 1000000;
  // The text is 3,000,003 bytes, more than the default file cap. It still loads because the cap
  // concerns reading files, not text handed to loadText.
  const std::string text = nested(kDepth);
  auto file = std::make_unique<ConfigFile>("deep");
  bool ok = false;
  EXPECT_EQ(loadQuiet(*file, text, &ok), "");
  ASSERT_TRUE(ok);
  size_t depth = 0;
  const ConfigNode* n = &file->root;
  // Goes down one section at a time with a loop, as recursion could overflow the stack here. It
  // stops at the innermost section, whose first child is a property.
  while (!n->children.empty() && n->children.front().type == ConfigNode::SECTION) {
    n = &n->children.front();
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);

  auto again = std::make_unique<ConfigFile>("deep");
  EXPECT_EQ(loadQuiet(*again, text, &ok), "");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(again->root == file->root);
  // A difference a million levels down is seen.
  ConfigNode* deepest = &again->root;
  while (deepest->children.front().type == ConfigNode::SECTION) deepest = &deepest->children.front();
  deepest->children.front().children.front().text = "2";  // the value of v
  EXPECT_FALSE(again->root == file->root);
  // Freed here on purpose: destroying a tree a million levels deep must not recurse once per
  // level, and an overflow would crash the test at this point.
  file.reset();
  again.reset();
}

// Indentation is exact up to the cap and stops growing past it, so a deep
// chain writes text linear in its depth; the writer keeps its own stack.
TEST(ConfigFile, DeepTreesAreWrittenWithIndentationCappedAndNoRecursion) {
  constexpr size_t kCap = ConfigFile::kMaxIndentDepth;
  struct Case {
    size_t depth;
    size_t widest;  // longest run of spaces in the text
  };
  // In nested(d) the innermost property sits at depth d, so it has the widest indentation, 3 * d
  // spaces, until d passes the cap. One level above the cap and four times the cap both stay at 3
  // * kCap.
  const Case cases[] = {{kCap - 1, 3 * (kCap - 1)}, {kCap, 3 * kCap}, {kCap + 1, 3 * kCap}, {4 * kCap, 3 * kCap}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    ConfigFile file("deep");
    bool ok = false;
    loadQuiet(file, nested(c.depth), &ok);
    ASSERT_TRUE(ok);
    std::string written;
    // Just the writing runs on the small stack, where a writer that recursed per level would risk
    // running out of room.
    onSmallStack([&] { written = file.toText(); });
    size_t widest = 0;
    // run counts the spaces since the last other character, and widest keeps the longest such run.
    // The single spaces around the braces and the equals sign are too short to matter.
    for (size_t i = 0, run = 0; i < written.size(); ++i) {
      run = written[i] == ' ' ? run + 1 : 0;
      widest = std::max(widest, run);
    }
    EXPECT_EQ(widest, c.widest);
    // Each section: "\n<indent>S {" and "\n<indent>}\n".
    EXPECT_LE(written.size(), c.depth * (2 * (3 * kCap) + 8) + 64);
    // Past the cap the indentation no longer shows the depth, so reading the text back confirms
    // that the braces alone carry the structure.
    ConfigFile again("deep");
    loadQuiet(again, written, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(again.root == file.root);
  }
}

}  // namespace
