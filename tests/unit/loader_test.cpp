// Loading a program image: the trailer, the record groups and the position
// test before running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/opcodes.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/process_setup.h"
#include "support/errors.h"

namespace carrier::test {
namespace {

struct Loaded {
  bool runs;
  ProgramImage image;
  CodePosition mainStart;
};

Loaded load(const std::vector<uint8_t>& payload) {
  StringSink out;
  Runtime rt({&out, &out, nullptr});
  bool runs = loadPayload(rt, payload);
  return {runs, rt.image, rt.code.position()};
}

Code printOne() {
  return Code().print(Code().lng(1)).byte(OpEndBlock).byte(0);
}

TEST(Loader, RecordGroupsAreIndexed) {
  auto payload = Payload()
                     .skipped("ignored")
                     .skipped("")
                     .resource("first")
                     .resource("")
                     .resource("third")
                     .dataText("item")
                     .main(printOne())
                     .build();
  Loaded loaded = load(payload);
  EXPECT_TRUE(loaded.runs);
  // Resource numbers count resource records only; each entry is the position
  // of the record's length field.
  ASSERT_EQ(loaded.image.resourceCount, 3);
  size_t firstResource = (1 + 4 + 7) + (1 + 4);
  EXPECT_EQ(loaded.image.resourceTable[0], static_cast<int32_t>(firstResource + 1));
  EXPECT_EQ(loaded.image.resourceTable[1], static_cast<int32_t>(firstResource + 1 + 4 + 5 + 1));
  EXPECT_EQ(payload[loaded.image.resourceTable[2] + 4], 't');
  EXPECT_EQ(loaded.image.dataBase, loaded.image.dataCursor);
  EXPECT_EQ(payload[loaded.image.dataBase], 2);  // the text item's marker
}

TEST(Loader, NoRecordsAndEmptyDataBody) {
  auto payload = Payload().main(printOne()).build();
  Loaded loaded = load(payload);
  EXPECT_TRUE(loaded.runs);
  EXPECT_EQ(loaded.image.resourceCount, 0);
  // With L = 4 the data body is empty: DataBase is where the main stream starts.
  EXPECT_EQ(loaded.image.dataBase, 5);
  EXPECT_EQ(loaded.mainStart, 5);
}

TEST(Loader, PositionTestIsStrictlyBeforeSizeMinusFour) {
  // Exactly 4 bytes after the data record: nothing runs.
  auto four = Payload().main(Code().print(Code().lng(1)).bytes("")).build();
  four.resize(5 + 4);
  EXPECT_FALSE(load(four).runs);
  four.push_back(0);
  EXPECT_TRUE(load(four).runs);
}

TEST(Loader, RecordLengthBeyondThePayloadRunsNothing) {
  std::vector<uint8_t> payload = {18, 0xFF, 0xFF, 0, 0, 0, 4, 0, 0, 0, 0, 2, 1, 11, 1, 0};
  EXPECT_FALSE(load(payload).runs);
  RunResult r = runPayload(payload);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(Loader, BackwardRecordLengthRunsNothingInsteadOfLooping) {
  // A skipped record whose length points back at its own tag.
  std::vector<uint8_t> payload = {10, 0xFB, 0xFF, 0xFF, 0xFF, 0, 4, 0,  0, 0, 0,
                                  2,  2,    3,    1,    0,    0, 0, 11, 1, 0};
  EXPECT_FALSE(load(payload).runs);
}

TEST(Loader, ATenAfterAResourceOpensTheDataRecord) {
  std::vector<uint8_t> payload = {18, 0, 0, 0, 0, 10, 4, 0, 0, 0};
  Code main = printOne();
  auto tail = Payload().main(main).build();
  payload.insert(payload.end(), tail.begin() + 5, tail.end());
  Loaded loaded = load(payload);
  EXPECT_EQ(loaded.image.resourceCount, 1);
  EXPECT_TRUE(loaded.runs);
  EXPECT_EQ(runPayload(payload).out, "1\r\n");
}

TEST(Loader, MoreThan201ResourcesIsRefused) {
  Payload payload;
  for (int i = 0; i < 201; ++i) payload.resource("r");
  payload.main(printOne());
  EXPECT_EQ(load(payload.build()).image.resourceCount, 201);
  payload.resource("one too many");
  RunResult r = runPayload(payload.build());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Exception EReadError"), std::string::npos);
  EXPECT_EQ(r.out, "");
}

class PayloadFile : public ::testing::Test {
 protected:
  std::string path = ::testing::TempDir() + "carrier_loader_" + std::to_string(getpid());
  void TearDown() override { std::remove(path.c_str()); }
  void write(const std::string& engine, const std::vector<uint8_t>& payload, uint32_t trailer) {
    std::ofstream file(path, std::ios::binary);
    file << engine;
    file.write(reinterpret_cast<const char*>(payload.data()),
               static_cast<std::streamsize>(payload.size()));
    file.write(reinterpret_cast<const char*>(&trailer), 4);
  }
  int run(std::string& err) {
    StringSink out;
    StringSink errors;
    Runtime rt({&out, &errors, nullptr});
    rt.stack.arm(threadStackEnd());
    int status = runProgramFile(rt, path);
    err = errors.text;
    output = out.text;
    return status;
  }
  std::string output;
};

TEST_F(PayloadFile, RunsThePayloadBeforeTheTrailer) {
  auto payload = Payload().main(printOne()).build();
  write("ENGINE BYTES", payload, static_cast<uint32_t>(payload.size()));
  std::string err;
  EXPECT_EQ(run(err), 0);
  EXPECT_EQ(output, "1\r\n");
  EXPECT_EQ(err, "");
}

TEST_F(PayloadFile, ZeroTrailerEndsAtOnce) {
  write("ENGINE", {}, 0);
  std::string err;
  EXPECT_EQ(run(err), 0);
  EXPECT_EQ(output, "");
}

TEST_F(PayloadFile, TrailerLargerThanTheFileIsAStreamReadError) {
  auto payload = Payload().main(printOne()).build();
  for (uint32_t trailer : {static_cast<uint32_t>(payload.size() + 7), 0xFFFFFFFFu}) {
    write("", payload, trailer);
    std::string err;
    EXPECT_EQ(run(err), 1);
    EXPECT_EQ(err, "Exception EReadError: Stream read error\n");
    EXPECT_EQ(output, "");
  }
}

TEST_F(PayloadFile, FileShorterThanATrailerIsAStreamReadError) {
  std::ofstream(path, std::ios::binary) << "ab";
  std::string err;
  EXPECT_EQ(run(err), 1);
  EXPECT_EQ(err, "Exception EReadError: Stream read error\n");
}

}  // namespace
}  // namespace carrier::test
