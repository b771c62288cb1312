#include "asm/reference.h"

#include <cstdint>
#include <string>
#include <vector>

#include "asm/forms.h"
#include "core/functions.h"
#include "core/object_kinds.h"
#include "core/opcodes.h"
#include "core/stores.h"
#include "core/tokens.h"

namespace carrier::tools {
namespace {

// A '|' inside a table cell would split it.
std::string cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|')
      out += "\\|";
    else
      out += c;
  }
  return out;
}

std::string code(const std::string& text) {
  return text.empty() ? "" : "`" + text + "`";
}

// One row of a statement, token or function table.
// The kind a function's row says it pushes.
const char* resultName(RowResult result) {
  switch (result) {
    case RowResult::Number: return "number";
    case RowResult::String: return "string";
    case RowResult::Varies: return "either";
  }
  return "";
}

void codeTable(std::string& out, const char* title, const char* prefix,
               const CodeInfo& (*info)(uint8_t), const char* effectHeading,
               bool withResult = false) {
  out += std::string("| Code | ") + title + " | Operands | " + (withResult ? "Result | " : "") +
         effectHeading + " |\n|---:|---|---|" + (withResult ? "---|" : "") + "---|\n";
  for (int value = 0; value < 256; ++value) {
    const CodeInfo& row = info(static_cast<uint8_t>(value));
    if (row.name == nullptr) continue;
    std::string written = std::string(prefix) + row.name;
    std::string operands = operandSyntax(row.operands);
    out += "| " + std::to_string(value) + " | " + code(written) + " | " + cell(code(operands)) +
           " | " + (withResult ? std::string(resultName(row.result)) + " | " : std::string()) +
           cell(row.effect != nullptr ? row.effect : "") + " |\n";
  }
  out += "\n";
}

const CodeInfo& functionRow(uint8_t value) {
  return functionInfo(value);
}

struct TypeRow {
  uint8_t code;
  const char* name;
  const char* meaning;
};
// The value types; a new type must be added here (the count is checked).
constexpr TypeRow kTypes[] = {
    {TypeString, "string", "a counted byte string"},
    {TypeByte, "byte", "unsigned 8 bits"},
    {TypeShort, "short", "signed 16 bits"},
    {TypeLong, "long", "signed 32 bits"},
    {TypeWord, "word", "unsigned 16 bits"},
    {TypeDword, "dword", "32 bits, read back as signed"},
    {TypeSingle, "single", "IEEE single"},
    {TypeDouble, "double", "IEEE double"},
    {TypeFixString, "fixed string", "a string of a declared length, padded with spaces"},
    {TypeVariant, "variant", "an integer, a float or a text, as last stored"},
};
static_assert(std::size(kTypes) == kValueTypeCount, "every value type has a row");

const char* storeName(KindStore store) {
  switch (store) {
    case KindStore::None: return "none";
    case KindStore::Table: return "table";
    case KindStore::Fixed: return "fixed, 0..50";
    case KindStore::Singleton: return "one object";
  }
  return "";
}

const char* declarationName(KindDeclaration declaration) {
  switch (declaration) {
    case KindDeclaration::NotDeclared: return "not declared";
    case KindDeclaration::OnDemand: return "creates objects up to the index";
    case KindDeclaration::IndexOnly: return "reads the index";
    case KindDeclaration::SocketRecord: return "a fresh socket record";
    case KindDeclaration::NotifyIcon: return "sets size and identifier";
  }
  return "";
}

