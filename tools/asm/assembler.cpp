#include "asm/assembler.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <type_traits>

#include "asm/form_io.h"
#include "asm/forms.h"
#include "asm/numbers.h"
#include "asm/suggest.h"
#include "core/functions.h"
#include "core/opcodes.h"
#include "core/tokens.h"

namespace carrier::tools {
namespace {

constexpr uint8_t kSkippedTag = 10;
constexpr uint8_t kResourceTag = 18;
constexpr uint8_t kTextItem = 2;

struct OperatorAlias {
  const char* symbol;
  uint8_t token;
};
constexpr OperatorAlias kOperators[] = {
    {"+", TokAdd},   {"-", TokSubtract},      {"*", TokMultiply},   {"/", TokDivide},
    {"^", TokPower}, {"=", TokEqual},         {"<>", TokNotEqual},  {">", TokGreater},
    {"<", TokLess},  {">=", TokGreaterEqual}, {"<=", TokLessEqual},
};

constexpr const char* kExpressionOperand = "an expression '(...)'";

class Assembler final : public FormIo {
 public:
  Assembler(const std::string& text, const std::string& fileName, const std::string& baseDirectory)
      : tokens_(lex(text, fileName)), file_(fileName), baseDirectory_(baseDirectory) {}

  Assembly run() {
    while (peek().kind != TokenKind::End) topLevelItem();
    closeRecord();
    if (!mainStarted_) addDefaultDataRecord();
    resolveLabels();
    Assembly result;
    if (!exact_) {
      emit(kPadByte);
    } else if (lastStatement_ &&
               lastStatement_->position + 1 == static_cast<int64_t>(out_.size())) {
      result.warnings.push_back(file_ + ":" + std::to_string(lastStatement_->line) +
                                ": warning: '" + lastStatementName_ +
                                "' is the payload's last byte, which the engine never executes "
                                "(without .exact carrier-as pads the payload)");
    }
    result.lines = std::move(lines_);
    for (const auto& [name, position] : labels_)
      result.labels.push_back(SourceLabel{name, position, routines_.count(name) > 0});
    std::stable_sort(
        result.labels.begin(), result.labels.end(),
        [](const SourceLabel& a, const SourceLabel& b) { return a.position < b.position; });
    result.payload = std::move(out_);
    return result;
  }

  // -- FormIo ---------------------------------------------------------------

  uint8_t byte() override {
    OperandScope scope(*this, "a byte");
    return static_cast<uint8_t>(emitInteger(integerOperand("a byte", -128, 255), 1));
  }
  uint16_t word() override {
    OperandScope scope(*this, "a word");
    return static_cast<uint16_t>(emitInteger(integerOperand("a word", -32768, 65535), 2));
  }
  int16_t shortValue() override {
    OperandScope scope(*this, "a 16-bit number");
    return static_cast<int16_t>(emitInteger(integerOperand("a 16-bit number", -32768, 65535), 2));
  }
  int32_t integer() override {
    OperandScope scope(*this, "a 32-bit number");
    return static_cast<int32_t>(
        emitInteger(integerOperand("a 32-bit number", INT32_MIN, UINT32_MAX), 4));
  }
  void distance() override {
    OperandScope scope(*this, "a jump distance or label");
    reference(true);
  }
  void position() override {
    OperandScope scope(*this, "a position or label");
    reference(false);
  }

  void single() override {
    OperandScope scope(*this, "a single");
    const Token& token = take();
    std::optional<float> value = parseSingle(numberText(token));
    if (!value) fail(token, "expected a single, found " + describe(token));
    emitScalar(*value);
  }
  void real() override {
    OperandScope scope(*this, "a double");
    const Token& token = take();
    std::optional<double> value = parseDouble(numberText(token));
    if (!value) fail(token, "expected a double, found " + describe(token));
    emitScalar(*value);
  }

  void countedText() override {
    OperandScope scope(*this, "a string");
    const Token& token = take();
    if (token.kind != TokenKind::String) fail(token, "expected a string, found " + describe(token));
    emitCountedText(token);
  }

