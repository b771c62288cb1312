#include "asm/lexer.h"

#include <cctype>
#include <cstring>

namespace carrier::tools {
namespace {

bool isNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool isDelimiter(char c) {
  return isSpace(c) || std::strchr("()[]{},;\"", c) != nullptr;
}

class Lexer {
 public:
  Lexer(const std::string& text, const std::string& fileName) : text_(text), file_(fileName) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    while (true) {
      skipSpaceAndComments();
      if (at_ >= text_.size()) break;
      tokens.push_back(next());
    }
    tokens.push_back(Token{TokenKind::End, "end of file", "", line_});
    return tokens;
  }

 private:
  [[noreturn]] void fail(const std::string& message) const {
    throw AsmError(file_ + ":" + std::to_string(line_) + ": " + message);
  }

  char peek(size_t ahead = 0) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  void skipSpaceAndComments() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
      } else if (isSpace(c)) {
        ++at_;
      } else if (c == ';') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
  }

  Token make(TokenKind kind, std::string text, std::string value = {}) const {
    return Token{kind, std::move(text), std::move(value), line_};
  }

  // The rest of a word up to a delimiter.
  std::string word() {
    size_t start = at_;
    while (at_ < text_.size() && !isDelimiter(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  bool startsNumber() const {
    char c = peek();
    if (isDigit(c)) return true;
    if (c != '-' && c != '+') return false;
    if (isDigit(peek(1))) return true;
    return text_.compare(at_ + 1, 3, "inf") == 0 || text_.compare(at_ + 1, 3, "nan") == 0;
  }

  std::string number() {
    size_t start = at_;
    if (peek() == '-' || peek() == '+') ++at_;
    bool hex = peek() == '0' && (peek(1) == 'x' || peek(1) == 'X');
    while (at_ < text_.size()) {
      char c = text_[at_];
      char previous = at_ > start ? text_[at_ - 1] : '\0';
      bool exponentSign = (c == '+' || c == '-') && (hex ? (previous == 'p' || previous == 'P')
                                                         : (previous == 'e' || previous == 'E'));
      if (isNameChar(c) || c == '.' || exponentSign)
        ++at_;
      else
        break;
    }
    return text_.substr(start, at_ - start);
  }

  std::string string() {
    ++at_;  // opening quote
    std::string bytes;
    while (true) {
      if (at_ >= text_.size() || text_[at_] == '\n') fail("unterminated string");
      char c = text_[at_++];
      if (c == '"') return bytes;
      if (c != '\\') {
        bytes += c;
        continue;
      }
      if (at_ >= text_.size()) fail("unterminated string");
      char e = text_[at_++];
      switch (e) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case '0': bytes += '\0'; break;
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case 'x': {
          if (!std::isxdigit(static_cast<unsigned char>(peek())) ||
              !std::isxdigit(static_cast<unsigned char>(peek(1))))
            fail("\\x needs two hex digits");
          bytes += static_cast<char>(std::stoi(text_.substr(at_, 2), nullptr, 16));
          at_ += 2;
          break;
        }
        default: fail(std::string("unknown escape '\\") + e + "'");
      }
    }
  }

  Token next() {
    char c = peek();
    if (c == '"') return make(TokenKind::String, "string", string());
    if (c == '.' && isNameStart(peek(1))) {
      ++at_;
      std::string name;
      while (at_ < text_.size() && isNameChar(text_[at_])) name += text_[at_++];
      return make(TokenKind::Directive, "." + name);
    }
    if (c == '#') {
      ++at_;
      std::string digits = word();
      if (digits.empty()) fail("'#' needs a number after it");
      return make(TokenKind::Hash, "#" + digits, digits);
    }
    if (startsNumber()) {
      std::string text = number();
      if (at_ < text_.size() && !isDelimiter(text_[at_]))
        fail("bad number '" + text + word() + "'");
      return make(TokenKind::Number, text, text);
    }
    if (isNameStart(c)) {
      std::string name;
      while (at_ < text_.size() && isNameChar(text_[at_])) name += text_[at_++];
      if (peek() == ':') {
        ++at_;
        if (at_ >= text_.size() || isDelimiter(text_[at_])) return make(TokenKind::Label, name);
        std::string value = word();
        return make(TokenKind::Prefixed, name, value);
      }
      if (at_ < text_.size() && !isDelimiter(text_[at_]) && !std::strchr("+-*/^=<>", text_[at_]))
        fail("bad name '" + name + word() + "'");
      return make(TokenKind::Name, name);
    }
    if (std::strchr("()[]{},", c)) {
      ++at_;
      return make(TokenKind::Punct, std::string(1, c));
    }
    if (std::strchr("+-*/^=<>", c)) {
      std::string two = text_.substr(at_, 2);
      if (two == "<>" || two == "<=" || two == ">=") {
        at_ += 2;
        return make(TokenKind::Symbol, two);
      }
      ++at_;
      return make(TokenKind::Symbol, std::string(1, c));
    }
    fail(std::string("unexpected character '") + c + "'");
  }

  const std::string& text_;
  const std::string& file_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<Token> lex(const std::string& text, const std::string& fileName) {
  return Lexer(text, fileName).run();
}

}  // namespace carrier::tools
