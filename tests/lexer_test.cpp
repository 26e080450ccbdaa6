/*
 * Feeds short texts to a Lexer and compares the tokens that come back by type, text and line.
 * lexAll calls next until the first END and copies the fields into Tok records, which the table
 * test matches against whole expected vectors; operator== and operator<< let gtest compare and
 * print them. The later tests call next themselves, because they look at what a finished vector
 * hides: the position after END, a reused token, and a view shorter than its buffer.
 */
#include "lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Tok {
  TOK type;
  std::string text;
  int32_t line;
};

bool operator==(const Tok& a, const Tok& b) {
  return a.type == b.type && a.text == b.text && a.line == b.line;
}

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  // Indexed by the numeric value of TOK, so the names must stay in the order of its enumerators.
  static const char* names[] = {"END", "WORD", "STRING", "NUMBER", "EQUALS",
                                "OPEN", "CLOSE", "COMMENT", "OTHER"};
  // PrintToString quotes the text and escapes control bytes, so a stray carriage return shows up
  // in a failure message.
  return os << names[static_cast<int>(t.type)] << "(" << testing::PrintToString(t.text) << ")@"
            << t.line;
}

// Every token up to and including the first END.
std::vector<Tok> lexAll(const std::string& text) {
  Lexer lexer(text);
  std::vector<Tok> out;
  token t;
  // The limit of 1000 tokens ends the loop if END never comes; the overlong vector then fails the
  // comparison instead of hanging the test.
  do {
    lexer.next(t);
    out.push_back({t.type, t.text, t.line});
  } while (t.type != TOK::END && out.size() < 1000);
  return out;
}

// As the configuration reader hands it over: two NUL bytes appended.
std::string withNuls(std::string s) { return s.append(2, '\0'); }

using T = TOK;

