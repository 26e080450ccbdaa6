// Lexer: cuts configuration text into tokens for the configuration reader.
//
// It knows no grammar. It recognises words ("0-9a-zA-Z_", starting with a
// letter or '_'), quoted strings (no escapes, so a string cannot hold '"'),
// numbers (any run of "0-9" and '-', checked later by whoever converts them),
// the marks '=', '{' and '}', comments from ';' to the end of the line, and the
// end of the text: its physical end, a NUL byte or a Ctrl-Z byte (0x1A). A
// reader that meets the end of the text stops there, so the next token is END,
// and END comes back on every call after that.
//
// Every line feed adds one to the line count, wherever it stands: between
// tokens, inside a string or closing a comment. A carriage return before the
// line feed stays in a comment's text. Any other byte that is not white space
// comes back as one OTHER token. The lexer raises nothing and never reads past
// the end of its text, which it neither copies nor changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TOK { END, WORD, STRING, NUMBER, EQUALS, OPEN, CLOSE, COMMENT, OTHER };

struct token {
  TOK type = TOK::END;
  std::string text;  // without delimiters; empty for marks, OTHER and END
  int32_t line = 0;  // line on which the token starts, from 1
};

class Lexer {
 public:
  // The text must outlive the lexer.
  explicit Lexer(std::string_view text) : text(text) {}
  virtual ~Lexer() = default;

  // Each appends one token's characters to t.text; only next calls them.
  virtual void readWord(token& t);
  virtual void readString(token& t);
  virtual void readNumber(token& t);
  virtual void readComment(token& t);
  // Overwrites t with the next token.
  virtual void next(token& t);

  std::string_view text;
  size_t pos = 0;    // next byte to read
  int32_t line = 1;  // current line

 private:
  bool atEnd() const;  // at the physical end, a NUL or a Ctrl-Z
};
