// The socket layer on its own: dotted addresses, hosts-file entries, the
// handle table (handles are no descriptors, closed ones are not given out
// again), the loopback rules, wait limits, and line reads that leave what
// follows the line queued.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/sockets.h"
#include "sockets_support.h"

namespace carrier::test {
namespace {

using net::freePort;

constexpr size_t kNoLineLimit = size_t{1} << 40;

TEST(DottedAddress, ClassicForms) {
  struct Case {
    const char* text;
    std::optional<uint32_t> address;
  } cases[] = {
      {"127.0.0.1", 0x7F000001},
      {"1.2.3.4", 0x01020304},
      {"127.1", 0x7F000001},       // the last part fills three bytes
      {"1.2.772", 0x01020304},     // and two
      {"16909060", 0x01020304},    // one part: all four bytes
      {"0x7f.0.0.1", 0x7F000001},  // hexadecimal
      {"0X7F.0.0.0x1", 0x7F000001},
      {"017.0.0.1", 0x0F000001},  // octal
      {"0.0.0.0", 0},
      {"1.2.3.4 trailing", 0x01020304},  // white space ends the address
      {"1.2.3.4\t", 0x01020304},
      {"1.16777215", 0x01FFFFFF},
      {"4294967294", 0xFFFFFFFE},
      {"255.255.255.255", std::nullopt},  // all ones: the failure value, so no address
      {"4294967295", std::nullopt},
      {"1.2.3.256", std::nullopt},
      {"256.1.1.1", std::nullopt},
      {"1.16777216", std::nullopt},
      {"1.2.65536", std::nullopt},
      {"4294967296", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.", std::nullopt},
      {".1.2.3", std::nullopt},
      {"08.1.1.1", std::nullopt},  // 8 is no octal digit
      {"1.2.3.4x", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"", std::nullopt},
      {"localhost", std::nullopt},
      {"-1.2.3.4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseDottedAddress(c.text), c.address);
  }
}

TEST(DottedAddress, WrittenMostSignificantFirst) {
  EXPECT_EQ(dottedAddress(0x7F000001), "127.0.0.1");
  EXPECT_EQ(dottedAddress(0), "0.0.0.0");
  EXPECT_EQ(dottedAddress(0xFFFFFFFF), "255.255.255.255");
  EXPECT_EQ(dottedAddress(0xC0A80A01), "192.168.10.1");
  EXPECT_TRUE(isLoopback(0x7F000001));
  EXPECT_TRUE(isLoopback(0x7FFFFFFF));
  EXPECT_FALSE(isLoopback(0x80000001));
  EXPECT_FALSE(isLoopback(0));
}

TEST(HostsFile, FirstLineThatListsTheName) {
  std::string hosts =
      "# comment line\n"
      "127.0.0.1\tlocalhost\n"
      "::1 localhost ip6-localhost\n"
      "10.0.0.5 Build.Example build # the build machine\n"
      "10.0.0.6 build\n"
      "not-an-address other\n";
  auto local = hostsFileEntry(hosts, "LOCALHOST");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->officialName, "localhost");
  EXPECT_EQ(local->addresses, std::vector<uint32_t>{0x7F000001});
  auto build = hostsFileEntry(hosts, "build");
  ASSERT_TRUE(build);
  EXPECT_EQ(build->officialName, "Build.Example");
  EXPECT_EQ(build->addresses, std::vector<uint32_t>{0x0A000005});
  EXPECT_FALSE(hostsFileEntry(hosts, "ip6-localhost"));  // IPv6 only
  EXPECT_FALSE(hostsFileEntry(hosts, "other"));
  EXPECT_FALSE(hostsFileEntry(hosts, "machine"));  // only in a comment
  EXPECT_FALSE(hostsFileEntry(hosts, "comment"));
}

TEST(HostLookup, DottedAddressesAndLoopbackRules) {
  SocketRules loopback{.loopbackOnly = true};
  auto dotted = lookupHost("10.1.2.3", loopback);
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->addresses.front(), 0x0A010203u);
  auto ones = lookupHost("255.255.255.255", loopback);
  ASSERT_TRUE(ones);
  EXPECT_EQ(ones->addresses.front(), 0xFFFFFFFFu);
  auto local = lookupHost("localhost", loopback);
  ASSERT_TRUE(local);
  EXPECT_TRUE(isLoopback(local->addresses.front()));
  EXPECT_FALSE(lookupHost("no-such-host.invalid", loopback));
}

TEST(SocketTable, HandlesAreNoDescriptorsAndAreNotGivenOutAgain) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 1000};
  int32_t first = sockets.create(2, 1, 0, rules);
  int32_t second = sockets.create(2, 1, 0, rules);
  EXPECT_EQ(first, Sockets::kFirstHandle);
  EXPECT_EQ(second, Sockets::kFirstHandle + 1);
  sockets.close(first);
  EXPECT_FALSE(sockets.isSocket(first));
  int32_t third = sockets.create(2, 1, 0, rules);
  EXPECT_EQ(third, Sockets::kFirstHandle + 2);
  EXPECT_EQ(sockets.openCount(), 2u);
  // The standard descriptors are no sockets of the table.
  for (int32_t number : {0, 1, 2, -1, first}) {
    SCOPED_TRACE(number);
    char byte = 'x';
    EXPECT_EQ(sockets.send(number, &byte, 1, rules), -1);
    EXPECT_EQ(sockets.lastError(), ENOTSOCK);
    EXPECT_EQ(sockets.receive(number, &byte, 1, false, rules), -1);
    const int32_t one[] = {number};
    EXPECT_EQ(sockets.pollReadable(one), -1);
  }
}