void notation(std::string& out) {
  out +=
      "## Operand notation\n\n"
      "Operands follow their code in the order shown, back to back. In assembler text:\n\n"
      "| Written | Letter | Bytes |\n|---|---|---|\n"
      "| `byte` | b | one byte: `5`, `0x1f`, `-1` (-128..255) |\n"
      "| `word` | w | 16 bits: `300` (-32768..65535) |\n"
      "| `int` | i | 32 bits, signed |\n"
      "| `label` | d | a jump: `name` or a number, target - (position after the field) |\n"
      "| `label` | p | an absolute payload position: `name` or a number |\n"
      "| `(expr)` | E | an expression: postfix tokens in `( )` |\n"
      "| `-\\|(expr)` | m | `-` for absent, else an expression (`#N (expr)` writes marker N) |\n"
      "| `{(expr) ...}` | L | a list of expressions, each led by a marker |\n"
      "| `[(expr) ...]` | S | a subscript list: a count, then that many expressions |\n"
      "| `...` | * | a form of the code's own, described in its effect column and in "
      "docs/assembler.md |\n\n"
      "Variables, arrays and objects are numbered from 0 per value type or kind; a statement's "
      "`byte` before a `word` is usually the value type and the `word` the number.\n\n";
}

void valueTypes(std::string& out) {
  out +=
      "## Value types\n\nThe type byte of declarations, assignments, variables and arguments. "
      "Array "
      "kinds in argument lists and record fields are 13 + the type.\n\n"
      "| Code | Type | Holds |\n|---:|---|---|\n";
  for (const TypeRow& row : kTypes)
    out += "| " + std::to_string(row.code) + " | " + row.name + " | " + row.meaning + " |\n";
  out += "\nCodes of 30 and above in a declaration name object kinds (below).\n\n";
}

void declarations(std::string& out) {
  out +=
      "## Declarations and scopes\n\n"
      "A variable, array or object must be declared before it is used; a string variable that "
      "was never declared raises `EStringListError: List index out of bounds (N)`.\n\n"
      "- `SubDeclare keep 1 type number` declares one scalar. In the main stream, or with keep 1, "
      "it is global (`TokVariable type number`, `OpAssignGlobal type number (expr)`); declared "
      "again without keep, a global is reset to 0 or empty. Inside a call, keep 0 declares a "
      "local of the call's frame (`TokLocal type number`, `OpAssignLocal type number (expr)`). "
      "A fixed-length string adds its length: `SubDeclare 0 1 8 number (length)`.\n"
      "- `SubDeclare 0 1 kind index` with an object kind (30 and above) declares an object as "
      "the kind's row below says.\n"
      "- `SubDeclare 0 3 dimensions type number` declares an array. Each dimension is an upper "
      "bound `(upper) 0` (elements 0..upper) or a range `(lower) 9 (upper)`, followed by 0 when "
      "another dimension follows and by 11 after the last: `SubDeclare 0 3 (9) 0 11 3 0` is "
      "long array 0 of ten elements, `SubDeclare 0 3 (2) 0 0 (3) 0 11 7 1` a 3 x 4 double "
      "array. Elements are read with `TokElement type number [(i) (j)]` and stored with "
      "`OpAssignGlobalElement type number [(i) (j)] (expr)`.\n"
      "- The loop scope of `SubCountLoopBegin scope type variable (start) (limit) (step) exit`: "
      "scope 1 is a global variable, any other value a local of the current call frame. The "
      "body follows; `SubCountLoopNext again` (again: the label of the body's first statement) "
      "steps the variable and jumps back while the limit is not passed; `exit` is the label "
      "after the loop, where a loop that does not run at all goes on.\n"
      "- Calls: `SubCall n target items` and `TokCall result n target items` pass n argument "
      "items; a value item is a type and an expression (`3 (5)`, `0 (\"text\")`). The routine "
      "at `target` starts with a 4-byte header (`.dword 0`) and reads its arguments with "
      "`TokParameter type slot` (slots from 0, in order); `OpSetResult (expr)` sets a function's "
      "result; `OpReturn` returns.\n\n";
}

