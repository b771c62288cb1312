// Socket members run as programs over 127.0.0.1: the socket record and its
// settings, an echo exchange inside one program, lines, bytes, peeks and
// counts against peers of the test's own, the failures of bad handles, and
// the loopback policy.
#include <gtest/gtest.h>
#include <netdb.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/functions.h"
#include "platform/sockets.h"
#include "sockets_support.h"

namespace carrier::test {
namespace {

using namespace net;

// Splits program output for tests that must look at single values. The expected texts end lines in
// CR LF, so one CR is taken off each line; a CR that belongs to the value itself stays, since
// "ab\r\r\n" gives "ab\r". The line feed at the very end adds no empty entry.
std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> all;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // The empty check has to come first, because back() on an empty string is undefined.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all.push_back(line);
  }
  return all;
}

// Operands come first and the operator token last. When shown, a true comparison prints -1 and a
// false one 0, so a "-1" in an expected list can mean success here and failure for a member that
// returns -1.
Code equal(const Code& a, const Code& b) {
  return Code().append(a).append(b).tok(TokEqual);
}
Code len(const Code& value) {
  return sys::call(FnLen, {value});
}
// As a value, member 11 gives the new handle or -1, and it also writes the record's handle word,
// which member 20 reads back. The object argument picks the socket record.
Code connectTo(int port, uint16_t object = 0) {
  return sk(11, {text("127.0.0.1"), lit(port)}, object);
}

// ---- the socket record ----

TEST(SocketRecord, DeclarationDefaultsReadBack) {
  SocketRun run(Code()
                    .append(prelude())
                    .append(show(sk(8)))
                    .append(show(sk(20)))
                    .append(show(sk(19)))
                    .append(show(sk(2)))
                    .append(show(sk(3)))
                    .append(show(sk(21)))
                    .append(show(sk(22)))
                    .append(show(sk(24))));
  // The values stand in the order of the show calls: the count (8) and handle (20) start at 0,
  // while members 19, 2 and 22 start at 2, 1 and 16. Later tests rely on these starting values
  // whenever they leave a setting alone.
  EXPECT_EQ(run.out(), lines({"0", "0", "2", "1", "0", "0", "16", "0"})) << run.err();
  EXPECT_EQ(run.word(0, 0), 0);
  EXPECT_EQ(run.word(0, 8), 0);
}

// Fractions are cut toward zero, so 2.9 becomes 2 and -6.7 becomes -6, not -7. The same six reads
// run twice: first on the changed record, then after a second declaration of socket 0, which has
// to bring back the defaults 1, 0, 2, 0, 16, 0.
TEST(SocketRecord, SettingsAreTruncatedAndADeclarationStartsAfresh) {
  Code settings = Code()
                      .append(skSet(2, {lit(2.9)}))
                      .append(skSet(3, {lit(-6.7)}))
                      .append(skSet(19, {lit(23)}))
                      .append(skSet(21, {lit(1025.5)}))
                      .append(skSet(22, {lit(33)}))
                      .append(skSet(24, {lit(123456.99)}));
  Code reads = Code()
                   .append(show(sk(2)))
                   .append(show(sk(3)))
                   .append(show(sk(19)))
                   .append(show(sk(21)))
                   .append(show(sk(22)))
                   .append(show(sk(24)));
  SocketRun run(Code()
                    .append(prelude())
                    .append(settings)
                    .append(reads)
                    .append(declareSocket(0))
                    .append(reads));
  EXPECT_EQ(run.out(),
            lines({"2", "-6", "23", "1025", "33", "123456", "1", "0", "2", "0", "16", "0"}))
      << run.err();
}

TEST(SocketRecord, NotificationFormIsTheFormsTag) {
  // Form 2 by index, an element of an array of forms (elements start after
  // the reserve of 51), and an index that names no form, kept as written.
  Code byIndex = skSetRaw(23, Code().byte(8).byte(KindForm).word(2));
  // Element 2 of the form array gets tag 51 + 2 = 53, checked below in word 8 of record 1. The
  // third record keeps 77 although no form has that index.
  Code byElement = skSetRaw(23, Code().byte(29).byte(KindForm).word(0).append(subs({lit(2)})), 1);
  Code noForm = skSetRaw(23, Code().byte(8).byte(KindForm).word(77), 2);
  // Three records are declared so that each of the three notations writes to its own and none can
  // hide another's result. The final "after" appears only if the interpreter read each form
  // operand to its exact end.
  SocketRun run(Code()
                    .append(prelude(3))
                    .append(obj::declareObject(KindForm, 2))
                    .append(obj::declareObjects(KindForm, 0, {Dim(3)}))
                    .append(byIndex)
                    .append(byElement)
                    .append(noForm)
                    .append(show(text("after"))));
  EXPECT_EQ(run.out(), lines({"after"})) << run.err();
  EXPECT_EQ(run.word(0, 8), 2);
  EXPECT_EQ(run.word(1, 8), 53);
  EXPECT_EQ(run.word(2, 8), 77);
}

