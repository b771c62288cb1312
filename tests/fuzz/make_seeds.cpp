// Writes the fuzz target's seed corpus: a set of payloads written with the
// test payload builder, plus the payloads of bound programs (the assembled
// example and test programs) cut out of their files.
// Usage: carrier_fuzz_seeds OUTDIR                 the builder's payloads
//        carrier_fuzz_seeds --extract BOUND OUTFILE  the payload of a bound program
//        carrier_fuzz_seeds --dictionary OUTFILE     a libFuzzer dictionary of the
//                                                    vocabulary's multi-byte forms
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/functions.h"
#include "core/object_kinds.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "support/errors.h"

namespace {

using carrier::test::Code;
using carrier::test::Payload;
using namespace carrier;

std::string outputDirectory;
int failures = 0;

void writeFile(const std::string& path, const std::vector<uint8_t>& payload) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(payload.data()),
             static_cast<std::streamsize>(payload.size()));
  if (!file) {
    std::fprintf(stderr, "carrier_fuzz_seeds: cannot write %s\n", path.c_str());
    ++failures;
  }
}

void write(const std::string& name, const std::vector<uint8_t>& payload) {
  writeFile(outputDirectory + "/" + name + ".payload", payload);
}

// A main stream that ends properly: the last byte is never executed.
std::vector<uint8_t> program(const Code& statements, Payload payload = Payload()) {
  Code main;
  main.append(statements).byte(OpEndBlock).byte(0);
  return payload.main(main).build();
}

Code binary(const Code& a, const Code& b, uint8_t op) {
  Code c;
  c.append(a).append(b).tok(op);
  return c;
}