void literalForms(std::string& out) {
  out +=
      "## Literal forms\n\nThe inline values of `TokLiteral`, written with a prefix in "
      "expressions (a bare `5` is a long, `2.5` a double, `\"text\"` a string):\n\n"
      "| Form | Prefix | Bytes |\n|---:|---|---:|\n";
#define CARRIER_LITERAL_REFERENCE(form, name, bytes, type)                      \
  out += "| " + std::to_string(form) + " | " +                                  \
         (form == LitString ? std::string("`\"text\"`")                         \
                            : code(std::string(literalFormName(form)) + ":")) + \
         " | " + (form == LitString ? std::string("2 + length") : std::to_string(bytes)) + " |\n";
  CARRIER_LITERAL_FORMS(CARRIER_LITERAL_REFERENCE)
#undef CARRIER_LITERAL_REFERENCE
  out += "\n`lit:N` writes a form byte N with no value.\n\n";
}

void operators(std::string& out) {
  out +=
      "Operators may also be written as symbols: `+ - * / ^ = <> < > <= >=` (TokAdd, "
      "TokSubtract, TokMultiply, TokDivide, TokPower, TokEqual, TokNotEqual, TokLess, "
      "TokGreater, TokLessEqual, TokGreaterEqual). Expressions are postfix: `(a b +)`. "
      "Comparisons give -1 for true and 0 for false. `+` joins two strings; a string and a "
      "number are not joined (turn the number into text with `FnStr` first).\n\n";
}

void printForms(std::string& out) {
  out +=
      "## Print forms\n\n"
      "`SubPrint (expr) end` writes a string as it is. A number is written by these rules (a "
      "test holds the examples against the engine's print routine):\n\n"
      "- not whole: nine decimals;\n"
      "- whole and within 32 bits: as an integer;\n"
      "- otherwise (whole beyond 32 bits, infinite, not a number): right-aligned in 16 "
      "characters with one decimal.\n\n"
      "| Value | Printed |\n|---|---|\n";
  for (const PrintExample& example : printExamples())
    out += "| `" + std::string(example.written) + "` | `" + example.printed + "` |\n";
  out +=
      "\nThe end byte: 11 stays on the line, any other value ends it with CR LF. `FnStr` "
      "gives the general form with precision 9 instead (`FnStr (0.25)` is `0.25`).\n\n";
}

void openModeTable(std::string& out) {
  out +=
      "## Open modes\n\nThe mode of a file stream's `open` member (kind 46): the access part "
      "in the low bits, a share part above it (ignored on Linux: every file may be shared).\n\n"
      "| Mode | Meaning |\n|---:|---|\n";
  for (const OpenMode& mode : openModes())
    out += "| " + std::to_string(mode.mode) + " | " + mode.meaning + " |\n";
  out += "\n";
}

void objectKinds(std::string& out) {
  out +=
      "## Object kinds\n\n"
      "| Code | Kind | Objects | Declaration | Arrays | Members |\n|---:|---|---|---|---|---|\n";
  for (int value = 0; value < 256; ++value) {
    const ObjectKindInfo* kind = objectKindInfo(static_cast<uint8_t>(value));
    if (kind == nullptr || kind->name == nullptr) continue;
    out += "| " + std::to_string(value) + " | " + code(kind->name) + " | " +
           storeName(kind->store) + " | " + declarationName(kind->declaration) + " | " +
           (kind->arrays ? "yes" : "no") + " | " +
           (kind->members != nullptr ? std::to_string(kind->members->size()) + " (below)"
                                     : "not yet") +
           " |\n";
  }
  out += "\n";
}

void members(std::string& out) {
  out +=
      "## Members\n\n"
      "A member is read in an expression with `TokMember kind index member operands` (its value "
      "form) and written or called with `OpSetMember kind index member operands` (its statement "
      "form). A member with no operands in a column has no such form.\n\n";
  for (int value = 0; value < 256; ++value) {
    const ObjectKindInfo* kind = objectKindInfo(static_cast<uint8_t>(value));
    if (kind == nullptr || kind->name == nullptr || kind->members == nullptr) continue;
    out += "### " + std::to_string(value) + " " + kind->name +
           "\n\n"
           "| Member | Name | Value form (`TokMember`) | Statement form (`OpSetMember`) "
           "|\n|---:|---|---|---|\n";
    const MemberTable& table = *kind->members;
    std::vector<const MemberRow*> rows;
    for (int member = 0; member < 256; ++member)
      if (const MemberRow* row = table.find(static_cast<uint8_t>(member))) rows.push_back(row);
    for (const MemberRow* row : rows) {
      auto form = [](const char* letters) {
        if (letters == nullptr) return std::string();
        std::string syntax = operandSyntax(letters);
        return syntax.empty() ? std::string("(none)") : code(syntax);
      };
      out += "| " + std::to_string(row->code) + " | " + cell(row->name) + " | " +
             cell(form(row->readOperands)) + " | " + cell(form(row->writeOperands)) + " |\n";
    }
    out += "\n";
  }
}

}  // namespace