// As a statement, member 25 has no visible effect but still has to consume both operands, a number
// and a text. If either were left in the code stream, the following show would not be reached in
// step. As a value, the same number receives a byte.
TEST(SocketRecord, IgnoredMemberEvaluatesTwoExpressions) {
  SocketRun run(Code()
                    .append(prelude())
                    .append(skSet(25, {lit(1), text("two")}))
                    .append(show(text("after"))));
  EXPECT_EQ(run.out(), lines({"after"})) << run.err();
}

// ---- one program, both ends ----

TEST(SocketEcho, ServerAndClientInOneProgram) {
  // Both ends run in one thread, so the order matters: the connection waits in the server's queue
  // until member 7 accepts it, and each receive comes after the send that feeds it. A receive
  // placed earlier would block until the wait limit.
  int port = freePort();
  Code program = Code()
                     .append(prelude())
                     .append(let(0, sk(0, {lit(port)})))
                     .append(let(1, connectTo(port)))
                     .append(show(equal(sk(20), v(1))))
                     .append(let(2, sk(7, {v(0)})))
                     .append(show(sk(6, {v(2)})))
                     .append(show(sk(14, {v(1), text("hello")})))
                     .append(show(sk(6, {v(2)})))
                     .append(show(sk(12, {v(2)})))
                     .append(show(sk(5, {v(1), v(2)})))
                     .append(show(sk(13, {v(2)})))
                     .append(show(sk(8)))
                     .append(skSet(14, {v(2), text("back")}))
                     .append(show(sk(8)))
                     .append(show(sk(13, {v(1)})))
                     .append(show(sk(6, {v(1)})))
                     .append(show(sk(16, {v(2)})))
                     .append(show(sk(16, {v(1)})))
                     .append(show(v(0)))
                     .append(show(v(1)))
                     .append(show(v(2)))
                     .append(closeSocket(v(2)))
                     .append(closeSocket(v(1)))
                     .append(closeSocket(v(0)));
  SocketRun run(program);
  // The output is split because the last three lines are handles, whose numbers can't be written
  // down in advance. The first thirteen are compared as a block.
  std::vector<std::string> got = outputLines(run.out());
  // An assertion that stops the test, since the code below indexes up to got[15].
  ASSERT_EQ(got.size(), 16u) << run.out() << run.err();
  std::vector<std::string> exchange(got.begin(), got.begin() + 13);
  // Sending "hello" returns 6, the text plus its line feed, but receiving that line counts 5,
  // because the line feed is dropped. "back" sent by the statement form then sets the count to 5,
  // four letters and the line feed. The 0 after "back" shows that nothing is left queued.
  EXPECT_EQ(exchange, (std::vector<std::string>{"-1", "0", "6", "1", "1", "1", "hello", "5", "5",
                                                "back", "0", "127.0.0.1", "127.0.0.1"}));
  // Three distinct handles, none of them a small descriptor number.
  int server = std::stoi(got[13]), client = std::stoi(got[14]), accepted = std::stoi(got[15]);
  EXPECT_GE(server, Sockets::kFirstHandle);
  EXPECT_GE(client, Sockets::kFirstHandle);
  EXPECT_GE(accepted, Sockets::kFirstHandle);
  EXPECT_NE(server, client);
  EXPECT_NE(client, accepted);
  EXPECT_NE(server, accepted);
  // Connect overwrote the server's handle in the record. Accept used as a value does not touch
  // that word, and neither does closing, so it still names the client at the end.
  EXPECT_EQ(run.word(0, SocketRecord::kHandle), client);
  EXPECT_EQ(run.rt.sockets.openCount(), 0u);
}

TEST(SocketServer, PortInUseYieldsMinusOneAndLeavesTheHandleWord) {
  // Record 1 first opens a server on a second port, which gives its handle word a known value. The
  // two failed opens on the taken port, one as a value and one as a statement, can then be seen to
  // leave that value alone.
  int port = freePort();
  int other = freePort();
  Code program = Code()
                     .append(prelude(2))
                     .append(let(0, sk(0, {lit(port)}, 0)))
                     .append(let(1, sk(0, {lit(other)}, 1)))
                     .append(show(sk(0, {lit(port)}, 1)))
                     .append(show(equal(sk(20, {}, 1), v(1))))
                     .append(skSet(0, {lit(port)}, 1))
                     .append(show(equal(sk(20, {}, 1), v(1))));
  SocketRun run(program);
  // The first -1 is the failed open. The other two are true comparisons, saying that the handle
  // word still equals v(1).
  EXPECT_EQ(run.out(), lines({"-1", "-1", "-1"})) << run.err();
  // The sockets of the failed opens are closed again: only the two servers.
  EXPECT_EQ(run.rt.sockets.openCount(), 2u);
}

TEST(SocketServer, RestartedServerBindsAgainWhileOldConnectionsLinger) {
  // In TCP the end that closes first keeps the address pair for a while after the close. Closing
  // the accepted socket before the client puts that wait on the server's port, and the second open
  // has to succeed in spite of it. With the client closed first, the case would not arise.
  int port = freePort();
  Code program =
      Code()
          .append(prelude())
          .append(let(0, sk(0, {lit(port)})))
          .append(let(1, connectTo(port)))
          .append(let(2, sk(7, {v(0)})))
          // The server's side closes first and lingers.
          .append(closeSocket(v(2)))
          .append(closeSocket(v(0)))
          .append(closeSocket(v(1)))
          .append(show(Code().append(sk(0, {lit(port)})).append(lit(0)).tok(TokGreater)));
  SocketRun run(program);
  EXPECT_EQ(run.out(), lines({"-1"})) << run.err();
}