void builderSeeds() {
  write("builder-hello", program(Code().print(Code().str("hello, world"))));

  // Every binary operator over numbers, nested a few levels.
  {
    Code statements;
    const uint8_t operators[] = {TokAnd,        TokOr,           TokXor,       TokAdd,
                                 TokSubtract,   TokMultiply,     TokDivide,    TokPower,
                                 TokModulo,     TokEqual,        TokNotEqual,  TokGreater,
                                 TokLess,       TokGreaterEqual, TokLessEqual, TokShiftLeft,
                                 TokShiftRight, TokModInverse,   TokIntDivide};
    for (uint8_t op : operators) {
      Code inner = binary(Code().num(7.25), Code().lng(3), op);
      Code outer = binary(inner, binary(Code().lng(-2), Code().num(0.5), TokMultiply), op);
      statements.print(outer);
      statements.print(Code().append(outer).tok(TokNegate).tok(TokNot));
    }
    write("builder-operators", program(statements));
  }

  // Strings: concatenation, removal, comparisons, character access.
  {
    Code statements;
    statements.print(binary(Code().str("abc"), Code().str("def"), TokAdd));
    statements.print(binary(Code().str("banana"), Code().str("an"), TokSubtract));
    statements.print(binary(Code().str("abc"), Code().str("abd"), TokLess));
    statements.print(binary(Code().str("abc"), Code().str("abc"), TokEqual));
    statements.print(binary(Code().str("hello"), Code().lng(2), TokCharAt));
    statements.print(binary(Code().str("x"), Code().num(1.5), TokAdd));
    statements.print(Code().str(std::string(300, 'z')), false);
    write("builder-strings", program(statements));
  }

  // Every literal form.
  {
    Code literals;
    for (uint8_t form = 0; form < 8; ++form) {
      literals.byte(TokLiteral).byte(form);
      switch (form) {
        case 0: literals.word(3).bytes("xyz"); break;
        case 1: literals.byte(200); break;
        case 2:
        case 4: literals.word(0xfffe); break;
        case 6: literals.single(1.5f); break;
        case 7: literals.real(-2.75); break;
        default: literals.dword(-123456); break;
      }
      Code statement;
      statement.print(Code().append(literals));
      literals = Code();
      write("builder-literal-" + std::to_string(form), program(statement));
    }
  }

  // A loop: count down in ValueRegisterA, jump back while not zero.
  {
    Code statements;
    statements.sub(SubStoreValueA).expr(Code().lng(50));
    statements.label("top");
    statements.print(Code().str("tick "), false);
    statements.sub(SubJump).jumpTo("top");
    write("builder-endless-loop", program(statements));
  }
  {
    Code statements;
    statements.label("top");
    statements.sub(SubJumpIfFalse).expr(Code().lng(0)).jumpTo("skip");
    statements.print(Code().str("not printed"));
    statements.label("skip");
    statements.sub(SubJumpIfFalse).expr(Code().lng(-1)).jumpTo("top");
    statements.print(Code().str("done"));
    write("builder-conditional", program(statements));
  }

  // Calls: a subroutine with no arguments, entered and left; local calls.
  {
    Code statements;
    statements.sub(SubCall).byte(0).positionOf("routine");
    statements.sub(SubLocalCall).jumpTo("local");
    statements.print(Code().str("back"));
    statements.op(OpEndBlock);
    statements.label("routine").dword(0);
    statements.print(Code().str("in routine"));
    statements.op(OpReturn);
    statements.label("local");
    statements.print(Code().str("in local"));
    statements.sub(SubLocalReturn);
    write("builder-calls", program(statements));
  }
  {
    Code statements;
    statements.label("self").dword(0);
    statements.sub(SubCall).byte(0).positionOf("self");
    write("builder-deep-recursion", program(statements));
  }

  // Declarations of each value type, stores, reads; a small array.
  {
    Code statements;
    for (uint8_t type = 0; type <= 9; ++type) {
      statements.sub(SubDeclare).byte(0).byte(1).byte(type).word(1);
      if (type == 8) statements.expr(Code().lng(5));
      Code value = type == 0 || type == 8 ? Code().str("text") : Code().num(-41.75);
      statements.op(OpAssignGlobal).byte(type).word(1).expr(value);
      statements.print(Code().tok(TokVariable).byte(type).word(1));
    }
    statements.sub(SubDeclare)
        .byte(0)
        .byte(3)
        .expr(Code().lng(10))
        .byte(0)
        .byte(11)
        .byte(7)
        .word(2);
    statements.op(OpAssignGlobalElement)
        .byte(7)
        .word(2)
        .byte(1)
        .expr(Code().lng(3))
        .expr(Code().num(9));
    statements.print(Code().tok(TokElement).byte(7).word(2).byte(1).expr(Code().lng(3)));
    write("builder-declarations", program(statements));
  }

  // Objects of every kind, declared single.
  for (int kind = 30; kind <= 86; ++kind) {
    Code statements;
    statements.sub(SubDeclare).byte(0).byte(1).byte(static_cast<uint8_t>(kind)).word(0);
    statements.print(Code().str("declared"));
    write("builder-object-" + std::to_string(kind), program(statements));
  }

  // Each function code with a few arguments.
  for (int function = 0; function <= 115; ++function) {
    Code call;
    call.fn(static_cast<uint8_t>(function));
    call.expr(Code().lng(2)).expr(Code().str("abc")).expr(Code().lng(1));
    write("builder-function-" + std::to_string(function), program(Code().print(call)));
  }

  // The image's records: skipped records, resources, data items.
  {
    Payload image;
    image.skipped("ignored").skipped("");
    image.resource("first resource").resource("").resource(std::string(64, '\x7f'));
    image.dataText("item one").dataExpression(Code().lng(6).lng(7).tok(TokMultiply));
    image.dataTag(1);
    Code statements;
    statements.sub(SubRestoreData).dword(0);
    statements.print(Code().fn(69));
    statements.print(Code().fn(90).expr(Code().lng(1)));
    statements.print(Code().fn(91));
    write("builder-records", program(statements, image));
  }

  // Errors that end the program.
  write("builder-divide-by-zero",
        program(Code().print(binary(Code().lng(1), Code().lng(0), TokModulo))));
  write("builder-zero-divide",
        program(Code().print(binary(Code().num(1), Code().num(0), TokDivide))));
}