TEST(Lexer, TokenTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Tok> tokens;
  };
  const Case cases[] = {
      {"empty file", withNuls(""), {{T::END, "", 1}}},
      {"no terminator at all", "", {{T::END, "", 1}}},
      {"a=1", withNuls("a=1"), {{T::WORD, "a", 1}, {T::EQUALS, "", 1}, {T::NUMBER, "1", 1}, {T::END, "", 1}}},
      {"brace right after a number",
       withNuls("x = -12}"),
       {{T::WORD, "x", 1}, {T::EQUALS, "", 1}, {T::NUMBER, "-12", 1}, {T::CLOSE, "", 1}, {T::END, "", 1}}},
      {"comment right after a number",
       withNuls("k = 5;note"),
       {{T::WORD, "k", 1}, {T::EQUALS, "", 1}, {T::NUMBER, "5", 1}, {T::COMMENT, "note", 1}, {T::END, "", 1}}},
      {"a point splits numbers",
       withNuls("1.5"),
       {{T::NUMBER, "1", 1}, {T::OTHER, "", 1}, {T::NUMBER, "5", 1}, {T::END, "", 1}}},
      {"word with digits", withNuls("abc123"), {{T::WORD, "abc123", 1}, {T::END, "", 1}}},
      {"number then word", withNuls("123abc"), {{T::NUMBER, "123", 1}, {T::WORD, "abc", 1}, {T::END, "", 1}}},
      {"underscore starts and continues a word",
       withNuls("_a_1 volume_up"),
       {{T::WORD, "_a_1", 1}, {T::WORD, "volume_up", 1}, {T::END, "", 1}}},
      {"numbers are not checked",
       withNuls("- --5 1-2 -x"),
       {{T::NUMBER, "-", 1},
        {T::NUMBER, "--5", 1},
        {T::NUMBER, "1-2", 1},
        {T::NUMBER, "-", 1},
        {T::WORD, "x", 1},
        {T::END, "", 1}}},
      {"marks", withNuls("{=}"), {{T::OPEN, "", 1}, {T::EQUALS, "", 1}, {T::CLOSE, "", 1}, {T::END, "", 1}}},
      {"windows line ends",
       withNuls("a\r\n;c\r\nb\r\n"),
       {{T::WORD, "a", 1}, {T::COMMENT, "c\r", 2}, {T::WORD, "b", 3}, {T::END, "", 4}}},
      {"string spans lines",
       withNuls("\"one\ntwo\" x"),
       {{T::STRING, "one\ntwo", 1}, {T::WORD, "x", 2}, {T::END, "", 2}}},
      {"string keeps everything but the quote",
       withNuls("\"a;b {=} \\\" c"),
       {{T::STRING, "a;b {=} \\", 1}, {T::WORD, "c", 1}, {T::END, "", 1}}},
      {"empty string and empty comment",
       withNuls("\"\";\n"),
       {{T::STRING, "", 1}, {T::COMMENT, "", 1}, {T::END, "", 2}}},
      {"unclosed string runs to the end", withNuls("\"abc\ndef"), {{T::STRING, "abc\ndef", 1}, {T::END, "", 2}}},
      {"comment on the last line without line feed", withNuls("a ;tail"),
       {{T::WORD, "a", 1}, {T::COMMENT, "tail", 1}, {T::END, "", 1}}},
      {"white space", withNuls(" \t\v\r\n\n x"), {{T::WORD, "x", 3}, {T::END, "", 3}}},
      {"form feed is not white space", withNuls("\f"), {{T::OTHER, "", 1}, {T::END, "", 1}}},
      {"ctrl-z ends the text", "a\x1a b { c", {{T::WORD, "a", 1}, {T::END, "", 1}}},
      {"NUL ends the text", std::string("a\0b", 3), {{T::WORD, "a", 1}, {T::END, "", 1}}},
      {"ctrl-z ends a string", "\"ab\x1a\" c", {{T::STRING, "ab", 1}, {T::END, "", 1}}},
      {"ctrl-z ends a comment", ";ab\x1a\nc", {{T::COMMENT, "ab", 1}, {T::END, "", 1}}},
      {"high bytes are one OTHER each",
       withNuls("\xc3\xa9z"),
       {{T::OTHER, "", 1}, {T::OTHER, "", 1}, {T::WORD, "z", 1}, {T::END, "", 1}}},
      {"high bytes inside strings and comments",
       withNuls("\"\xc3\xa9\" ;\xff\n"),
       {{T::STRING, "\xc3\xa9", 1}, {T::COMMENT, "\xff", 1}, {T::END, "", 2}}},
      {"other printable bytes",
       withNuls("a.b#"),
       {{T::WORD, "a", 1}, {T::OTHER, "", 1}, {T::WORD, "b", 1}, {T::OTHER, "", 1}, {T::END, "", 1}}},
      {"line of a token after blank lines and a comment",
       withNuls("\n\n;x\n\n  y = \"s\"\n}"),
       {{T::COMMENT, "x", 3},
        {T::WORD, "y", 5},
        {T::EQUALS, "", 5},
        {T::STRING, "s", 5},
        {T::CLOSE, "", 6},
        {T::END, "", 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lexAll(c.text), c.tokens);
  }
}

// With the text "a" and two NULs, END is found at index 1 and pos stays there, on the first NUL,
// however often next is called again.
TEST(Lexer, EndRepeatsAndNeverMoves) {
  const std::string text = withNuls("a");
  Lexer lexer(text);
  token t;
  lexer.next(t);
  ASSERT_EQ(t.type, TOK::WORD);
  for (int i = 0; i < 3; ++i) {
    lexer.next(t);
    EXPECT_EQ(t.type, TOK::END);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(t.line, 1);
    EXPECT_EQ(lexer.pos, 1u);
  }
}

TEST(Lexer, NextOverwritesTheRecord) {
  const std::string text = withNuls("word {");
  Lexer lexer(text);
  token t;
  // Stale values stand in for an earlier use of the record, so a field that next forgets to set is
  // noticed.
  t.text = "left over";
  t.line = 99;
  lexer.next(t);
  EXPECT_EQ(t.text, "word");
  lexer.next(t);
  // A brace has no text of its own, so "word" from the call before must have been cleared.
  EXPECT_EQ(t.type, TOK::OPEN);
  EXPECT_EQ(t.text, "");
  EXPECT_EQ(t.line, 1);
}

TEST(Lexer, NeverReadsPastTheEndOfItsView) {
  // A view cut out of a larger buffer: the bytes after it must stay unseen.
  const std::string buffer = "abc\"xyz\"";
  // The lengths run from 0 to the full 8 bytes. At 4 the view is abc and an opening quote, so the
  // string is unclosed although its remaining bytes lie right behind the view.
  for (size_t n = 0; n <= buffer.size(); ++n) {
    SCOPED_TRACE(n);
    Lexer lexer(std::string_view(buffer).substr(0, n));
    token t;
    int guard = 0;
    do {
      lexer.next(t);
    } while (t.type != TOK::END && ++guard < 10);
    EXPECT_EQ(t.type, TOK::END);
    // pos may equal n, the end of the view, but not exceed it.
    EXPECT_LE(lexer.pos, n);
  }
}

}  // namespace