TEST(SocketTable, UnknownFamiliesAndTypesFail) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true};
  EXPECT_EQ(sockets.create(23, 1, 0, rules), -1);
  EXPECT_EQ(sockets.create(1, 1, 0, rules), -1);
  EXPECT_EQ(sockets.create(2, 0, 0, rules), -1);
  EXPECT_EQ(sockets.create(2, 5, 0, rules), -1);
  EXPECT_EQ(sockets.create(2, 3, 0, rules), -1);  // raw sockets: not under the loopback rules
  EXPECT_EQ(sockets.create(2, 1, -7, rules), -1);
  EXPECT_EQ(sockets.openCount(), 0u);
  EXPECT_GE(sockets.create(2, 1, 6, rules), Sockets::kFirstHandle);   // TCP by number
  EXPECT_GE(sockets.create(2, 2, 17, rules), Sockets::kFirstHandle);  // UDP by number
}

TEST(SocketTable, LoopbackRulesBindTheLoopbackAddressAndRefuseOthers) {
  Sockets sockets;
  SocketRules loopback{.loopbackOnly = true, .waitLimitMs = 1000};
  int32_t server = sockets.create(2, 1, 0, loopback);
  ASSERT_EQ(sockets.bindAny(server, 2, freePort(), loopback), 0);
  auto bound = sockets.localEndpoint(server);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->address, kLoopbackAddress);
  int32_t client = sockets.create(2, 1, 0, loopback);
  EXPECT_EQ(sockets.connect(client, 2, 0x0A000001, 80, loopback), -1);
  EXPECT_EQ(sockets.lastError(), EACCES);
  // Outside the rules the server listens on every interface.
  SocketRules open{.loopbackOnly = false, .waitLimitMs = 1000};
  int32_t any = sockets.create(2, 1, 0, open);
  ASSERT_EQ(sockets.bindAny(any, 2, 0, open), 0);
  EXPECT_EQ(sockets.localEndpoint(any)->address, 0u);
}

TEST(SocketTable, PortsAreTheirLowSixteenBits) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 1000};
  int port = freePort();
  int32_t server = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.bindAny(server, 2, port + 65536 * 3, rules), 0);
  EXPECT_EQ(sockets.localEndpoint(server)->port, port);
}

TEST(SocketTable, WaitLimitsEndAcceptAndReceive) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 20};
  int port = freePort();
  int32_t server = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.bindAny(server, 2, port, rules), 0);
  ASSERT_EQ(sockets.listen(server), 0);
  EXPECT_EQ(sockets.accept(server, rules), -1);
  EXPECT_EQ(sockets.lastError(), ETIMEDOUT);
  int32_t client = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.connect(client, 2, kLoopbackAddress, port, rules), 0);
  int32_t accepted = sockets.accept(server, rules);
  ASSERT_GE(accepted, Sockets::kFirstHandle);
  char buffer[8];
  EXPECT_EQ(sockets.receive(accepted, buffer, 8, false, rules), -1);
  EXPECT_EQ(sockets.lastError(), ETIMEDOUT);
  std::string line = "kept";
  sockets.receiveLine(accepted, line, kNoLineLimit, rules);
  EXPECT_EQ(line, "kept");
  // A connect to a port nobody listens on fails at once.
  int32_t lonely = sockets.create(2, 1, 0, rules);
  EXPECT_EQ(sockets.connect(lonely, 2, kLoopbackAddress, freePort(), rules), -1);
}