// One-subscript list for element operands.
Code oneSubscript(double index) {
  return Code().byte(1).expr(Code().num(index));
}

// Seeds for the parts the builder's other seeds barely reach: string lists,
// array sorting, the console screen (kept in memory when output is no
// terminal) and raw writes into the program's own memory.
void reachSeeds() {
  constexpr uint8_t kAbsent = 11;
  // String list 0: add, sort, search, insert, delete, the text form.
  {
    Code c;
    c.sub(SubDeclare).byte(0).byte(1).byte(KindStringList).word(0);
    auto setList = [&](uint8_t member) {
      return Code().op(OpSetMember).byte(KindStringList).word(0).byte(member);
    };
    auto listValue = [&](uint8_t member) {
      return Code().tok(TokMember).byte(KindStringList).word(0).byte(member);
    };
    Code add = setList(4).byte(0);
    const char* words[] = {"pear", "Apple", "fig", "banana", "apple"};
    for (int k = 0; k < 5; ++k) add.expr(Code().str(words[k])).byte(k == 4 ? kAbsent : 0);
    c.append(add);
    c.print(listValue(1));                                              // count
    c.append(setList(9).byte(0));                                       // sort
    c.print(listValue(11));                                             // text
    c.print(Code().append(listValue(7)).expr(Code().str("FIG")));       // index of
    c.append(setList(2).expr(Code().num(1)));                           // sorted
    c.append(setList(11).expr(Code().str("one\r\ntwo\r\nthree\r\n")));  // set text
    c.print(Code().append(listValue(10)).expr(Code().num(1)));          // item 1
    c.append(setList(3).byte(0));                                       // clear
    write("reach-string-list", program(c));
  }
  // Sorting numeric and string arrays, both orders, and ranges past the store.
  {
    Code c;
    const uint8_t types[] = {TypeLong, TypeDouble, TypeString, TypeByte};
    for (uint8_t type : types) {
      c.sub(SubDeclare)
          .byte(0)
          .byte(3)
          .expr(Code().lng(9))
          .byte(0)
          .byte(kAbsent)
          .byte(type)
          .word(0);
      for (int k = 0; k < 10; ++k) {
        Code value = type == TypeString ? Code().str(std::string(1, static_cast<char>('j' - k)))
                                        : Code().lng((k * 7) % 10);
        c.op(OpAssignGlobalElement).byte(type).word(0).append(oneSubscript(k)).expr(value);
      }
      for (int order = 0; order < 2; ++order)
        c.sub(SubSortArray)
            .byte(type)
            .word(0)
            .append(oneSubscript(0))
            .byte(type)
            .word(0)
            .append(oneSubscript(order ? 20 : 9))
            .expr(Code().num(order));
      c.print(Code().tok(TokElement).byte(type).word(0).append(oneSubscript(3)));
    }
    write("reach-sort", program(c));
  }
  // The console: colours, cursor moves, clearing, text at positions.
  {
    Code c;
    for (int k = 0; k < 4; ++k) {
      c.sub(SubConsoleColour).byte(1).expr(Code().num(k * 3)).byte(1).expr(Code().num(15 - k));
      c.sub(SubMoveCursor)
          .byte(1)
          .expr(Code().num(k + 2))
          .byte(1)
          .expr(Code().num(k * 9))
          .byte(kAbsent);
      c.print(Code().str("console text"), false);
    }
    c.sub(SubClearScreen);
    c.sub(SubMoveCursor).byte(1).expr(Code().num(30)).byte(1).expr(Code().num(100)).byte(kAbsent);
    c.print(Code().str("off the screen"));
    write("reach-console", program(c));
  }
  // Raw writes into a byte array through its address, and one that misses.
  {
    Code c;
    c.sub(SubDeclare)
        .byte(0)
        .byte(3)
        .expr(Code().lng(63))
        .byte(0)
        .byte(kAbsent)
        .byte(TypeByte)
        .word(0);
    Code address = Code().fn(FnAddressOf).byte(3).word(0).byte(TypeByte).append(oneSubscript(0));
    c.sub(SubFillMemory).expr(address).expr(Code().lng(65)).expr(Code().lng(64));
    c.sub(SubCopyMemory)
        .expr(Code().append(address).lng(8).tok(TokAdd))
        .expr(address)
        .expr(Code().lng(8));
    c.print(Code().tok(TokElement).byte(TypeByte).word(0).append(oneSubscript(9)));
    c.sub(SubFillMemory)
        .expr(Code().append(address).lng(-65536).tok(TokAdd))
        .expr(Code().lng(0))
        .expr(Code().lng(65536 + 16));
    write("reach-raw-writes", program(c));
  }
}

