/*
 * Each call of next skips white space, picks the token's type from its first byte and has a read
 * method collect the characters. They share pos and line. A read method starts past the opening
 * quote or ';', but on the first byte of a word or number.
 */
#include "lexer.h"

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// "0-9a-zA-Z_"
bool isWordChar(unsigned char c) { return isDigit(c) || isLetter(c); }
// "0-9--": the digits, then the minus sign standing for itself.
bool isNumberChar(unsigned char c) { return isDigit(c) || c == '-'; }

}  // namespace

bool Lexer::atEnd() const {
  if (pos >= text.size()) return true;
  const char c = text[pos];
  return c == '\0' || c == '\x1a';
}

void Lexer::readWord(token& t) {
  size_t start = pos;
  while (!atEnd() && isWordChar(static_cast<unsigned char>(text[pos]))) ++pos;
  t.text.append(text.substr(start, pos - start));
}

void Lexer::readNumber(token& t) {
  // The place of a '-' is not checked: "1-2" is one NUMBER, while "12ab" gives NUMBER "12", then
  // WORD "ab".
  size_t start = pos;
  while (!atEnd() && isNumberChar(static_cast<unsigned char>(text[pos]))) ++pos;
  t.text.append(text.substr(start, pos - start));
}

void Lexer::readString(token& t) {
  size_t start = pos;
  // With no closing quote the string takes the rest of the text and still comes back as STRING;
  // END follows.
  while (!atEnd() && text[pos] != '"') {
    if (text[pos] == '\n') ++line;
    ++pos;
  }
  t.text.append(text.substr(start, pos - start));
  if (!atEnd()) ++pos;  // the closing quote
}

void Lexer::readComment(token& t) {
  size_t start = pos;
  while (!atEnd() && text[pos] != '\n') ++pos;
  t.text.append(text.substr(start, pos - start));
  if (!atEnd()) {  // the line feed ends the comment and counts as a line
    ++pos;
    ++line;
  }
}

void Lexer::next(token& t) {
  t.text.clear();
  for (;;) {
    // Set again on each pass, because a skipped line feed raises line; a string spanning lines
    // keeps its first.
    t.line = line;
    if (atEnd()) {
      t.type = TOK::END;  // pos stays, so END repeats
      return;
    }
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    switch (c) {
      case '\n':
        ++pos;
        ++line;
        continue;
      case '\r':
      case ' ':
      case '\t':
      case '\v':
        ++pos;
        continue;
      case '"':
        t.type = TOK::STRING;
        ++pos;
        readString(t);
        return;
      case '=':
        t.type = TOK::EQUALS;
        ++pos;
        return;
      case '{':
        t.type = TOK::OPEN;
        ++pos;
        return;
      case '}':
        t.type = TOK::CLOSE;
        ++pos;
        return;
      case ';':
        t.type = TOK::COMMENT;
        ++pos;
        readComment(t);
        return;
      default:
        break;
    }
    if (isLetter(c)) {
      t.type = TOK::WORD;
      readWord(t);
    } else if (isNumberChar(c)) {
      t.type = TOK::NUMBER;
      readNumber(t);
    } else {
      t.type = TOK::OTHER;
      // Without this step the same byte would come back forever; a form feed lands here too.
      ++pos;
    }
    return;
  }
}