TEST(SocketServer, ValueFormsRoundThePortStatementFormsTruncate) {
  // Halves go to the even neighbour: an even free port stays the port that
  // was found free. Tests in other processes take ports too, so a port
  // taken between the search and the bind is searched for again.
  int port = 0;
  // The half makes the rounding rule visible: 50000.5 goes to 50000, the port that was searched
  // for, while an odd 50001.5 would go to 50002, which nobody checked.
  double half = 0;
  std::unique_ptr<SocketRun> run;
  for (int attempt = 0; attempt < 10; ++attempt) {
    port = freeEvenPort();
    half = port + 0.5;
    run = std::make_unique<SocketRun>(Code().append(prelude()).append(
        show(Code().append(sk(0, {lit(half)})).append(lit(0)).tok(TokGreater))));
    // Leaves the loop at the first successful bind. After ten failures the last run is kept, and
    // the assertion on its output reports it.
    if (run->out() == lines({"-1"})) break;
  }
  SocketRun& value = *run;
  // nearbyint follows the current rounding mode, by default halves to even, so the expected port
  // comes from the same rule that the value form is held to.
  int rounded = static_cast<int>(std::nearbyint(half));
  ASSERT_EQ(value.out(), lines({"-1"})) << value.err();
  // The endpoint is asked of the runtime after the program has ended, which works because the
  // program leaves its server open and the run still owns it.
  auto bound = value.rt.sockets.localEndpoint(value.word(0, SocketRecord::kHandle));
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->port, rounded);
  EXPECT_EQ(bound->address, kLoopbackAddress);  // loopback only: not every interface

  SocketRun statement(Code().append(prelude()).append(skSet(0, {lit(port + 0.9)})));
  auto truncated = statement.rt.sockets.localEndpoint(statement.word(0, SocketRecord::kHandle));
  ASSERT_TRUE(truncated);
  EXPECT_EQ(truncated->port, port);
}

// With member 19 set to 23, the value forms of open and connect fail, and the failed connect
// leaves -1 in the handle word. The statement forms then succeed under the same setting. The first
// three -1 are those failures; the last two are true comparisons, a positive accepted handle and
// two different handles.
TEST(SocketServer, StatementFormsUseTheInternetFamilyWhateverWordThreeSays) {
  int port = freePort();
  Code program = Code()
                     .append(prelude())
                     .append(skSet(19, {lit(23)}))
                     .append(show(sk(0, {lit(port)})))
                     .append(show(connectTo(port)))
                     .append(show(sk(20)))
                     .append(skSet(0, {lit(port)}))
                     .append(let(0, sk(20)))
                     .append(skSet(11, {text("127.0.0.1"), lit(port)}))
                     .append(let(1, sk(20)))
                     .append(show(Code().append(sk(7, {v(0)})).append(lit(0)).tok(TokGreater)))
                     .append(show(Code().append(v(0)).append(v(1)).tok(TokNotEqual)));
  SocketRun run(program);
  EXPECT_EQ(run.out(), lines({"-1", "-1", "-1", "-1", "-1"})) << run.err();
}

// The two failures treat the handle word differently. A server open that fails leaves it as it
// was, here still 0 from the declaration, whereas a connect that can't even create its socket
// stores -1.
TEST(SocketServer, UnknownSocketTypeFailsAndConnectStoresMinusOne) {
  int port = freePort();
  SocketRun run(Code()
                    .append(prelude())
                    .append(skSet(2, {lit(99)}))
                    .append(show(sk(0, {lit(port)})))
                    .append(show(sk(20)))
                    .append(show(connectTo(port)))
                    .append(show(sk(20))));
  EXPECT_EQ(run.out(), lines({"-1", "0", "-1", "-1"})) << run.err();
}

TEST(SocketServer, AcceptStatementClosesTheConnectionItDoesNotKeep) {
  int port = freePort();
  SocketRun run(Code()
                    .append(prelude())
                    .append(let(0, sk(0, {lit(port)})))
                    .append(let(1, connectTo(port)))
                    .append(skSet(7, {v(0)}))
                    // The client sees the end at once, not a silent peer.
                    .append(showQuoted(sk(9, {v(1), lit(10)})))
                    .append(show(sk(8))));
  // Empty text with count 0 means that the other end closed the connection. A receive that fails
  // or runs out of time gives the same empty text but count -1. The two sockets still open are the
  // server and the client.
  EXPECT_EQ(run.out(), lines({"[]", "0"})) << run.err();
  EXPECT_EQ(run.rt.sockets.openCount(), 2u);
}

