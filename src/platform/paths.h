// Windows paths on the host file system, and the directory search that the
// search functions share.
//
// Programs write paths the Windows way: "\" separates directories and a
// drive prefix such as "C:" may lead. On the host "\" is taken as "/" and a
// drive prefix means the root, whatever its letter.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace carrier {

// The host form of a program's path: cut at its first zero byte (the system
// sees a zero-terminated copy), "\" turned into "/", and a leading drive
// prefix ("C:", "c:\x", "C:x") replaced by the root.
std::string hostPath(std::string_view path);

// Confines every later hostPath to the directory root (an absolute path
// without a trailing "/"): absolute paths and drive prefixes start there and
// ".." never leaves it. For the fuzz target, so a fuzzed program cannot
// touch files outside its scratch directory; empty turns it off.
void confinePathsTo(const std::string& root);

// The attribute bits of a search match, as Windows reports them.
namespace fileattr {
inline constexpr uint32_t kReadOnly = 0x01;
inline constexpr uint32_t kHidden = 0x02;
inline constexpr uint32_t kSystem = 0x04;
inline constexpr uint32_t kVolumeId = 0x08;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;
}  // namespace fileattr

// Windows wildcard matching of a name, ignoring ASCII case: "*" any run,
// "?" one character (or none at the end of the name or before its dot), a
// trailing ".*" or "." also matching a name without an extension.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// True when name is a valid 8.3 name as it stands (no alternate name is
// then made for it).
bool isShortName(std::string_view name);
// A plausible 8.3 alternate name for a long name ("LONGFI~1.TXT"), with the
// numeric tail `tail`.
std::string makeShortName(std::string_view name, int tail);

// A packed DOS date and time (date in the high 16 bits); empty for a time
// before 1980 or after 2107, which the form cannot hold.
std::optional<uint32_t> dosDateTime(const std::tm& when);

// One directory entry as a Windows search reports it.
struct FoundFile {
  std::string name;       // the long name
  std::string shortName;  // the 8.3 alternate name; empty when name is one already
  int64_t size = 0;
  uint32_t attributes = 0;
  bool hasWriteTime = false;  // false until a first match
  time_t writeTime = 0;       // last write, seconds since 1970 UTC
};

// The engine-wide search record: a search for a pattern with an attribute
// mask, entry by entry. The most recent match stays readable after the
// search has ended.
class DirectorySearch {
 public:
  // Starts a search for pattern (a Windows path whose last part may hold
  // wildcards). Hidden, system and directory entries match only when their
  // bit is in the mask; read-only and archive entries always. Returns false
  // and closes the search when nothing matches.
  bool first(std::string_view pattern, uint32_t attributeMask);
  // The next match; false and the search closed at its end (or when no
  // search is open).
  bool next();
  void close();
  bool isOpen() const { return open_; }
  // The most recent match (all fields empty before the first).
  const FoundFile& current() const { return current_; }
  // The directory entries the last search started by first() looked at.
  size_t entriesListed() const { return listed_; }

 private:
  std::vector<FoundFile> matches_;
  size_t listed_ = 0;
  size_t index_ = 0;
  bool open_ = false;
  FoundFile current_;
};

}  // namespace carrier