  void expression() override {
    OperandScope scope(*this, kExpressionOperand);
    const Token& open = take();
    if (!isPunct(open, "(")) fail(open, "expected an expression '(...)', found " + describe(open));
    if (nesting_ >= kMaxNesting)
      fail(open, "expressions nested more than " + std::to_string(kMaxNesting) + " deep");
    ++nesting_;
    while (true) {
      const Token& token = peek();
      if (isPunct(token, ")")) {
        take();
        emit(TokEnd);
        --nesting_;
        return;
      }
      if (endsExpressionEarly(token))
        fail(open, "missing ')' before " + describe(token) +
                       (token.line != open.line && token.kind != TokenKind::End
                            ? " on line " + std::to_string(token.line)
                            : "") +
                       " (the expression begins on this line)");
      expressionItem();
    }
  }

  uint8_t marker() override {
    OperandScope scope(*this, "a marker ('-', '(...)' or '#N (...)')");
    const Token& token = peek();
    if (token.kind == TokenKind::Symbol && token.text == "-") {
      take();
      emit(kAbsent);
      return kAbsent;
    }
    uint8_t value = kPresent;
    if (token.kind == TokenKind::Hash) value = explicitMarker();
    emit(value);
    return value;
  }

  void list() override {
    OperandScope scope(*this, "a list '{...}'");
    const Token& open = take();
    if (!isPunct(open, "{")) fail(open, "expected a list '{...}', found " + describe(open));
    while (true) {
      const Token& token = peek();
      if (isPunct(token, "}")) {
        take();
        emit(kAbsent);
        return;
      }
      if (token.kind == TokenKind::End) fail(open, "list not closed");
      emit(token.kind == TokenKind::Hash ? explicitMarker() : kPresent);
      expression();
    }
  }

  void subscripts() override {
    OperandScope scope(*this, "a subscript list '[...]'");
    bracketList(true);
  }
  void countedList() override {
    OperandScope scope(*this, "a list '[...]'");
    bracketList(false);
  }

  void postCall() override {
    const Token& token = peek();
    if (token.kind != TokenKind::Directive || token.text != ".postcall") return;
    take();
    emit(kPostCallBlock);
    if (nesting_ >= kMaxNesting)
      fail(token, "post-call blocks nested more than " + std::to_string(kMaxNesting) + " deep");
    ++nesting_;
    // The block runs up to the statement that ends its run. A call inside it
    // has a block of its own, which ends before this one goes on.
    bool afterCall = false;
    while (true) {
      const Token& next = peek();
      if (next.kind == TokenKind::End || isPunct(next, ")"))
        fail(token, "post-call block not ended by OpEndBlock, OpReturn or SubExitCall");
      if (next.kind == TokenKind::Label) {
        defineLabel(take());
      } else if (next.kind == TokenKind::Directive) {
        if (afterCall && next.text == ".postcall") {
          postCall();
        } else {
          take();
          if (next.text == ".postcall")
            emit(kPostCallBlock);
          else
            rawDirective(next);
        }
        afterCall = false;
      } else {
        size_t start = out_.size();
        if (statement(false)) break;
        uint8_t opcode = out_[start];
        afterCall = hasPostCallCheck(opcode, opcode == OpStatement ? out_[start + 1] : 0);
      }
    }
    --nesting_;
  }

  void unknownForm(const char*) override {}  // the operands follow as raw directives

 private:
  // The statement, token or function whose operands are being read, for
  // messages that name it and the operand that is missing.
  struct Form {
    std::string name;
    int line = 0;
    int operands = 0;  // operands begun so far
    int depth = 0;     // operands open inside this form
    bool function = false;
    int arguments = 0;  // for a function: the arguments its row lists
  };

  // One operand of the innermost form: counts it, and reports a missing
  // one on the form's own line when the text has gone on to something else.
  class OperandScope {
   public:
    OperandScope(Assembler& assembler, const char* what) : assembler_(assembler) {
      if (assembler.forms_.empty()) return;
      Form& form = assembler.forms_.back();
      if (form.depth == 0) {
        ++form.operands;
        assembler.checkPresent(form, what);
      }
      ++form.depth;
      form_ = assembler.forms_.size();
    }
    ~OperandScope() {
      if (form_ != 0 && form_ <= assembler_.forms_.size()) --assembler_.forms_[form_ - 1].depth;
    }
    OperandScope(const OperandScope&) = delete;
    OperandScope& operator=(const OperandScope&) = delete;