TEST(SocketPoll, PendingConnectionsDataAndBothOfTwo) {
  // On a listening socket, member 6 reports a waiting connection, so it goes 0, 1, and back to 0
  // once accept has taken it. On a connected socket it reports data to read.
  int port = freePort();
  Code program = Code()
                     .append(prelude())
                     .append(let(0, sk(0, {lit(port)})))
                     .append(show(sk(6, {v(0)})))
                     .append(let(1, connectTo(port)))
                     .append(show(sk(6, {v(0)})))
                     .append(let(2, sk(7, {v(0)})))
                     .append(show(sk(6, {v(0)})))
                     .append(show(sk(5, {v(1), v(2)})))
                     .append(skSet(14, {v(1), text("a")}))
                     .append(skSet(14, {v(2), text("b")}))
                     .append(show(sk(5, {v(1), v(2)})))
                     .append(show(sk(5, {v(0), v(2)})))
                     .append(show(sk(5, {v(2), v(2)})))
                     // A socket operand that rounds to the handle.
                     .append(show(sk(6, {plus(v(2), lit(0.4))})))
                     .append(show(sk(5, {v(2), lit(-1)})));
  SocketRun run(program);
  // Member 5 counts the ready sockets of its pair: 0 before any data, 2 when both lines have
  // arrived, 1 when only the second is ready. The same handle given twice counts twice, and one
  // bad handle turns the whole result into -1 even though the other has data.
  EXPECT_EQ(run.out(), lines({"0", "1", "0", "0", "2", "1", "2", "1", "-1"})) << run.err();
}

// Adding 0.9 tells truncation from rounding, since a rounded operand would name the next handle
// number. Member 6 in the previous test rounds instead, so the rule belongs to the member. 90 is
// the code of "Z"; the line feed sent after it is left unread.
TEST(SocketPoll, TruncatedSocketOperandsOfAcceptAndReceiveByte) {
  int port = freePort();
  Code program = Code()
                     .append(prelude())
                     .append(let(0, sk(0, {lit(port)})))
                     .append(let(1, connectTo(port)))
                     .append(let(2, sk(7, {plus(v(0), lit(0.9))})))
                     .append(show(Code().append(v(2)).append(lit(0)).tok(TokGreater)))
                     .append(skSet(14, {v(2), text("Z")}))
                     .append(show(sk(25, {plus(v(1), lit(0.9))})));
  SocketRun run(program);
  EXPECT_EQ(run.out(), lines({"-1", "90"})) << run.err();
}

// ---- against a peer of the test's own ----

TEST(SocketLines, CarriageReturnStaysAndTheRestStaysQueued) {
  // The line ends at the line feed, which is removed, while the CR before it is kept and counted:
  // "ab\r" makes 3. The four bytes of "rest" may arrive together with the line and must still be
  // there for the next receive. The brackets make the trailing CR visible in the comparison.
  ServingPeer peer({.send = "ab\r\nrest", .closeAfter = true});
  Code program = Code()
                     .append(prelude())
                     .append(let(1, connectTo(peer.port)))
                     .append(showQuoted(sk(13, {v(1)})))
                     .append(show(sk(8)))
                     .append(showQuoted(sk(9, {v(1), lit(100)})))
                     .append(show(sk(8)));
  SocketRun run(program);
  EXPECT_EQ(run.out(), lines({"[ab\r]", "3", "[rest]", "4"})) << run.err();
}

TEST(SocketLines, ConnectionClosedAfterTwoBytes) {
  // Without a line feed, the end of the connection also ends the line, so "xy" is returned with
  // count 2. Afterwards reads give empty text and 0, yet member 6 answers 1: an ended connection
  // counts as readable, because a receive on it returns at once.
  ServingPeer peer({.send = "xy", .closeAfter = true});
  Code program = Code()
                     .append(prelude())
                     .append(let(1, connectTo(peer.port)))
                     .append(showQuoted(sk(13, {v(1)})))
                     .append(show(sk(8)))
                     .append(showQuoted(sk(13, {v(1)})))
                     .append(show(sk(8)))
                     .append(show(sk(6, {v(1)})))
                     .append(showQuoted(sk(9, {v(1), lit(10)})))
                     .append(show(sk(8)));
  SocketRun run(program);
  EXPECT_EQ(run.out(), lines({"[xy]", "2", "[]", "0", "1", "[]", "0"})) << run.err();
}

TEST(SocketLines, LongLinesAndManyLinesInOneArrival) {
  // The line is longer than the 32768 bytes that one receive returns at most, so it has to be put
  // together from several. The short lines may arrive along with its last piece, and none of them
  // may be lost or joined.
  std::string longLine(100000, 'q');
  std::string many;
  for (int k = 0; k < 50; ++k) many += "line" + std::to_string(k) + "\n";
  ServingPeer peer({.send = longLine + "\n" + many, .closeAfter = true});
  Code reads = Code().append(show(len(sk(13, {v(1)})))).append(show(sk(8)));
  for (int k = 0; k < 50; ++k) reads.append(show(sk(13, {v(1)})));
  SocketRun run(Code().append(prelude()).append(let(1, connectTo(peer.port))).append(reads));
  // The length of the text and the count agree at 100000, as the line feed belongs to neither.
  std::string expected = lines({"100000", "100000"});
  for (int k = 0; k < 50; ++k) expected += "line" + std::to_string(k) + "\r\n";
  EXPECT_EQ(run.out(), expected) << run.err();
}

TEST(SocketLines, StatementFormReceivesAndCountsALine) {
  // The statement form throws the line away but takes it off the connection and sets the count:
  // "abc" and the CR make 4. The next read therefore starts at "d".
  ServingPeer peer({.send = "abc\r\nd\n", .closeAfter = true});
  SocketRun run(Code()
                    .append(prelude())
                    .append(let(1, connectTo(peer.port)))
                    .append(skSet(13, {v(1)}))
                    .append(show(sk(8)))
                    .append(show(sk(13, {v(1)}))));
  EXPECT_EQ(run.out(), lines({"4", "d"})) << run.err();
}