// Writes the payload of a bound program to a file (empty for an empty payload).
bool extract(const std::string& bound, const std::string& path) {
  std::vector<uint8_t> payload;
  try {
    if (!carrier::readPayloadFile(bound, payload)) payload.clear();
  } catch (const carrier::EngineError& error) {
    std::fprintf(stderr, "carrier_fuzz_seeds: %s: %s\n", bound.c_str(), error.message().c_str());
    return false;
  }
  writeFile(path, payload);
  return failures == 0;
}

// The byte sequences that open the vocabulary's forms, named by the
// tables, so mutations can insert whole statement and token heads.
bool dictionary(const std::string& path) {
  std::ofstream file(path, std::ios::trunc);
  auto entry = [&](const std::string& name, std::initializer_list<int> bytes) {
    file << name << "=\"";
    for (int b : bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b & 0xff);
      file << hex;
    }
    file << "\"\n";
  };
  entry("empty_data_record", {0, 4, 0, 0, 0});
  entry("end_block", {OpEndBlock, 0});
  for (int code = 0; code < 256; ++code) {
    if (const char* name = subCodeInfo(static_cast<uint8_t>(code)).name)
      entry(name, {OpStatement, code});
    if (const char* name = functionInfo(static_cast<uint8_t>(code)).name)
      entry(name, {TokFunction, code});
    if (const ObjectKindInfo* kind = objectKindInfo(static_cast<uint8_t>(code));
        kind && kind->name) {
      entry(std::string("declare_") + kind->name, {OpStatement, SubDeclare, 0, 1, code, 0, 0});
      // The member token and the member statement share their byte.
      static_assert(int{TokMember} == int{OpSetMember});
      entry(std::string("member_") + kind->name, {TokMember, code, 0, 0});
    }
  }
  for (int type = 0; type <= 9; ++type) {
    entry("declare_type_" + std::to_string(type), {OpStatement, SubDeclare, 0, 1, type, 1, 0});
    entry("variable_type_" + std::to_string(type), {TokVariable, type, 1, 0});
  }
  for (int form = 0; form < 8; ++form)
    entry("literal_form_" + std::to_string(form), {TokLiteral, form});
  if (!file) {
    std::fprintf(stderr, "carrier_fuzz_seeds: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--extract" && argc == 4) return extract(argv[2], argv[3]) ? 0 : 1;
  if (mode == "--dictionary" && argc == 3) return dictionary(argv[2]) ? 0 : 1;
  if (argc != 2 || mode.empty() || mode[0] == '-') {
    std::fprintf(stderr,
                 "usage: carrier_fuzz_seeds OUTDIR\n"
                 "       carrier_fuzz_seeds --extract BOUND_PROGRAM OUTFILE\n"
                 "       carrier_fuzz_seeds --dictionary OUTFILE\n");
    return 2;
  }
  outputDirectory = mode;
  builderSeeds();
  reachSeeds();
  return failures == 0 ? 0 : 1;
}