   private:
    Assembler& assembler_;
    size_t form_ = 0;
  };

  // Opens a form for the statement, token or function named by token.
  class FormScope {
   public:
    FormScope(Assembler& assembler, const Token& token, bool function = false, int arguments = 0)
        : assembler_(assembler) {
      assembler.forms_.push_back(Form{token.text, token.line, 0, 0, function, arguments});
    }
    ~FormScope() { assembler_.forms_.pop_back(); }
    FormScope(const FormScope&) = delete;
    FormScope& operator=(const FormScope&) = delete;

   private:
    Assembler& assembler_;
  };

  // A token that cannot continue an operand list: the end of the file, a
  // label, a directive other than raw bytes, a closing bracket or a
  // statement name.
  bool startsSomethingElse(const Token& token) const {
    switch (token.kind) {
      case TokenKind::End:
      case TokenKind::Label: return true;
      case TokenKind::Directive: return !isRawDirective(token.text);
      case TokenKind::Punct: return token.text == ")" || token.text == "}" || token.text == "]";
      case TokenKind::Name: {
        std::optional<NamedCode> named = lookupName(token.text);
        return named && (named->kind == NameKind::Opcode || named->kind == NameKind::SubStatement);
      }
      default: return false;
    }
  }

  // Inside an expression: what shows that its ')' was left out.
  bool endsExpressionEarly(const Token& token) const {
    if (token.kind == TokenKind::End || token.kind == TokenKind::Label) return true;
    if (token.kind == TokenKind::Directive)
      return !isRawDirective(token.text) && token.text != ".postcall";
    return token.kind == TokenKind::Name && startsSomethingElse(token);
  }

  void checkPresent(const Form& form, const char* what) {
    const Token& token = peek();
    bool expression = std::strcmp(what, kExpressionOperand) == 0;
    bool missingArgument = form.function && !isPunct(token, "(") && expression;
    bool number = std::strcmp(what, "a byte") == 0 || std::strcmp(what, "a word") == 0 ||
                  std::strcmp(what, "a 16-bit number") == 0 ||
                  std::strcmp(what, "a 32-bit number") == 0;
    bool wrong =
        (expression && !isPunct(token, "(")) || (number && token.kind != TokenKind::Number);
    if (!missingArgument && !startsSomethingElse(token) && !wrong) return;
    std::string found = describe(token);
    if (token.line != form.line && token.kind != TokenKind::End)
      found += " on line " + std::to_string(token.line);
    if (form.function) {
      int given = form.operands - 1;
      throw AsmError(file_ + ":" + std::to_string(form.line) + ": " + form.name + " takes " +
                     std::to_string(form.arguments) +
                     (form.arguments == 1 ? " argument" : " arguments") + ", found " +
                     std::to_string(given) + ": " + found + " stands where argument " +
                     std::to_string(form.operands) + " should be");
    }
    if (!startsSomethingElse(token))
      fail(token, form.name + ": operand " + std::to_string(form.operands) + " should be " + what +
                      ", found " + found);
    throw AsmError(file_ + ":" + std::to_string(form.line) + ": " + form.name + ": operand " +
                   std::to_string(form.operands) + " (" + what + ") is missing; found " + found);
  }

  // The argument count a function's row lists (each E or m is one).
  static int argumentCount(uint8_t code) {
    const char* layout = functionInfo(code).operands;
    int count = 0;
    for (const char* letter = layout; letter != nullptr && *letter != '\0'; ++letter) {
      if (*letter == '*') return -1;
      if (*letter == 'E' || *letter == 'm' || *letter == 'L') ++count;
    }
    return count;
  }

  struct Fixup {
    size_t at;
    std::string label;
    bool relative;
    int line;
  };

  // -- Tokens -----------------------------------------------------------------