TEST(SocketSend, SendLineOfTheEmptyTextSendsOneLineFeed) {
  ServingPeer peer({});
  {
    // The run sits in a block of its own so that the program has closed its connection and is gone
    // before the peer's bytes are compared.
    SocketRun run(Code()
                      .append(prelude())
                      .append(let(1, connectTo(peer.port)))
                      .append(show(sk(14, {v(1), text("")})))
                      .append(show(sk(8)))
                      .append(skSet(14, {v(1), text("ab")}))
                      .append(show(sk(8)))
                      .append(closeSocket(v(1))));
    // The value form returns its count, 1 for the lone line feed, and leaves member 8 at 0. The
    // statement form has no result to return, so it puts its 3 into member 8.
    EXPECT_EQ(run.out(), lines({"1", "0", "3"})) << run.err();
  }
  EXPECT_EQ(peer.received(), "\nab\n");
}

TEST(SocketSend, SendTakesTheFirstBytesAndNeverMoreThanTheText) {
  ServingPeer peer({});
  {
    // A count of 3 sends "abc", 99 is held to the three bytes of "xyz", and -1 sends nothing and
    // sets the count to -1, which is why "q" is absent from the received bytes. Zero bytes of an
    // empty text count as 0, not as a failure.
    Code program = Code()
                       .append(prelude())
                       .append(let(1, connectTo(peer.port)))
                       .append(sendFirst(v(1), text("abcdef"), lit(3)))
                       .append(show(sk(8)))
                       .append(sendFirst(v(1), text("xyz"), lit(99)))
                       .append(show(sk(8)))
                       .append(sendFirst(v(1), text("q"), lit(-1)))
                       .append(show(sk(8)))
                       .append(sendFirst(v(1), text(""), lit(0)))
                       .append(show(sk(8)))
                       .append(sendFirst(v(1), text(std::string("\0\xff", 2)), lit(2.9)))
                       .append(show(sk(8)))
                       .append(closeSocket(v(1)));
    SocketRun run(program);
    EXPECT_EQ(run.out(), lines({"3", "3", "-1", "0", "2"})) << run.err();
  }
  // The explicit length is needed because the text contains a zero byte, at which the string
  // constructor without a length would stop. It also shows that sending does not treat zero as an
  // end.
  EXPECT_EQ(peer.received(), std::string("abcxyz\0\xff", 8));
}

TEST(SocketSend, SendByteSendsTheLowEightBits) {
  ServingPeer peer({});
  {
    // 0x141 is 321, and its low eight bits are 0x41, the letter "A". -1 gives 0xff, and 10.9 is
    // cut to 10, a line feed. 1e12 does not fit in 32 bits: the count becomes -1 and no byte goes
    // out, so the peer receives exactly three.
    SocketRun run(Code()
                      .append(prelude())
                      .append(let(1, connectTo(peer.port)))
                      .append(skSet(26, {v(1), lit(0x141)}))
                      .append(show(sk(8)))
                      .append(skSet(26, {v(1), lit(-1)}))
                      .append(skSet(26, {v(1), lit(10.9)}))
                      .append(skSet(26, {v(1), lit(1e12)}))
                      .append(show(sk(8)))
                      .append(closeSocket(v(1))));
    EXPECT_EQ(run.out(), lines({"1", "-1"})) << run.err();
  }
  EXPECT_EQ(peer.received(), "A\xff\n");
}

TEST(SocketSend, SendToAClosedConnectionFailsWithoutEndingTheProgram) {
  int port = freePort();
  Code sends;
  // The first send after the peer has closed can still succeed, because TCP learns of the refusal
  // only from the answer to it. Repeating the send and looking at the last result alone makes the
  // failure certain to show.
  for (int k = 0; k < 5; ++k) sends.append(let(3, sk(14, {v(1), text("x")})));
  SocketRun run(Code()
                    .append(prelude())
                    .append(let(0, sk(0, {lit(port)})))
                    .append(let(1, connectTo(port)))
                    .append(let(2, sk(7, {v(0)})))
                    .append(closeSocket(v(2)))
                    .append(sends)
                    .append(show(v(3)))
                    .append(skSet(14, {v(1), text("y")}))
                    .append(show(sk(8)))
                    .append(show(text("alive"))));
  EXPECT_EQ(run.out(), lines({"-1", "-1", "alive"})) << run.err();
  // On POSIX systems, writing to a broken connection raises SIGPIPE by default, which would end
  // the whole process. The "alive" line and the zero status show that the failure stays an
  // ordinary -1.
  EXPECT_EQ(run.status, 0);
}

