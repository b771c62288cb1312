// Under a step budget, bulk work counts too: strings built or copied,
// elements declared, memory filled. A loop of large operations ends after a
// bounded amount of work, not after as many statements as a loop of small
// ones.
#include <gtest/gtest.h>

#include "builtins_eval.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

struct WorkCase {
  const char* name;
  Code body;
};

// Runs body in a loop of 20000 rounds under a budget of 20000 steps, and
// returns the rounds it completed.
int32_t roundsRun(const Code& setup, const Code& body) {
  Code counted =
      Code().append(body).append(assignGlobal(TypeLong, 1, var(TypeLong, 1).num(1).tok(TokAdd)));
  Code statements = Code()
                        .append(declare(TypeLong, 0))
                        .append(declare(TypeLong, 1))
                        .append(declare(TypeString, 0))
                        .append(setup)
                        .append(countLoop("work", 1, TypeLong, 0, Code().num(1), Code().num(20000),
                                          Code().num(1), counted));
  int32_t rounds = 0;
  RunResult r = runAndInspect(
      statements,
      [&](Runtime& rt) {
        int32_t value = 0;
        std::memcpy(&value, rt.stores.globals.numeric[TypeLong].data() + 4, 4);
        rounds = value;
      },
      20000);
  EXPECT_EQ(r.status, 0) << r.err;
  return rounds;
}

TEST(WorkBudget, LargeOperationsEndTheRunEarly) {
  // Small work: the statements alone set the limit (three per round).
  int32_t small = roundsRun(Code(), assignGlobal(TypeString, 0, Code().str("x")));
  EXPECT_GT(small, 5000);
  const WorkCase cases[] = {
      {"a 1 MB string built", assignGlobal(TypeString, 0, call(FnSpaces, {Code().num(1 << 20)}))},
      {"a 1 MB string copied", Code()
                                   .append(assignGlobal(TypeLong, 1, var(TypeLong, 1)))
                                   .append(assignGlobal(TypeString, 0, var(TypeString, 0)))},
      {"an array of 1M elements declared", declareArray(TypeByte, 0, {Dim(1 << 20)})},
  };
  Code bigString = assignGlobal(TypeString, 0, call(FnSpaces, {Code().num(1 << 20)}));
  for (const WorkCase& c : cases) {
    int32_t rounds = roundsRun(bigString, c.body);
    // 20000 steps of 4 KiB: at most 80 MiB of work, 80 rounds of 1 MiB.
    EXPECT_LT(rounds, 100) << c.name;
    EXPECT_GT(rounds, 10) << c.name;
  }
}

}  // namespace
}  // namespace carrier::test