  const Token& peek() const { return tokens_[at_]; }
  const Token& take() {
    const Token& token = tokens_[at_];
    if (token.kind != TokenKind::End) ++at_;
    return token;
  }
  static bool isPunct(const Token& token, const char* text) {
    return token.kind == TokenKind::Punct && token.text == text;
  }
  static std::string describe(const Token& token) {
    switch (token.kind) {
      case TokenKind::End: return "the end of the file";
      case TokenKind::String: return "a string";
      case TokenKind::Label: return "'" + token.text + ":'";
      case TokenKind::Prefixed: return "'" + token.text + ":" + token.value + "'";
      default: return "'" + token.text + "'";
    }
  }
  [[noreturn]] void fail(const Token& token, const std::string& message) const {
    throw AsmError(file_ + ":" + std::to_string(token.line) + ": " + message);
  }
  // The text of a number-like token: numbers, #bits, inf and nan.
  static std::string numberText(const Token& token) {
    switch (token.kind) {
      case TokenKind::Number:
      case TokenKind::Hash:
      case TokenKind::Name: return token.text;
      default: return {};
    }
  }

  // -- Output -----------------------------------------------------------------

  void emit(uint8_t value) { out_.push_back(value); }
  int64_t emitInteger(int64_t value, int width) {
    auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < width; ++i) emit(static_cast<uint8_t>(bits >> (8 * i)));
    return value;
  }
  template <typename T>
  void emitScalar(T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out_.insert(out_.end(), bytes, bytes + sizeof(T));
  }
  void emitBytes(const std::string& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void emitCountedText(const Token& token) {
    if (token.value.size() > 65535) fail(token, "a string holds at most 65535 bytes");
    emitInteger(static_cast<int64_t>(token.value.size()), 2);
    emitBytes(token.value);
  }
  void patchInteger(size_t at, int64_t value, int width) {
    auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < width; ++i) out_[at + i] = static_cast<uint8_t>(bits >> (8 * i));
  }

  // -- Operands ---------------------------------------------------------------

  int64_t integerOperand(const char* what, int64_t low, int64_t high) {
    const Token& token = take();
    std::optional<int64_t> value;
    if (token.kind == TokenKind::Number) value = parseInteger(token.text);
    if (!value) fail(token, std::string("expected ") + what + ", found " + describe(token));
    if (*value < low || *value > high)
      fail(token, std::string(what) + " must lie in " + std::to_string(low) + ".." +
                      std::to_string(high) + ", found " + token.text);
    return *value;
  }

  uint8_t explicitMarker() {
    const Token& token = take();
    std::optional<int64_t> value = parseInteger(token.value);
    if (!value || *value < 0 || *value > 255) fail(token, "a marker byte must lie in 0..255");
    if (*value == kAbsent)
      fail(token, "#11 is the absent marker: write '-' (or '}' to end a list)");
    return static_cast<uint8_t>(*value);
  }

  // A label (resolved at the end) or a number as it stands.
  void reference(bool relative) {
    const Token& token = take();
    if (token.kind == TokenKind::Name) {
      fixups_.push_back(Fixup{out_.size(), token.text, relative, token.line});
      emitInteger(0, 4);
      return;
    }
    std::optional<int64_t> value;
    if (token.kind == TokenKind::Number) value = parseInteger(token.text);
    if (!value || *value < INT32_MIN || *value > UINT32_MAX)
      fail(token, std::string("expected a label or a 32-bit ") +
                      (relative ? "distance" : "position") + ", found " + describe(token));
    emitInteger(*value, 4);
  }

  // [#n e1 e2 ...]: a count byte, then the expressions.
  void bracketList(bool subscriptList) {
    const Token& open = take();
    if (!isPunct(open, "["))
      fail(open, "expected a subscript list '[...]', found " + describe(open));
    size_t countAt = out_.size();
    emit(0);
    std::optional<int64_t> explicitCount;
    if (peek().kind == TokenKind::Hash) {
      const Token& hash = take();
      explicitCount = parseInteger(hash.value);
      if (!explicitCount || *explicitCount < 0 || *explicitCount > 255)
        fail(hash, "a count must lie in 0..255");
    }
    int64_t count = 0;
    while (!isPunct(peek(), "]")) {
      if (peek().kind == TokenKind::End) fail(open, "subscript list not closed");
      expression();
      ++count;
    }
    take();
    if (!explicitCount && count > 255) fail(open, "at most 255 expressions in a list");
    if (!explicitCount && count == 0 && subscriptList)
      fail(open,
           "a subscript list needs an expression (a count of 0 still reads one: write [#0 (...)])");
    out_[countAt] = static_cast<uint8_t>(explicitCount ? *explicitCount : count);
  }