TEST(SocketTable, LineReadsLeaveWhatFollowsQueued) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 1000};
  int port = freePort();
  int32_t server = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.bindAny(server, 2, port, rules), 0);
  ASSERT_EQ(sockets.listen(server), 0);
  int32_t client = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.connect(client, 2, kLoopbackAddress, port, rules), 0);
  int32_t accepted = sockets.accept(server, rules);
  std::string bytes = "one\ntwo\n" + std::string(1000, 'w') + "\nrest";
  ASSERT_EQ(sockets.send(client, bytes.data(), static_cast<int32_t>(bytes.size()), rules),
            static_cast<int32_t>(bytes.size()));
  std::string line;
  sockets.receiveLine(accepted, line, kNoLineLimit, rules);
  EXPECT_EQ(line, "one\n");
  line.clear();
  sockets.receiveLine(accepted, line, kNoLineLimit, rules);
  EXPECT_EQ(line, "two\n");
  line.clear();
  sockets.receiveLine(accepted, line, kNoLineLimit, rules);
  EXPECT_EQ(line, std::string(1000, 'w') + "\n");
  char rest[16];
  EXPECT_EQ(sockets.receive(accepted, rest, 16, true, rules), 4);
  sockets.close(client);
  line.clear();
  sockets.receiveLine(accepted, line, kNoLineLimit, rules);
  EXPECT_EQ(line, "rest");
  EXPECT_EQ(sockets.receive(accepted, rest, 16, false, rules), 0);
}

// A line longer than the limit is dropped with a false answer; what follows
// it stays queued and the connection goes on. A line of exactly the limit
// (its line feed counted) is kept.
TEST(SocketTable, LineReadsPastTheLimitKeepNothing) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 1000};
  int port = freePort();
  int32_t server = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.bindAny(server, 2, port, rules), 0);
  ASSERT_EQ(sockets.listen(server), 0);
  int32_t client = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.connect(client, 2, kLoopbackAddress, port, rules), 0);
  int32_t accepted = sockets.accept(server, rules);
  std::string bytes = std::string(100, 'x') + "\n" + std::string(100000, 'y') + "after\n";
  ASSERT_EQ(sockets.send(client, bytes.data(), static_cast<int32_t>(bytes.size()), rules),
            static_cast<int32_t>(bytes.size()));
  std::string line;
  EXPECT_TRUE(sockets.receiveLine(accepted, line, 101, rules));
  EXPECT_EQ(line, std::string(100, 'x') + "\n");
  line.clear();
  EXPECT_FALSE(sockets.receiveLine(accepted, line, 5000, rules));
  EXPECT_TRUE(line.empty());
  // The connection still serves: the rest of the long line and the next.
  line.clear();
  EXPECT_TRUE(sockets.receiveLine(accepted, line, kNoLineLimit, rules));
  EXPECT_EQ(line.substr(line.size() - 6), "after\n");
  EXPECT_LT(line.size(), 100000u);
}

// Connections beyond a small queue are not refused or left to SYN retries:
// 200 connects at once all complete before the server accepts one.
TEST(SocketTable, ListenQueueHoldsABurst) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 2000, .openLimit = 1000};
  int port = freePort();
  int32_t server = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.bindAny(server, 2, port, rules), 0);
  ASSERT_EQ(sockets.listen(server), 0);
  std::vector<int32_t> clients;
  for (int k = 0; k < 200; ++k) {
    int32_t client = sockets.create(2, 1, 0, rules);
    ASSERT_GE(client, 0);
    ASSERT_EQ(sockets.connect(client, 2, kLoopbackAddress, port, rules), 0) << "connect " << k;
    clients.push_back(client);
  }
  for (int k = 0; k < 200; ++k) ASSERT_GE(sockets.accept(server, rules), 0) << "accept " << k;
}

TEST(SocketTable, OpenLimitRefusesOneSocketMore) {
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 1000, .openLimit = 3};
  int port = freePort();
  int32_t server = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.bindAny(server, 2, port, rules), 0);
  ASSERT_EQ(sockets.listen(server), 0);
  int32_t client = sockets.create(2, 1, 0, rules);
  ASSERT_EQ(sockets.connect(client, 2, kLoopbackAddress, port, rules), 0);
  int32_t third = sockets.create(2, 1, 0, rules);
  EXPECT_GE(third, Sockets::kFirstHandle);
  EXPECT_EQ(sockets.create(2, 1, 0, rules), -1);
  EXPECT_EQ(sockets.lastError(), EMFILE);
  // The pending connection stays pending until there is room.
  EXPECT_EQ(sockets.accept(server, rules), -1);
  const int32_t listener[] = {server};
  EXPECT_EQ(sockets.pollReadable(listener), 1);
  sockets.close(third);
  EXPECT_GE(sockets.accept(server, rules), Sockets::kFirstHandle);
}

TEST(SocketTable, ClosingTheTableClosesItsSockets) {
  int port = freePort();
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 1000};
  {
    Sockets sockets;
    int32_t server = sockets.create(2, 1, 0, rules);
    ASSERT_EQ(sockets.bindAny(server, 2, port, rules), 0);
    ASSERT_EQ(sockets.listen(server), 0);
  }
  // The port is free again.
  Sockets again;
  int32_t server = again.create(2, 1, 0, rules);
  EXPECT_EQ(again.bindAny(server, 2, port, rules), 0);
}

}  // namespace
}  // namespace carrier::test