// Peeking leaves both the queue and the count alone: "hello" is seen by the peek, member 8 still
// reads 0, and the receive returns the same five bytes and sets 5. The statement form of the peek
// has no effect on either. Peeks of 0 or -2 bytes give empty text.
TEST(SocketReceive, PeekReturnsWhatTheNextReceiveReturns) {
  ServingPeer peer({.send = "hello world", .closeAfter = true});
  Code program = Code()
                     .append(prelude())
                     .append(let(1, connectTo(peer.port)))
                     .append(showQuoted(sk(18, {v(1), lit(5)})))
                     .append(show(sk(8)))
                     .append(skSet(18, {v(1), lit(3)}))
                     .append(showQuoted(sk(9, {v(1), lit(5)})))
                     .append(show(sk(8)))
                     .append(showQuoted(sk(18, {v(1), lit(0)})))
                     .append(showQuoted(sk(18, {v(1), lit(-2)})))
                     .append(showQuoted(sk(9, {v(1), lit(100)})));
  SocketRun run(program);
  EXPECT_EQ(run.out(), lines({"[hello]", "0", "[hello]", "5", "[]", "[]", "[ world]"}))
      << run.err();
}

TEST(SocketReceive, CountsBeyondTheBufferZeroAndNegative) {
  // More than one receive can return is sent, so the cap shows. Even if 32768 bytes are taken at
  // once, 40000 - 32768 = 7232 remain for the last receive of 100.
  ServingPeer peer({.send = std::string(40000, 'z'), .closeAfter = true});
  Code program = Code()
                     .append(prelude())
                     .append(let(1, connectTo(peer.port)))
                     .append(showQuoted(sk(9, {v(1), lit(0)})))
                     .append(show(sk(8)))
                     .append(showQuoted(sk(9, {v(1), lit(-5)})))
                     .append(show(sk(8)))
                     .append(show(len(sk(9, {v(1), lit(1e12)}))))
                     .append(show(sk(8)))
                     .append(skSet(9, {v(1), lit(100)}))
                     .append(show(sk(8)));
  SocketRun run(program);
  std::vector<std::string> got = outputLines(run.out());
  ASSERT_EQ(got.size(), 7u) << run.out() << run.err();
  EXPECT_EQ(got[0], "[]");
  EXPECT_EQ(got[1], "0");
  EXPECT_EQ(got[2], "[]");
  EXPECT_EQ(got[3], "-1");
  // How much has arrived by then depends on timing, so only the range is fixed: at least one byte
  // and at most 32768, whatever larger count was asked for. The count must match the length of the
  // text exactly.
  int first = std::stoi(got[4]);
  EXPECT_GT(first, 0);
  EXPECT_LE(first, 32768);
  EXPECT_EQ(got[5], std::to_string(first));
  EXPECT_EQ(got[6], "100");
}

TEST(SocketReceive, ReceiveByteAndItsStaleByteAfterTheEnd) {
  // The literal is split because "A" is a hexadecimal digit, and "\xffA" would be read as one
  // oversized escape.
  ServingPeer peer({.send = "\xff"
                            "A",
                    .closeAfter = true});
  SocketRun run(Code()
                    .append(prelude())
                    .append(let(1, connectTo(peer.port)))
                    .append(show(sk(25, {v(1)})))
                    .append(show(sk(8)))
                    .append(show(sk(25, {v(1)})))
                    .append(show(sk(25, {v(1)})))
                    .append(show(sk(8))));
  // Bytes come back unsigned, so 0xff is 255 and not -1. After the end, the member repeats the
  // last byte, 65, and only the count of 0 tells that nothing was received. A caller has to check
  // member 8 before using the value.
  EXPECT_EQ(run.out(), lines({"255", "1", "65", "65", "0"})) << run.err();
}

TEST(SocketReceive, BlockingReceiveEndsAtTheWaitLimit) {
  ServingPeer peer({});
  {
    // The peer neither sends nor closes, so nothing but the 50 ms limit can end the receive. The
    // count is then -1, which keeps a timeout apart from a closed connection, whose count is 0.
    SocketRun run(Code()
                      .append(prelude())
                      .append(let(1, connectTo(peer.port)))
                      .append(show(sk(6, {v(1)})))
                      .append(showQuoted(sk(9, {v(1), lit(10)})))
                      .append(show(sk(8)))
                      .append(closeSocket(v(1))),
                  {.waitMs = 50});
    EXPECT_EQ(run.out(), lines({"0", "[]", "-1"})) << run.err();
  }
  EXPECT_EQ(peer.received(), "");
}

TEST(SocketServer, ServesAPeerThatConnects) {
  int port = freePort();
  // The peer sends CR LF, and the received line keeps the CR. In the other direction, the
  // program's send adds only a line feed, so the peer gets "answer\n".
  ConnectingPeer peer(port, {.send = "question\r\n"});
  {
    SocketRun run(Code()
                      .append(prelude())
                      .append(let(0, sk(0, {lit(port)})))
                      .append(let(2, sk(7, {v(0)})))
                      .append(showQuoted(sk(13, {v(2)})))
                      .append(show(sk(16, {v(2)})))
                      .append(skSet(14, {v(2), text("answer")}))
                      .append(closeSocket(v(2)))
                      .append(closeSocket(v(0))));
    EXPECT_EQ(run.out(), lines({"[question\r]", "127.0.0.1"})) << run.err();
  }
  EXPECT_EQ(peer.received(), "answer\n");
}

// ---- datagrams ----