  // -- Expressions ------------------------------------------------------------

  void expressionItem() {
    const Token& token = take();
    if (token.kind != TokenKind::Name && !isPunct(token, "(")) lastFunction_.reset();
    switch (token.kind) {
      case TokenKind::String:
        emit(TokLiteral);
        emit(LitString);
        emitCountedText(token);
        return;
      case TokenKind::Number: return bareNumber(token);
      case TokenKind::Prefixed: return prefixedLiteral(token);
      case TokenKind::Symbol:
        for (const OperatorAlias& alias : kOperators) {
          if (token.text == alias.symbol) {
            emit(alias.token);
            return;
          }
        }
        break;
      case TokenKind::Name: {
        std::optional<NamedCode> named = lookupName(token.text);
        if (named && named->kind == NameKind::Token) {
          emit(named->code);
          FormScope form(*this, token);
          tokenForm(*this, named->code);
          lastFunction_.reset();
          return;
        }
        if (named && named->kind == NameKind::Function) {
          emit(TokFunction);
          emit(named->code);
          {
            int arguments = argumentCount(named->code);
            FormScope form(*this, token, arguments >= 0, arguments);
            functionForm(*this, named->code);
          }
          if (int arguments = argumentCount(named->code); arguments >= 0)
            lastFunction_ = LastFunction{token.text, arguments};
          else
            lastFunction_.reset();
          return;
        }
        fail(token, "unknown expression token '" + token.text + "'" +
                        didYouMean(token.text, expressionNames()));
      }
      case TokenKind::Directive:
        if (token.text == ".postcall") fail(token, "'.postcall' belongs right after a call");
        return rawDirective(token);
      case TokenKind::Punct:
        if (token.text == "(" && lastFunction_)
          fail(token, lastFunction_->name + " takes " + std::to_string(lastFunction_->arguments) +
                          (lastFunction_->arguments == 1 ? " argument" : " arguments") +
                          "; an extra '(...)' follows it");
        if (token.text == "(")
          fail(token,
               "'(' inside an expression: nested expressions are the operands of tokens "
               "and functions, e.g. FnLen (\"abc\")");
        break;
      default: break;
    }
    fail(token, "unexpected " + describe(token) + " in an expression");
  }

  // 5 is a long (form 3), 2.5 and integers beyond 32 bits are doubles (form 7).
  void bareNumber(const Token& token) {
    emit(TokLiteral);
    std::optional<int64_t> integerValue = parseInteger(token.text);
    if (integerValue && *integerValue >= INT32_MIN && *integerValue <= INT32_MAX) {
      emit(LitLong);
      emitInteger(*integerValue, 4);
      return;
    }
    std::optional<double> value = integerValue
                                      ? std::optional<double>(static_cast<double>(*integerValue))
                                      : parseDouble(token.text);
    if (!value) fail(token, "bad number '" + token.text + "'");
    emit(LitDouble);
    emitScalar(*value);
  }

  void prefixedLiteral(const Token& token) {
    emit(TokLiteral);
    if (token.text == "lit") {
      std::optional<int64_t> form = parseInteger(token.value);
      if (!form || *form < 0 || *form > 255) fail(token, "lit: takes a form byte 0..255");
      emit(static_cast<uint8_t>(*form));
      return;
    }
    std::optional<uint8_t> form = literalFormByName(token.text);
    if (!form || *form == LitString)
      fail(token, "unknown literal form '" + token.text +
                      ":' (byte, short, long, word, long2, "
                      "single, double, lit)");
    emit(*form);
    switch (*form) {
#define CARRIER_LITERAL_EMIT(form, name, bytes, type) \
  case form: literalValue<type>(token); break;
      CARRIER_LITERAL_FORMS(CARRIER_LITERAL_EMIT)
#undef CARRIER_LITERAL_EMIT
      default: break;
    }
  }