const std::vector<PrintExample>& printExamples() {
  static const std::vector<PrintExample> examples = {
      {"42", 42, "42"},
      {"-3", -3, "-3"},
      {"1 / 4", 0.25, "0.250000000"},
      {"2 / 3", 2.0 / 3.0, "0.666666667"},
      {"-2.5", -2.5, "-2.500000000"},
      {"2 ^ 40", 1099511627776.0, " 1099511627776.0"},
      {"1e20", 1e20, "100000000000000000000.0"},
  };
  return examples;
}

const std::vector<OpenMode>& openModes() {
  static const std::vector<OpenMode> modes = {
      {0, "read"},
      {1, "write"},
      {2, "read and write"},
      {0x40, "share part: deny none (add it to an access mode)"},
      {0xFFFF, "create, or empty an existing file, for reading and writing"},
  };
  return modes;
}

std::string operandSyntax(const char* letters) {
  if (letters == nullptr) return {};
  std::string out;
  for (const char* letter = letters; *letter != '\0'; ++letter) {
    const char* word = nullptr;
    switch (*letter) {
      case 'b': word = "byte"; break;
      case 'w': word = "word"; break;
      case 'i': word = "int"; break;
      case 'd':
      case 'p': word = "label"; break;
      case 'E': word = "(expr)"; break;
      case 'm': word = "-|(expr)"; break;
      case 'L': word = "{(expr) ...}"; break;
      case 'S': word = "[(expr) ...]"; break;
      case '*': word = "..."; break;
      default: word = "?"; break;
    }
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string referenceText() {
  std::string out =
      "# carrier reference\n\n"
      "<!-- Written by `carrier-as --reference` from the engine's vocabulary rows; do not edit. "
      "Regenerate with `build/carrier-as --reference > docs/reference.md`. -->\n\n"
      "Every statement, token, function, object kind and member the engine knows, with its "
      "operands as carrier-as writes them (docs/assembler.md) and its effect. Codes that are not "
      "listed do nothing and read no operands.\n\n"
      "Contents: operand notation, value types, declarations and scopes, statements, "
      "sub-statements, expression tokens, literal forms, functions, print forms, open modes, "
      "object kinds, members.\n\n";
  notation(out);
  valueTypes(out);
  declarations(out);
  out +=
      "## Statements (opcodes)\n\nWritten by name; `OpStatement` is written through its "
      "sub-statements below.\n\n";
  codeTable(out, "Statement", "", opcodeInfo, "Effect");
  out +=
      "## Sub-statements (opcode 0)\n\nWritten by name: `SubPrint (\"hi\") 0` is opcode 0, "
      "subcode 2, then the operands. `OpStatement N ...` writes a subcode by number.\n\n";
  codeTable(out, "Sub-statement", "", subCodeInfo, "Effect");
  out +=
      "## Expression tokens\n\nInside `( )`, in postfix order. The operands follow the token.\n\n";
  codeTable(out, "Token", "", tokenInfo, "Effect");
  operators(out);
  literalForms(out);
  out +=
      "## Functions\n\nWritten by name inside an expression, their arguments following: "
      "`FnMid (\"hello\") (2) (3)`. `TokFunction N` writes a code by number.\n\n";
  codeTable(out, "Function", "", functionRow, "Value", true);
  printForms(out);
  openModeTable(out);
  objectKinds(out);
  members(out);
  return out;
}

}  // namespace carrier::tools