TEST(SocketDatagrams, OneReceivePerDatagramAndLinesOfFirstBytes) {
  // Setting member 2 to 2 before the open makes both sockets datagram sockets. The server socket
  // then receives directly, with no accept, which is why v(0) is the one read from.
  int port = freePort();
  Code program = Code()
                     .append(prelude())
                     .append(skSet(2, {lit(2)}))
                     .append(let(0, sk(0, {lit(port)})))
                     .append(let(1, connectTo(port)))
                     .append(show(sk(14, {v(1), text("ping")})))
                     .append(showQuoted(sk(9, {v(0), lit(100)})))
                     .append(show(sk(8)))
                     // Each one-byte receive takes a whole datagram.
                     .append(skSet(14, {v(1), text("xyz")}))
                     .append(skSet(14, {v(1), text("")}))
                     .append(showQuoted(sk(13, {v(0)})));
  SocketRun run(program);
  // "ping" and its line feed travel as one datagram of 5 bytes, and the line feed is kept by a
  // receive by count. For the line, the first one-byte receive takes "x" and loses the rest of
  // "xyz\n"; the second takes the line feed from the datagram of the empty text. The line is "x".
  EXPECT_EQ(run.out(), lines({"5", "[ping\n]", "5", "[x]"})) << run.err();
}

// ---- bad handles ----

TEST(SocketFailures, NumbersThatAreNoSocketsFailEverywhere) {
  int port = freePort();
  // A pipe supplies descriptor numbers that are open in this process but were never given out as
  // sockets. A member that passed its operand straight to the system could write to them or close
  // them.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // Negative, the standard descriptors, a pipe's descriptors, numbers
  // never given out, beyond 32 bits, and a handle closed before.
  std::vector<double> handles = {
      -1,  0,     1,    2,    static_cast<double>(pipeEnds[0]), static_cast<double>(pipeEnds[1]),
      255, 99999, 1e12, -1e12};
  // Each pass opens a server on the same port, so the run has to be destroyed at the end of the
  // pass before the next one can bind.
  for (double handle : handles) {
    SCOPED_TRACE(handle);
    Code bad = lit(handle);
    Code program = Code()
                       .append(prelude())
                       .append(let(0, sk(0, {lit(port)})))
                       .append(show(sk(6, {bad})))
                       .append(show(sk(12, {bad})))
                       .append(show(sk(5, {bad, v(0)})))
                       .append(show(sk(7, {bad})))
                       .append(showQuoted(sk(9, {bad, lit(10)})))
                       .append(show(sk(8)))
                       .append(showQuoted(sk(13, {bad})))
                       .append(show(sk(8)))
                       .append(showQuoted(sk(18, {bad, lit(10)})))
                       .append(show(sk(25, {bad})))
                       .append(show(sk(8)))
                       .append(show(sk(14, {bad, text("leak")})))
                       .append(skSet(14, {bad, text("leak")}))
                       .append(show(sk(8)))
                       .append(sendFirst(bad, text("leak"), lit(4)))
                       .append(show(sk(8)))
                       .append(skSet(26, {bad, lit(65)}))
                       .append(show(sk(8)))
                       .append(skSet(9, {bad, lit(10)}))
                       .append(show(sk(8)))
                       .append(showQuoted(sk(16, {bad})))
                       .append(skSet(7, {bad}))
                       .append(skSet(18, {bad, lit(10)}))
                       .append(closeSocket(bad))
                       // The server is still open and still works.
                       .append(show(sk(6, {v(0)})));
    SocketRun run(program);
    // Failure looks different from member to member. Receiving by count or by byte sets the count
    // to -1, while receiving a line leaves 0 with its empty text. The byte itself reads 0, as this
    // record has received none before. The final 0 comes from the real server, which is still
    // answering.
    EXPECT_EQ(run.out(), lines({"-1", "-1", "-1", "-1", "[]", "-1", "[]", "0", "[]", "0", "-1",
                                "-1", "-1", "-1", "-1", "-1", "[]", "0"}))
        << run.err();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.rt.sockets.openCount(), 1u);
  }
  // Nothing reached the pipe.
  pollfd watched{pipeEnds[0], POLLIN, 0};
  // A result of 0 says more than that no "leak" arrived: poll would also return 1 if either end of
  // the pipe had been closed, through a hang-up or an invalid descriptor. The close statements on
  // these numbers therefore had no effect on them.
  EXPECT_EQ(::poll(&watched, 1, 0), 0);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

// The system tends to reuse a descriptor number as soon as it is free, so a stale handle could
// otherwise reach a newer socket. Here the second open gets another number, shown by the first 0,
// a false comparison. The second 0 is the new server with no connection waiting.
TEST(SocketFailures, AClosedHandleIsNoSocketAndIsNotGivenOutAgain) {
  int port = freePort();
  SocketRun run(Code()
                    .append(prelude())
                    .append(let(0, sk(0, {lit(port)})))
                    .append(closeSocket(v(0)))
                    .append(show(sk(6, {v(0)})))
                    .append(let(1, sk(0, {lit(port)})))
                    .append(show(equal(v(0), v(1))))
                    .append(show(sk(6, {v(1)}))));
  EXPECT_EQ(run.out(), lines({"-1", "0", "0"})) << run.err();
}

// ---- hosts and the loopback policy ----

