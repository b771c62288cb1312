// Writes the benchmark programs that are generated rather than written by
// hand, bound to the engine, with the checksum line each must print.
// Usage: carrier_bench_programs ENGINE OUTDIR
//   OUTDIR/NAME           the bound, executable program
//   OUTDIR/NAME.expected  the checksum line it must print
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exec/opcodes.h"
#include "expr/tokens.h"
#include "payload_builder.h"

namespace {

using carrier::test::Code;
using carrier::test::Payload;
using namespace carrier;

constexpr uint8_t kDouble = 7;
constexpr uint8_t kString = 0;
constexpr uint8_t kReadValueA = 51;  // function: ValueRegisterA

std::vector<uint8_t> engine;
std::string outputDirectory;
bool failed = false;

// Engine bytes, payload, 4-byte little-endian payload length.
void bind(const std::string& name, const std::vector<uint8_t>& payload, const std::string& expected) {
  std::string path = outputDirectory + "/" + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  uint32_t length = static_cast<uint32_t>(payload.size());
  uint8_t trailer[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  file.write(reinterpret_cast<const char*>(engine.data()), static_cast<std::streamsize>(engine.size()));
  file.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  file.write(reinterpret_cast<const char*>(trailer), 4);
  file.close();
  std::ofstream expect(path + ".expected", std::ios::trunc);
  expect << expected << "\n";
  if (!file || !expect || ::chmod(path.c_str(), 0755) != 0) {
    std::fprintf(stderr, "carrier_bench_programs: cannot write %s\n", path.c_str());
    failed = true;
  }
}

std::vector<uint8_t> program(const Code& statements) {
  Code main;
  main.append(statements).byte(OpEndBlock).byte(0);
  return Payload().main(main).build();
}

Code variable(uint8_t type, uint16_t number) { return Code().tok(TokVariable).byte(type).word(number); }
Code declare(uint8_t type, uint16_t number) {
  return Code().sub(SubDeclare).byte(0).byte(1).byte(type).word(number);
}

// Process start-up and tear-down: one line.
void startup() { bind("startup", program(Code().print(Code().str("startup 1"))), "startup 1"); }

// A long straight stream of expression statements: nested arithmetic over
// variables and ValueRegisterA, string concatenation and removal, a string
// comparison deciding a forward jump. Every value stays an exact integer,
// so the checksum is computed here the same way.
void expressions() {
  constexpr int kRounds = 20000;
  Code s;
  s.append(declare(kDouble, 1)).append(declare(kDouble, 2)).append(declare(kDouble, 3));
  s.append(declare(kString, 1));
  int64_t a = 0, v1 = 0, v2 = 0, v3 = 0;
  std::string text;
  for (int i = 1; i <= kRounds; ++i) {
    // A = (A * 31 + v1 * 7 + i) mod 1000003
    s.sub(SubStoreValueA)
        .expr(Code().fn(kReadValueA).lng(31).tok(TokMultiply).append(variable(kDouble, 1)).lng(7)
                  .tok(TokMultiply).tok(TokAdd).lng(i).tok(TokAdd).lng(1000003).tok(TokModulo));
    a = (a * 31 + v1 * 7 + i) % 1000003;
    // v1 = (v1 * 3 + A + v2) mod 999983
    s.op(OpAssignGlobal).byte(kDouble).word(1)
        .expr(variable(kDouble, 1).lng(3).tok(TokMultiply).fn(kReadValueA).tok(TokAdd)
                  .append(variable(kDouble, 2)).tok(TokAdd).lng(999983).tok(TokModulo));
    v1 = (v1 * 3 + a + v2) % 999983;
    // v2 = (v2 * 2 + v1 mod 97 + v1 idiv 3) mod 65521
    s.op(OpAssignGlobal).byte(kDouble).word(2)
        .expr(variable(kDouble, 2).num(2).tok(TokMultiply).append(variable(kDouble, 1)).lng(97)
                  .tok(TokModulo).tok(TokAdd).append(variable(kDouble, 1)).lng(3).tok(TokIntDivide)
                  .tok(TokAdd).lng(65521).tok(TokModulo));
    v2 = (v2 * 2 + v1 % 97 + v1 / 3) % 65521;
    // s = s + "xy" + "z" with every "xyzxyz" removed: "" and "xyz" in turn
    s.op(OpAssignGlobal).byte(kString).word(1)
        .expr(variable(kString, 1).str("xy").tok(TokAdd).str("z").tok(TokAdd).str("xyzxyz")
                  .tok(TokSubtract));
    text += "xyz";
    if (text == "xyzxyz") text.clear();
    // when "k" + s = "kxyz": v3 = v3 + i mod 10 + 1
    std::string skip = "skip" + std::to_string(i);
    s.sub(SubJumpIfFalse)
        .expr(Code().str("k").append(variable(kString, 1)).tok(TokAdd).str("kxyz").tok(TokEqual))
        .jumpTo(skip);
    s.op(OpAssignGlobal).byte(kDouble).word(3)
        .expr(variable(kDouble, 3).lng(i).lng(10).tok(TokModulo).tok(TokAdd).lng(1).tok(TokAdd));
    s.label(skip);
    if (text == "xyz") v3 = v3 + i % 10 + 1;
  }
  s.print(Code().str("expressions "), false);
  s.print(variable(kDouble, 1), false).print(Code().str(" "), false);
  s.print(variable(kDouble, 2), false).print(Code().str(" "), false);
  s.print(variable(kDouble, 3), false).print(Code().str(" "), false);
  s.print(Code().fn(kReadValueA));
  std::string expected = "expressions " + std::to_string(v1) + " " + std::to_string(v2) + " " +
                         std::to_string(v3) + " " + std::to_string(a);
  bind("expressions", program(s), expected);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: carrier_bench_programs ENGINE OUTDIR\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  engine.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (engine.size() < 4) {
    std::fprintf(stderr, "carrier_bench_programs: cannot read the engine %s\n", argv[1]);
    return 1;
  }
  outputDirectory = argv[2];
  startup();
  expressions();
  return failed ? 1 : 0;
}
