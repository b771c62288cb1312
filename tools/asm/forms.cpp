#include "asm/forms.h"

#include <array>
#include <cctype>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "core/functions.h"
#include "core/member_table.h"
#include "core/object_kinds.h"
#include "core/opcodes.h"
#include "core/tokens.h"

namespace carrier::tools {
namespace {

using Form = void (*)(FormIo&);

// ObjectElementIndex: a subscript count and that many expressions; as in
// the element addressers, a count of 0 still reads one.
void objectElementIndex(FormIo& io, uint8_t kind) {
  if (hasElementIndex(kind)) io.subscripts();
}

// ObjectOperand: b form, b kind, then by the form: 12 a slot byte, 29 a
// 16-bit array number and the subscripts, otherwise a 16-bit index.
void objectOperand(FormIo& io) {
  uint8_t form = io.byte();
  uint8_t kind = io.byte();
  if (form == 12) {
    io.byte();
  } else {
    io.word();
    if (form == 29) objectElementIndex(io, kind);
  }
}

// A kind-first object operand (stream and list sources): b kind, b form,
// then 12 a slot byte, otherwise a 16-bit number; with elementForm, form 29
// makes it an array number followed by the subscripts.
void kindFirstObject(FormIo& io, bool elementForm) {
  uint8_t kind = io.byte();
  uint8_t form = io.byte();
  if (form == 12) {
    io.byte();
    return;
  }
  io.word();
  if (form == 29 && elementForm) objectElementIndex(io, kind);
}

// StreamSourceOperand: the source object, b, E count, b.
void streamSource(FormIo& io) {
  kindFirstObject(io, false);
  io.byte();
  io.expression();
  io.byte();
}

// ListSourceOperand: the source object, b.
void listSource(FormIo& io) {
  kindFirstObject(io, true);
  io.byte();
}

// ArrayRangeOperand: b form, b ValueType t, then form 3 a 16-bit array
// number, otherwise a slot byte; the first element's subscripts (types 0..8
// have an addresser), E count.
void arrayRange(FormIo& io) {
  uint8_t form = io.byte();
  uint8_t type = io.byte();
  if (form == 3)
    io.word();
  else
    io.byte();
  if (type <= 8) io.subscripts();
  io.expression();
}

// RecordFieldOperand: b form (37 a record, 38 an element of an array of
// records; any other value ends it), w number, for 38 the element's
// subscripts, b field type, w array-field number.
void recordFieldOperand(FormIo& io) {
  uint8_t form = io.byte();
  if (form != 37 && form != 38) return;
  io.word();
  if (form == 38) objectElementIndex(io, 29);
  io.byte();
  io.word();
}

// Members whose operand layout is a form of their own ('*' in the kind's
// member table) and that have a routine here.
struct OwnMemberForm {
  uint8_t kind;
  uint8_t member;
  bool statement;
  Form form;
};
constexpr OwnMemberForm ownMemberForms[] = {
    {KindSocket, 23, true, objectOperand},  // the notification form
    {KindFileStream, 9, true, streamSource},
    {KindFileStream, 19, true, arrayRange},
    {KindFileStream, 20, true, arrayRange},
    {KindFileStream, 22, true, recordFieldOperand},
    {KindFileStream, 23, true, recordFieldOperand},
    {KindMemoryStream, 9, true, streamSource},
    {KindMemoryStream, 20, true, arrayRange},
    {KindMemoryStream, 21, true, arrayRange},
    {KindMemoryStream, 24, true, recordFieldOperand},
    {KindMemoryStream, 25, true, recordFieldOperand},
    {KindStringList, 13, true, listSource},
    {KindStringList, 15, true, listSource},
    {KindStringList, 16, true, listSource},
};

// The operands a member reads after its member code, by the layout letters
// of its kind's member table (value or statement form). Codes that name no
// kind read nothing, and so do members a kind's table does not list; a
// kind without a table yet, and a '*' form without a routine here, leave
// the operands to raw directives.
void memberForm(FormIo& io, uint8_t kind, uint8_t member, bool statement) {
  if (!isObjectKind(kind)) return;
  const ObjectKindInfo* info = objectKindInfo(kind);
  if (info == nullptr || info->members == nullptr) {
    io.unknownForm("member operands");
    return;
  }
  const MemberRow* row = info->members->find(member);
  if (row == nullptr) return;
  const char* layout = statement ? row->writeOperands : row->readOperands;
  if (layout == nullptr) return;
  for (const char* letter = layout; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'E': io.expression(); break;
      case 'b': io.byte(); break;
      case 'p': io.position(); break;
      case 'L': io.list(); break;
      default:
        for (const OwnMemberForm& own : ownMemberForms) {
          if (own.kind == kind && own.member == member && own.statement == statement) {
            own.form(io);
            return;
          }
        }
        io.unknownForm("member operands");
        return;
    }
  }
}

// The dimension list of declarations: E, b (9: a range, E upper), b (11 ends).
void dimensionList(FormIo& io) {
  do {
    io.expression();
    if (io.byte() == 9) io.expression();
  } while (io.byte() != kAbsent);
}

bool isArrayFieldElement(uint8_t fieldCode) {
  return fieldCode >= 14 && fieldCode <= 21;
}

// A field code, field number, subscripts for array-field elements, and the
// stored value for the codes that store one.
void fieldStore(FormIo& io) {
  uint8_t code = io.byte();
  io.word();
  if (isArrayFieldElement(code)) io.subscripts();
  if ((code >= 1 && code <= 8) || isArrayFieldElement(code)) io.expression();
}

// A field code, field number, and subscripts for array-field elements.
void fieldRead(FormIo& io) {
  uint8_t code = io.byte();
  io.word();
  if (isArrayFieldElement(code)) io.subscripts();
}

// A record declaration's field list, up to the code 11.
void fieldList(FormIo& io) {
  for (uint8_t code = io.byte(); code != kAbsent; code = io.byte()) {
    if (code == 8) {
      io.expression();
    } else if (code == 0) {
      dimensionList(io);
      uint8_t elementType = io.byte();
      io.word();
      if (elementType == 21) io.expression();
    }
  }
}

// The subscripts of an element of an array of records: a count and that
// many expressions; the last one is always read, so a count of 0 reads one.
void recordElement(FormIo& io) {
  io.subscripts();
}

// The source of a whole-record copy.
void recordSource(FormIo& io) {
  switch (io.byte()) {
    case 12: io.byte(); break;
    case 37: io.word(); break;
    default: io.word(); recordElement(io);
  }
}

// An argument item of the call statements and tokens: a value (kind, E) or
// a reference (kind, index, and the element or passed-on forms).
void argumentItem(FormIo& io) {
  uint8_t kind = io.byte();
  if (kind != 9 && kind < 13) {
    io.expression();
    return;
  }
  uint16_t index = io.word();
  if (index == 0xFFFF) {
    io.byte();  // the caller's own parameter slot passed on
  } else if (kind == 9 || kind >= 29) {
    uint8_t form = io.byte();
    if (form == 29 || form == 3 || form == 38) objectElementIndex(io, kind);
  }
}

void argumentItems(FormIo& io, uint8_t count) {
  for (int i = 0; i < count; ++i) argumentItem(io);
}

// The external call record; the function form carries a result type.
void externalCallRecord(FormIo& io, bool function) {
  io.countedText();  // library name
  io.countedText();  // entry name
  uint8_t count = io.byte();
  if (function) io.byte();
  bool general = count >= 3;
  int arguments = count <= 200 ? count : 255 - count;
  for (int i = 0; i < arguments; ++i) {
    uint8_t type = io.byte();
    if (!general || type < 30) {
      io.expression();
    } else if (io.shortValue() == -1) {
      io.byte();  // the object of the caller's own parameter slot
    }
  }
}

// A user-function call token's result type; 1 and 10 and above read nothing more.
bool callResultTypeReads(uint8_t type) {
  return type != 1 && type < 10;
}

// -- Statements -----------------------------------------------------------

void formStatement(FormIo& io) {
  subStatementForm(io, io.byte());
}

// A member statement (statement) or member operand: kind, index, member.
void memberAccess(FormIo& io, bool statement) {
  uint8_t kind = io.byte();
  io.word();
  memberForm(io, kind, io.byte(), statement);
}

void elementMemberAccess(FormIo& io, bool statement) {
  uint8_t kind = io.byte();
  io.word();
  objectElementIndex(io, kind);
  memberForm(io, kind, io.byte(), statement);
}

void formSetMember(FormIo& io) {
  memberAccess(io, true);
}
void formSetElementMember(FormIo& io) {
  elementMemberAccess(io, true);
}

void formAssignParameter(FormIo& io) {
  uint8_t kind = io.byte();
  io.byte();  // slot
  if (kind <= 7 || kind == 9) {
    io.expression();
  } else if ((kind >= 13 && kind <= 20) || kind == 22) {
    io.subscripts();
    io.expression();
  } else if (kind == 29) {
    // The field store follows only the bytes 37 and 63; any other byte ends
    // the statement there.
    if (io.byte() == 37 && io.byte() == 63) fieldStore(io);
  } else if (kind != 21) {
    memberForm(io, kind, io.byte(), true);
  }
}

void formRecord(FormIo& io) {
  switch (io.byte()) {
    case 0: {
      io.byte();  // keep flag
      if (io.byte() == 1) {
        io.word();
      } else {
        dimensionList(io);
        io.word();
      }
      fieldList(io);
      break;
    }
    case 63:
      io.word();
      fieldStore(io);
      break;
    default: break;
  }
}

void formAssignRecordElementField(FormIo& io) {
  if (io.byte() != 63) return;
  io.word();
  recordElement(io);
  fieldStore(io);
}

void formCopyRecord(FormIo& io) {
  io.byte();
  io.word();
  recordSource(io);
}

void formCopyRecordElement(FormIo& io) {
  io.byte();
  io.word();
  recordElement(io);
  recordSource(io);
}

void formDeclare(FormIo& io) {
  io.byte();  // keep flag
  uint8_t shape = io.byte();
  if (shape == 1) {
    uint8_t type = io.byte();
    if (type > 9 && !isObjectKind(type)) return;
    io.word();
    if (type == 8) io.expression();
  } else if (shape == 3) {
    dimensionList(io);
    uint8_t type = io.byte();
    io.word();
    if (type == 8) io.expression();
  }
}

void formCall(FormIo& io) {
  uint8_t count = io.byte();
  io.position();
  argumentItems(io, count);
}

void formCallAddress(FormIo& io) {
  uint8_t count = io.byte();
  io.expression();
  argumentItems(io, count);
}

void formConsoleColour(FormIo& io) {
  if (io.marker() != kAbsent) {
    io.expression();
    if (io.marker() != kAbsent) io.expression();
  } else {
    io.expression();
  }
}

void formMoveCursor(FormIo& io) {
  auto columnAndSize = [&io] {
    io.expression();
    if (io.marker() != kAbsent) io.expression();
  };
  if (io.marker() != kAbsent) {
    io.expression();  // row
    uint8_t second = io.marker();
    if (second == 2)
      io.expression();  // size only
    else if (second != kAbsent)
      columnAndSize();
  } else if (io.marker() != kAbsent) {
    columnAndSize();
  } else {
    io.expression();  // size
  }
}

void formCallExternal(FormIo& io) {
  externalCallRecord(io, false);
}
void formCallExternalFunction(FormIo& io) {
  externalCallRecord(io, true);
}

void formChoiceTest(FormIo& io) {
  int count = io.byte();
  for (int i = 1; i <= count;) {
    uint8_t form = io.byte();
    io.expression();
    ++i;
    if (form != 2 && form != 19) {
      io.byte();
      io.expression();
      ++i;
    }
  }
  io.distance();
}

void formResizeArray(FormIo& io) {
  io.byte();
  dimensionList(io);
  io.byte();  // preserve marker
  uint8_t type = io.byte();
  io.word();
  if (type == 8) io.expression();
}

// One element reference of the sort statement; the engine reads the
// subscript list whatever the type, so that the cursor stays in step.
void sortReference(FormIo& io) {
  io.byte();  // ValueType
  io.word();
  io.subscripts();
}

void formSortArray(FormIo& io) {
  sortReference(io);
  sortReference(io);
  io.expression();
}

// Only the types 0..7 are filled; for any other type the list is not read.
void formFillArray(FormIo& io) {
  uint8_t type = io.byte();
  io.word();
  if (type <= 7) io.list();
}

// -- Tokens -----------------------------------------------------------------

// The inline value of a literal whose value type is T (void: the text).
template <typename T>
void literalValue(FormIo& io) {
  if constexpr (std::is_void_v<T>)
    io.countedText();
  else if constexpr (std::is_same_v<T, uint8_t>)
    io.byte();
  else if constexpr (std::is_same_v<T, int16_t>)
    io.shortValue();
  else if constexpr (std::is_same_v<T, uint16_t>)
    io.word();
  else if constexpr (std::is_same_v<T, int32_t>)
    io.integer();
  else if constexpr (std::is_same_v<T, float>)
    io.single();
  else
    io.real();
}

void formLiteral(FormIo& io) {
  switch (io.byte()) {
#define CARRIER_LITERAL_IO(form, name, bytes, type) \
  case form: literalValue<type>(io); break;
    CARRIER_LITERAL_FORMS(CARRIER_LITERAL_IO)
#undef CARRIER_LITERAL_IO
    default: break;  // a form without a row carries no value
  }
}

void formFunction(FormIo& io) {
  functionForm(io, io.byte());
}

void formMember(FormIo& io) {
  memberAccess(io, false);
}
void formElementMember(FormIo& io) {
  elementMemberAccess(io, false);
}

// The record forms of an argument that is a record.
void parameterRecordForm(FormIo& io) {
  switch (io.byte()) {
    case 37: fieldRead(io); break;
    case 40: io.byte(); break;
    default: break;
  }
}

void formParameter(FormIo& io) {
  uint8_t form = io.byte();
  io.byte();  // slot
  if ((form >= 13 && form <= 20) || form == 22)
    io.subscripts();
  else if (form == 29)
    parameterRecordForm(io);
  else if (form == 8 || (form >= 10 && form <= 12) || form == 21 || form >= 23)
    memberForm(io, form, io.byte(), false);
}

void formCallToken(FormIo& io) {
  if (!callResultTypeReads(io.byte())) return;
  formCall(io);
  io.postCall();
}

void formCallVarArgsToken(FormIo& io) {
  if (!callResultTypeReads(io.byte())) return;
  io.byte();
  io.position();
  io.list();
}

void formCallExternalToken(FormIo& io) {
  uint8_t type = io.byte();
  if (type != 1 && type < 8) externalCallRecord(io, true);
  io.postCall();
}

void formCallAddressToken(FormIo& io) {
  if (!callResultTypeReads(io.byte())) return;
  formCallAddress(io);
  io.postCall();
}

void formCallAddressVarArgsToken(FormIo& io) {
  if (!callResultTypeReads(io.byte())) return;
  io.byte();
  io.expression();
  io.list();
}

void formRecordField(FormIo& io) {
  io.word();
  if (io.byte() != 1) return;
  fieldRead(io);
}

void formRecordElementField(FormIo& io) {
  io.word();
  recordElement(io);
  fieldRead(io);
}

void formRecordSize(FormIo& io) {
  uint8_t form = io.byte();
  io.word();
  if (form != 37) recordElement(io);
}

void formRecordElementAddress(FormIo& io) {
  io.word();
  recordElement(io);
}

// -- Functions --------------------------------------------------------------

void formAddressOf(FormIo& io) {
  uint8_t form = io.byte();
  io.word();
  io.byte();  // ValueType
  if (form != 1 && form != 42) io.subscripts();
}

void formArrayBound(FormIo& io) {
  if (io.byte() != 12) {
    io.byte();
    io.word();
  } else {
    io.byte();
    io.byte();
  }
  io.expression();
}

void formVariantKind(FormIo& io) {
  switch (io.byte()) {
    case 1: io.word(); break;
    case 3:
      io.word();
      objectElementIndex(io, 9);
      break;
    case 12:
      if (io.byte() != 9) {
        io.byte();
        objectElementIndex(io, 9);
      } else {
        io.byte();
      }
      break;
    default: break;
  }
}

using FormTable = std::array<Form, 256>;

constexpr FormTable opcodeForms = [] {
  FormTable t{};
  t[OpStatement] = formStatement;
  t[OpSetMember] = formSetMember;
  t[OpAssignParameter] = formAssignParameter;
  t[OpSetElementMember] = formSetElementMember;
  t[OpRecord] = formRecord;
  t[OpAssignRecordElementField] = formAssignRecordElementField;
  t[OpCopyRecord] = formCopyRecord;
  t[OpCopyRecordElement] = formCopyRecordElement;
  return t;
}();

constexpr FormTable subStatementForms = [] {
  FormTable t{};
  t[SubDeclare] = formDeclare;
  t[SubCall] = formCall;
  t[SubConsoleColour] = formConsoleColour;
  t[SubMoveCursor] = formMoveCursor;
  t[SubCallExternal] = formCallExternal;
  t[SubCallExternalFunction] = formCallExternalFunction;
  t[SubChoiceTest] = formChoiceTest;
  t[SubCallAddress] = formCallAddress;
  t[SubResizeArray] = formResizeArray;
  t[SubSortArray] = formSortArray;
  t[SubFillArray] = formFillArray;
  return t;
}();

constexpr FormTable tokenForms = [] {
  FormTable t{};
  t[TokLiteral] = formLiteral;
  t[TokFunction] = formFunction;
  t[TokMember] = formMember;
  t[TokParameter] = formParameter;
  t[TokCall] = formCallToken;
  t[TokCallVarArgs] = formCallVarArgsToken;
  t[TokCallExternal] = formCallExternalToken;
  t[TokCallAddress] = formCallAddressToken;
  t[TokCallAddressVarArgs] = formCallAddressVarArgsToken;
  t[TokElementMember] = formElementMember;
  t[TokRecordField] = formRecordField;
  t[TokRecordElementField] = formRecordElementField;
  t[TokRecordSize] = formRecordSize;
  t[TokRecordElementAddress] = formRecordElementAddress;
  return t;
}();

constexpr FormTable functionForms = [] {
  FormTable t{};
  t[FnAddressOf] = formAddressOf;
  t[FnLowerBound] = formArrayBound;
  t[FnUpperBound] = formArrayBound;
  t[FnVariantKind] = formVariantKind;
  return t;
}();

// Every row whose layout says '*' has a routine here: the letters cannot
// say its form.
constexpr bool ownFormsCovered(const CodeTable& rows, const FormTable& forms) {
  for (size_t code = 0; code < rows.size(); ++code) {
    const char* letters = rows[code].operands;
    if (letters == nullptr) continue;
    for (const char* letter = letters; *letter != '\0'; ++letter)
      if (*letter == '*' && forms[code] == nullptr) return false;
  }
  return true;
}
static_assert(ownFormsCovered(kOpcodeRows, opcodeForms),
              "an opcode of its own form has no routine");
static_assert(ownFormsCovered(kSubStatementRows, subStatementForms),
              "a sub-statement of its own form has no routine");
static_assert(ownFormsCovered(kTokenRows, tokenForms), "a token of its own form has no routine");
static_assert(ownFormsCovered(kFunctionRows, functionForms),
              "a function of its own form has no routine");

void rowForm(FormIo& io, Form form, const CodeInfo& row, const char* what) {
  if (form != nullptr) {
    form(io);
  } else if (row.operands != nullptr) {
    std::string_view letters(row.operands);
    letterForm(io, row.operands);
    if (letters.find('*') != std::string_view::npos) io.unknownForm(what);
  }
}

}  // namespace