  // The inline value of a prefixed literal whose value type is T, parsed
  // from the token's value: an integer in T's range, a single or a double.
  template <typename T>
  void literalValue(const Token& token) {
    if constexpr (std::is_integral_v<T>) {
      constexpr int64_t low = std::numeric_limits<T>::min();
      constexpr int64_t high = std::numeric_limits<T>::max();
      std::optional<int64_t> value = parseInteger(token.value);
      if (!value || *value < low || *value > high)
        fail(token, token.text + ": needs an integer in " + std::to_string(low) + ".." +
                        std::to_string(high) + ", found '" + token.value + "'");
      emitInteger(*value, sizeof(T));
    } else if constexpr (std::is_same_v<T, float>) {
      std::optional<float> value = parseSingle(token.value);
      if (!value) fail(token, "bad single '" + token.value + "'");
      emitScalar(*value);
    } else if constexpr (std::is_same_v<T, double>) {
      std::optional<double> value = parseDouble(token.value);
      if (!value) fail(token, "bad double '" + token.value + "'");
      emitScalar(*value);
    }
    // void, the text form, is written as a quoted string and never gets here.
  }

  // -- Statements -------------------------------------------------------------

  // Parses one statement by name; returns true when it ends its run. The
  // first statement at the top level opens the main stream.
  bool statement(bool topLevel) {
    const Token& token = take();
    if (token.kind != TokenKind::Name)
      fail(token, "expected a statement, a label or a directive, found " + describe(token));
    std::optional<NamedCode> named = lookupName(token.text);
    if (!named || (named->kind != NameKind::Opcode && named->kind != NameKind::SubStatement)) {
      if (named) fail(token, "'" + token.text + "' is an expression token, not a statement");
      fail(token,
           "unknown statement '" + token.text + "'" + didYouMean(token.text, statementNames()));
    }
    if (topLevel) enterMain(token);
    int64_t start = static_cast<int64_t>(out_.size());
    lines_.push_back(SourceLine{start, token.line});
    FormScope form(*this, token);
    lastFunction_.reset();
    uint8_t opcode = OpStatement;
    uint8_t subcode = 0;
    if (named->kind == NameKind::Opcode) {
      opcode = named->code;
      emit(opcode);
      if (opcode == OpStatement) {
        // OpStatement N ...: the subcode written as a number.
        size_t subAt = out_.size();
        opcodeForm(*this, opcode);
        subcode = out_[subAt];
      } else {
        opcodeForm(*this, opcode);
      }
    } else {
      subcode = named->code;
      emit(OpStatement);
      emit(subcode);
      subStatementForm(*this, subcode);
    }
    // Inner statements (post-call blocks) were written before this one ended.
    if (!lastStatement_ || lastStatement_->position < start) {
      lastStatement_ = SourceLine{start, token.line};
      lastStatementName_ = token.text;
    }
    return endsRun(opcode, subcode);
  }

  void defineLabel(const Token& token) {
    if (labels_.count(token.text)) fail(token, "label '" + token.text + "' defined twice");
    labels_[token.text] = static_cast<int64_t>(out_.size());
    if (!mainStarted_ && record_ == Record::None) headerLabels_.push_back(token.text);
  }

  void topLevelItem() {
    const Token& token = peek();
    switch (token.kind) {
      case TokenKind::Label: defineLabel(take()); return;
      case TokenKind::Directive: take(); return directive(token);
      default: statement(true);
    }
  }

  // -- Records and directives -------------------------------------------------

  enum class Record { None, Skipped, Resource, Data };

  void requireHeader(const Token& token) {
    if (!mainStarted_) return;
    if (token.text == ".main")
      fail(token, mainByDirective_ ? "a second .main: the main statement stream began at line " +
                                         std::to_string(mainLine_)
                                   : ".main after the first statement: the main statement stream "
                                     "began at line " +
                                         std::to_string(mainLine_));
    fail(token, token.text + " must come before the main statement stream, which began at line " +
                    std::to_string(mainLine_));
  }

  void openRecord(Record kind, uint8_t tag) {
    closeRecord();
    headerLabels_.clear();
    emit(tag);
    lengthAt_ = out_.size();
    emitInteger(0, 4);
    record_ = kind;
  }

