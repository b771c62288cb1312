// The words of the assembler's text: names, labels, numbers, strings,
// directives, markers and punctuation, each with its line for messages.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace carrier::tools {

// An error in an assembler file; the message already names file and line.
class AsmError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TokenKind {
  Name,       // SubPrint, TokAdd, FnLen, a label reference
  Label,      // name: (a label definition)
  Prefixed,   // byte:5, double:#7ff8000000000000 (text = prefix, value = the rest)
  Number,     // 5, -3, 0x1F, 2.5, 1e10, 0x1.8p1, -inf
  String,     // "text" with escapes (text = the bytes)
  Directive,  // .byte, .data, ...
  Hash,       // #12 (value = the digits)
  Symbol,     // + - * / ^ = <> < > <= >=
  Punct,      // ( ) [ ] { } ,
  End,        // end of the file
};

struct Token {
  TokenKind kind;
  std::string text;
  std::string value;
  int line = 0;
};

// Splits the text into tokens; ';' starts a comment up to the end of line.
std::vector<Token> lex(const std::string& text, const std::string& fileName);

}  // namespace carrier::tools
