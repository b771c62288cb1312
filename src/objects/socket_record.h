// The socket record of KindSocket objects: ten signed 32-bit words of
// settings and results. A declaration allocates a fresh record with the
// defaults below; the socket members read and write the words.
#pragma once

#include <array>
#include <cstdint>

namespace carrier {

class Runtime;

struct SocketRecord {
  // Word numbers, from 0.
  static constexpr int kTransferCount = 1;  // bytes moved by the last transfer, -1 on error
  static constexpr int kHandle = 2;         // handle of the last server open or connect
  static constexpr int kAddressFamily = 3;  // default 2 (AF_INET)
  static constexpr int kSocketType = 4;     // default 1 (SOCK_STREAM)
  static constexpr int kProtocol = 5;       // default 0
  static constexpr int kNotifyMessage = 6;  // 1025 or above: asynchronous notification
  static constexpr int kNotifyEvents = 7;   // FD_ event mask, default 16 (connect)
  static constexpr int kNotifyForm = 8;     // the form that receives notifications
  static constexpr int kUserValue = 9;      // the program's own value

  // The words of a freshly declared record: words 1, 3, 4, 5, 6 and 7 set,
  // the others 0.
  static constexpr std::array<int32_t, 10> kDeclared = {0, 0, 0, 2, 1, 0, 0, 16, 0, 0};

  std::array<int32_t, 10> words = kDeclared;
};
static_assert(sizeof(SocketRecord) == 40);

// The record of socket object k. An index outside 0..50 raises the list
// index error; a slot that was never declared raises the access-violation
// error (there is no record to reach).
SocketRecord& socketRecord(Runtime& rt, int32_t index);

}  // namespace carrier