  // Writes the open record's length: skipped and data records count the
  // length field itself, resource records only the body.
  void closeRecord() {
    if (record_ == Record::None) return;
    size_t body = out_.size() - lengthAt_ - 4;
    int64_t length = static_cast<int64_t>(body) + (record_ == Record::Resource ? 0 : 4);
    if (length > INT32_MAX) throw AsmError(file_ + ": a record is larger than 2 GiB");
    patchInteger(lengthAt_, length, 4);
    record_ = Record::None;
  }

  void addDefaultDataRecord() {
    if (dataSeen_ || noData_) return;
    openRecord(Record::Data, 0);
    closeRecord();
    dataSeen_ = true;
  }

  void enterMain(const Token& token) {
    if (mainStarted_) return;
    mainLine_ = token.line;
    mainByDirective_ = token.kind == TokenKind::Directive;
    closeRecord();
    // Labels written before the first statement name that statement, also
    // when the empty data record goes in ahead of it.
    auto before = static_cast<int64_t>(out_.size());
    std::vector<std::string> waiting = std::move(headerLabels_);
    addDefaultDataRecord();
    for (const std::string& label : waiting)
      if (labels_[label] == before) labels_[label] = static_cast<int64_t>(out_.size());
    headerLabels_.clear();
    mainStarted_ = true;
  }

  void requireRaw(const Token& token) {
    if (mainStarted_ || record_ != Record::None || noData_) return;
    fail(token,
         "raw bytes before the first statement: write .main before them (or open a "
         "record with .skipped, .resource or .data, or write .nodata)");
  }

  void requireData(const Token& token) {
    if (record_ != Record::Data)
      fail(token, token.text + " belongs inside the data record (.data)");
  }

  void directive(const Token& token) {
    const std::string& name = token.text;
    if (name == ".skipped" || name == ".resource") {
      requireHeader(token);
      if (dataSeen_) fail(token, name + " must come before the data record");
      bool skipped = name == ".skipped";
      if (skipped && resourceSeen_)
        fail(token,
             ".skipped must come before the resources (a tag 10 after a resource opens the "
             "data record)");
      resourceSeen_ = resourceSeen_ || !skipped;
      openRecord(skipped ? Record::Skipped : Record::Resource,
                 skipped ? kSkippedTag : kResourceTag);
    } else if (name == ".data") {
      requireHeader(token);
      if (dataSeen_ || noData_) fail(token, "only one data record (and none after .nodata)");
      uint8_t tag = 0;
      if (peek().kind == TokenKind::Name && peek().text == "tag") {
        take();
        tag = static_cast<uint8_t>(integerOperand("a tag byte", 0, 255));
        if (tag == kResourceTag || (tag == kSkippedTag && !resourceSeen_))
          fail(token, "a data record with tag " + std::to_string(tag) +
                          " would be read as another record");
      }
      openRecord(Record::Data, tag);
      dataSeen_ = true;
    } else if (name == ".nodata") {
      requireHeader(token);
      if (dataSeen_) fail(token, ".nodata after a data record");
      closeRecord();
      noData_ = true;
    } else if (name == ".main") {
      requireHeader(token);
      enterMain(token);
    } else if (name == ".exact") {
      exact_ = true;
    } else if (name == ".text") {
      requireData(token);
      const Token& text = take();
      if (text.kind != TokenKind::String) fail(text, ".text needs a string");
      emit(kTextItem);
      emitCountedText(text);
    } else if (name == ".item") {
      requireData(token);
      uint8_t lead = kPresent;
      if (peek().kind == TokenKind::Hash) {
        const Token& hash = take();
        std::optional<int64_t> value = parseInteger(hash.value);
        if (!value || *value < 0 || *value > 255) fail(hash, "a lead byte must lie in 0..255");
        if (*value == kTextItem) fail(hash, "the lead byte 2 opens a text item: use .text");
        lead = static_cast<uint8_t>(*value);
      }
      emit(lead);
      expression();
    } else if (name == ".postcall") {
      if (!mainStarted_) fail(token, ".postcall belongs in the main stream");
      emit(kPostCallBlock);
    } else {
      if (!isRawDirective(name))
        fail(token, "unknown directive '" + name + "'" + didYouMean(name, directiveNames()));
      requireRaw(token);
      rawDirective(token);
    }
  }