void letterForm(FormIo& io, const char* letters) {
  for (const char* letter = letters; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'b': io.byte(); break;
      case 'w': io.word(); break;
      case 'd': io.distance(); break;
      case 'p': io.position(); break;
      case 'i': io.integer(); break;
      case 'E': io.expression(); break;
      case 'm':
        if (io.marker() != kAbsent) io.expression();
        break;
      case 'L': io.list(); break;
      case 'S': io.subscripts(); break;
      default: return;
    }
  }
}

void opcodeForm(FormIo& io, uint8_t opcode) {
  rowForm(io, opcodeForms[opcode], opcodeInfo(opcode), opcodeInfo(opcode).name);
}

void subStatementForm(FormIo& io, uint8_t subcode) {
  rowForm(io, subStatementForms[subcode], subCodeInfo(subcode), subCodeInfo(subcode).name);
}

void tokenForm(FormIo& io, uint8_t token) {
  rowForm(io, tokenForms[token], tokenInfo(token), tokenInfo(token).name);
}

void functionForm(FormIo& io, uint8_t code) {
  rowForm(io, functionForms[code], functionInfo(code), functionInfo(code).name);
}

bool hasPostCallCheck(uint8_t opcode, uint8_t subcode) {
  const CodeInfo& row = opcode == OpStatement ? subCodeInfo(subcode) : opcodeInfo(opcode);
  return row.postCallCheck();
}