TEST(SocketHosts, UnresolvableNamesAndLocalhostReachLoopback) {
  // Under the loopback policy, a name that can't be resolved still connects, to the local server.
  // "127.1" is the short notation of 127.0.0.1. The three connections wait in the queue together,
  // and a single accept is enough to read a peer address.
  int port = freePort();
  Code program =
      Code()
          .append(prelude())
          .append(let(0, sk(0, {lit(port)})))
          .append(show(Code()
                           .append(sk(11, {text("no-such-host.invalid"), lit(port)}))
                           .append(lit(0))
                           .tok(TokGreater)))
          .append(show(
              Code().append(sk(11, {text("localhost"), lit(port)})).append(lit(0)).tok(TokGreater)))
          .append(show(
              Code().append(sk(11, {text("127.1"), lit(port)})).append(lit(0)).tok(TokGreater)))
          .append(let(2, sk(7, {v(0)})))
          .append(show(sk(16, {v(2)})));
  SocketRun run(program);
  EXPECT_EQ(run.out(), lines({"-1", "-1", "-1", "127.0.0.1"})) << run.err();
}

// With the policy switched off, "localhost" must still lead to the server on the loopback address.
TEST(SocketHosts, NameServiceLookupOfLocalhost) {
  int port = freePort();
  SocketRun run(Code()
                    .append(prelude())
                    .append(let(0, sk(0, {lit(port)})))
                    .append(show(Code()
                                     .append(sk(11, {text("localhost"), lit(port)}))
                                     .append(lit(0))
                                     .tok(TokGreater))),
                {.loopbackOnly = false});
  EXPECT_EQ(run.out(), lines({"-1"})) << run.err();
}

TEST(SocketHosts, LoopbackPolicyRefusesEveryOtherAddress) {
  for (const char* host : {"10.1.2.3", "192.168.0.1", "8.8.8.8", "0.0.0.0", "255.255.255.255",
                           "128.0.0.1", "126.255.255.255"}) {
    SCOPED_TRACE(host);
    SocketRun run(Code()
                      .append(prelude())
                      .append(show(sk(11, {text(host), lit(80)})))
                      .append(show(Code().append(sk(20)).append(lit(0)).tok(TokGreater))));
    // The connect returns -1, but the second -1 is a true comparison: the handle word holds a
    // positive number. This differs from the unknown socket type, where no socket exists and the
    // word becomes -1.
    EXPECT_EQ(run.out(), lines({"-1", "-1"})) << run.err();
    // The error code separates a refusal by the policy from a network failure, which would also
    // give -1.
    EXPECT_EQ(run.rt.sockets.lastError(), EACCES);
  }
}

TEST(SocketHosts, LocalHostNameAndAddress) {
  std::string name = localHostName();
  ASSERT_FALSE(name.empty());
  hostent* entry = ::gethostbyname(name.c_str());
  std::string official = entry != nullptr ? entry->h_name : name;
  std::string address = "127.0.0.1";
  if (entry != nullptr && entry->h_addr_list[0] != nullptr) {
    // Read as unsigned, since plain char may be signed and would print an octet such as 192 as
    // -64.
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry->h_addr_list[0]);
    address = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
              std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
  }
  SocketRun run(Code().append(prelude()).append(show(sk(15))).append(show(sk(17))),
                {.loopbackOnly = false});
  EXPECT_EQ(run.out(), lines({official, address})) << run.err();
}

TEST(SocketHosts, EmptyLocalHostNameIsTheLoopbackAddress) {
  // A child process with a host name of its own, emptied.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    // Sent through the pipe when the child can't get an empty host name, for example without the
    // right to make a namespace, so that the parent can skip instead of failing.
    std::string result = "skip";
    // The order of the conditions protects the machine: sethostname runs only after unshare has
    // given the child its own host name. Without that, it would empty the name of the whole
    // system.
    if (::unshare(CLONE_NEWUTS) == 0 && ::sethostname("", 0) == 0 && localHostName().empty()) {
      SocketRun run(Code().append(prelude()).append(show(sk(15))).append(show(sk(17))),
                    {.loopbackOnly = false});
      result = run.out();
    }
    // The child reports through the pipe and leaves with _exit, so it neither returns into the
    // test runner nor runs the exit handlers and buffered output inherited from the parent.
    ssize_t written = ::write(ends[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string got;
  char buffer[256];
  // Reading ends when no write end is open any more, so the parent has to close its own copy first
  // or it would wait forever. Reading before waitpid also keeps the child from blocking on a full
  // pipe.
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that died early leaves the text empty, not "skip", and so fails the comparison below.
  if (got == "skip") GTEST_SKIP() << "no host name of its own for a child process here";
  EXPECT_EQ(got, lines({"127.0.0.1", "127.0.0.1"}));
}

// A listening socket is valid but has no other end, so member 16 gives empty text, the same answer
// as for a bad handle.
TEST(SocketHosts, PeerAddressOfASocketWithoutPeerIsEmpty) {
  int port = freePort();
  SocketRun run(Code()
                    .append(prelude())
                    .append(let(0, sk(0, {lit(port)})))
                    .append(showQuoted(sk(16, {v(0)}))));
  EXPECT_EQ(run.out(), lines({"[]"})) << run.err();
}

}  // namespace
}  // namespace carrier::test