  static const std::vector<std::string>& directiveNames() {
    static const std::vector<std::string> names = {
        ".skipped", ".resource", ".data",     ".nodata", ".main", ".exact",
        ".text",    ".item",     ".postcall", ".byte",   ".word", ".dword",
        ".dist",    ".single",   ".double",   ".bytes",  ".file"};
    return names;
  }

  static bool isRawDirective(const std::string& name) {
    for (const char* raw :
         {".byte", ".word", ".dword", ".dist", ".single", ".double", ".bytes", ".file"})
      if (name == raw) return true;
    return false;
  }

  // .byte/.word/.dword/.dist/.single/.double/.bytes/.file: bytes as written.
  void rawDirective(const Token& token) {
    const std::string& name = token.text;
    auto listOf = [&](auto one) {
      one();
      while (isPunct(peek(), ",")) {
        take();
        one();
      }
    };
    if (name == ".byte") {
      listOf([&] { byte(); });
    } else if (name == ".word") {
      listOf([&] { word(); });
    } else if (name == ".dword") {
      listOf([&] { position(); });
    } else if (name == ".dist") {
      listOf([&] { distance(); });
    } else if (name == ".single") {
      listOf([&] { single(); });
    } else if (name == ".double") {
      listOf([&] { real(); });
    } else if (name == ".bytes") {
      listOf([&] {
        const Token& text = take();
        if (text.kind != TokenKind::String) fail(text, ".bytes needs a string");
        emitBytes(text.value);
      });
    } else if (name == ".file") {
      const Token& path = take();
      if (path.kind != TokenKind::String) fail(path, ".file needs a file name string");
      std::string full = !path.value.empty() && path.value[0] == '/'
                             ? path.value
                             : baseDirectory_ + "/" + path.value;
      std::ifstream in(full, std::ios::binary);
      if (!in) fail(path, "cannot read '" + full + "'");
      std::ostringstream content;
      content << in.rdbuf();
      emitBytes(content.str());
    } else {
      fail(token, "unknown directive '" + name + "'");
    }
  }

  void resolveLabels() {
    for (const Fixup& fixup : fixups_) {
      auto found = labels_.find(fixup.label);
      if (found == labels_.end()) {
        std::vector<std::string> known;
        for (const auto& label : labels_) known.push_back(label.first);
        throw AsmError(file_ + ":" + std::to_string(fixup.line) + ": unknown label '" +
                       fixup.label + "'" + didYouMean(fixup.label, known));
      }
      if (!fixup.relative) routines_.insert(fixup.label);
      int64_t value =
          fixup.relative ? found->second - static_cast<int64_t>(fixup.at + 4) : found->second;
      patchInteger(fixup.at, value, 4);
    }
  }

  std::vector<Token> tokens_;
  std::string file_;
  std::string baseDirectory_;
  size_t at_ = 0;
  int nesting_ = 0;
  std::vector<uint8_t> out_;
  std::map<std::string, int64_t> labels_;
  std::vector<Fixup> fixups_;
  std::vector<std::string> headerLabels_;  // defined outside records before the main stream
  Record record_ = Record::None;
  size_t lengthAt_ = 0;
  bool mainStarted_ = false;
  bool dataSeen_ = false;
  bool resourceSeen_ = false;
  bool noData_ = false;
  bool exact_ = false;            // .exact: no pad byte after the last body
  int mainLine_ = 0;              // where the main statement stream began
  bool mainByDirective_ = false;  // ... by .main rather than by a statement
  std::vector<Form> forms_;
  struct LastFunction {
    std::string name;
    int arguments;
  };
  std::optional<LastFunction> lastFunction_;  // the expression item just read, when a function
  std::vector<SourceLine> lines_;
  std::optional<SourceLine> lastStatement_;  // the statement that begins last in the payload
  std::string lastStatementName_;
  std::set<std::string> routines_;  // labels named by absolute references
};

}  // namespace

Assembly assembleProgram(const std::string& text, const std::string& fileName,
                         const std::string& baseDirectory) {
  return Assembler(text, fileName, baseDirectory).run();
}

std::vector<uint8_t> assemble(const std::string& text, const std::string& fileName,
                              const std::string& baseDirectory) {
  return assembleProgram(text, fileName, baseDirectory).payload;
}

}  // namespace carrier::tools