bool endsRun(uint8_t opcode, uint8_t subcode) {
  const CodeInfo& row = opcode == OpStatement ? subCodeInfo(subcode) : opcodeInfo(opcode);
  return row.endsRun();
}

std::optional<NamedCode> lookupName(std::string_view name) {
  static const std::unordered_map<std::string_view, NamedCode> names = [] {
    std::unordered_map<std::string_view, NamedCode> map;
    for (int code = 0; code < 256; ++code) {
      auto c = static_cast<uint8_t>(code);
      if (const char* n = opcodeInfo(c).name) map.emplace(n, NamedCode{NameKind::Opcode, c});
      if (const char* n = subCodeInfo(c).name) map.emplace(n, NamedCode{NameKind::SubStatement, c});
      if (const char* n = tokenInfo(c).name) map.emplace(n, NamedCode{NameKind::Token, c});
      if (const char* n = functionInfo(c).name) map.emplace(n, NamedCode{NameKind::Function, c});
    }
    return map;
  }();
  auto found = names.find(name);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

namespace {

// "LitLong2" -> "long2": the text prefix of a literal form.
constexpr std::array<const char*, 8> literalNames = [] {
  std::array<const char*, 8> names{};
#define CARRIER_LITERAL_NAME(form, name, bytes, type) names[form] = #name;
  CARRIER_LITERAL_FORMS(CARRIER_LITERAL_NAME)
#undef CARRIER_LITERAL_NAME
  return names;
}();

const std::array<std::string, 8>& literalPrefixes() {
  static const std::array<std::string, 8> prefixes = [] {
    std::array<std::string, 8> result;
    for (size_t i = 0; i < literalNames.size(); ++i) {
      std::string name(literalNames[i] + 3);  // without "Lit"
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      result[i] = name;
    }
    return result;
  }();
  return prefixes;
}

}  // namespace

std::optional<uint8_t> literalFormByName(std::string_view name) {
  const auto& prefixes = literalPrefixes();
  for (size_t i = 0; i < prefixes.size(); ++i)
    if (prefixes[i] == name) return static_cast<uint8_t>(i);
  return std::nullopt;
}

const char* literalFormName(uint8_t form) {
  return form < literalPrefixes().size() ? literalPrefixes()[form].c_str() : nullptr;
}

}  // namespace carrier::tools
