#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>

namespace carrier {
namespace {

char foldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The wildcard pattern as the Windows matcher sees it: "?" may match
// nothing at a dot or the end, "*" before a dot stops at the name's last
// dot, and a dot before a wildcard or at the end may match the end.
enum class Piece : uint8_t { Literal, AnyOne, AnyRun, RunToLastDot, DotOrEnd };

struct PatternPiece {
  Piece kind;
  char literal;
};

std::vector<PatternPiece> compilePattern(std::string_view pattern) {
  std::vector<PatternPiece> pieces;
  pieces.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char following = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    bool atEnd = i + 1 == pattern.size();
    if (c == '?')
      pieces.push_back({Piece::AnyOne, 0});
    else if (c == '*')
      pieces.push_back({following == '.' ? Piece::RunToLastDot : Piece::AnyRun, 0});
    else if (c == '.' && (atEnd || following == '?' || following == '*'))
      pieces.push_back({Piece::DotOrEnd, 0});
    else
      pieces.push_back({Piece::Literal, foldCase(c)});
  }
  return pieces;
}

bool isShortNameChar(unsigned char c) {
  if (c >= 128) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("$%'-_@~`!(){}^#&").find(static_cast<char>(c)) != std::string_view::npos;
}

// The characters of one part of a long name that an 8.3 name keeps:
// upper case, no spaces or dots, characters an 8.3 name cannot hold as "_".
std::string shortNamePart(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    out += isShortNameChar(static_cast<unsigned char>(c)) ? foldCase(c) : '_';
  }
  return out;
}

// A name in ASCII upper case: the 8.3 form of a name that is already valid.
std::string upperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = foldCase(c);
  return out;
}

bool lessByName(const FoundFile& a, const FoundFile& b) {
  auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
  std::string_view x = a.name, y = b.name;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    unsigned char p = static_cast<unsigned char>(foldCase(x[i]));
    unsigned char q = static_cast<unsigned char>(foldCase(y[i]));
    if (p != q) return p < q;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;
}

uint32_t attributesOf(const std::string& name, const struct stat& info) {
  uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode))
    attributes |= fileattr::kDirectory;
  else if (S_ISREG(info.st_mode))
    attributes |= fileattr::kArchive;
  else
    attributes |= fileattr::kSystem;  // devices, pipes and sockets
  if (name[0] == '.' && name != "." && name != "..") attributes |= fileattr::kHidden;
  if ((info.st_mode & S_IWUSR) == 0) attributes |= fileattr::kReadOnly;
  return attributes;
}

// Reads the directory of a search; false when it cannot be read.
bool listDirectory(const std::string& directory, std::vector<FoundFile>& entries) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  // The root has no "." and ".." entries in a Windows search.
  bool isRoot = false;
  if (char* real = ::realpath(directory.c_str(), nullptr)) {
    isRoot = std::string_view(real) == "/";
    ::free(real);
  }
  int dirFd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (isRoot && (name == "." || name == "..")) continue;
    struct stat info {};
    if (::fstatat(dirFd, name.c_str(), &info, 0) != 0 &&
        ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;  // gone since it was listed
    FoundFile file;
    file.name = std::move(name);
    file.attributes = attributesOf(file.name, info);
    file.size = S_ISDIR(info.st_mode) ? 0 : static_cast<int64_t>(info.st_size);
    file.hasWriteTime = true;
    file.writeTime = info.st_mtim.tv_sec;
    entries.push_back(std::move(file));
  }
  ::closedir(dir);
  return true;
}

}  // namespace

namespace {

// The directory that confines every program path, when one is set (the
// fuzz target's scratch directory); empty otherwise.
std::string& confinementRoot() {
  static std::string root;
  return root;
}

// The path re-rooted under the confinement directory: absolute paths start
// at the root, relative ones at the current directory, and ".." never climbs
// above the root.
std::string confined(const std::string& path, const std::string& root) {
  std::vector<std::string> parts;
  auto push = [&](std::string_view text) {
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find('/', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view part = text.substr(at, end - at);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      at = end + 1;
    }
  };
  if (path.empty() || path[0] != '/') {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) != nullptr) {
      std::string_view cwd(here);
      if (cwd.substr(0, root.size()) == root) push(cwd.substr(root.size()));
    }
  }
  push(path);
  std::string out = root;
  for (const std::string& part : parts) out += "/" + part;
  return out;
}

}  // namespace

void confinePathsTo(const std::string& root) {
  confinementRoot() = root;
}

std::string hostPath(std::string_view path) {
  path = path.substr(0, path.find('\0'));
  std::string out;
  out.reserve(path.size() + 1);
  size_t start = 0;
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
    out += '/';
    start = 2;
    while (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;
  }
  for (size_t i = start; i < path.size(); ++i) out += path[i] == '\\' ? '/' : path[i];
  if (const std::string& root = confinementRoot(); !root.empty()) return confined(out, root);
  return out;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return false;
  std::vector<PatternPiece> pieces = compilePattern(pattern);
  const size_t p = pieces.size(), n = name.size();
  size_t lastDot = name.rfind('.');
  // at(i, j): pieces i.. match name j.., filled from the end. Row i needs
  // only row i + 1, so two rows are kept: memory grows with the name, not
  // with the pattern times the name.
  std::vector<uint8_t> rows(2 * (n + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint8_t& { return rows[(i & 1) * (n + 1) + j]; };
  at(p, n) = 1;
  for (size_t i = p; i-- > 0;) {
    for (size_t j = n + 1; j-- > 0;) {
      bool more = j < n;
      bool result = false;
      switch (pieces[i].kind) {
        case Piece::Literal:
          result = more && foldCase(name[j]) == pieces[i].literal && at(i + 1, j + 1);
          break;
        case Piece::AnyOne:
          result = (more && name[j] != '.') ? at(i + 1, j + 1) : at(i + 1, j);
          break;
        case Piece::AnyRun: result = at(i + 1, j) || (more && at(i, j + 1)); break;
        case Piece::RunToLastDot: {
          size_t limit = (lastDot != std::string_view::npos && lastDot >= j) ? lastDot : n;
          for (size_t k = j; k <= limit && !result; ++k) result = at(i + 1, k);
          break;
        }
        case Piece::DotOrEnd:
          result = more ? (name[j] == '.' && at(i + 1, j + 1)) : at(i + 1, j);
          break;
      }
      at(i, j) = result;
    }
  }
  return at(0, 0) != 0;
}

bool isShortName(std::string_view name) {
  if (name == "." || name == "..") return true;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (char c : base)
    if (!isShortNameChar(static_cast<unsigned char>(c))) return false;
  for (char c : extension)
    if (!isShortNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string makeShortName(std::string_view name, int tail) {
  size_t start = name.find_first_not_of('.');
  std::string_view rest = start == std::string_view::npos ? std::string_view() : name.substr(start);
  size_t dot = rest.rfind('.');
  std::string base = shortNamePart(rest.substr(0, dot));
  std::string extension = dot == std::string_view::npos ? "" : shortNamePart(rest.substr(dot + 1));
  if (base.empty()) base.push_back('_');
  std::string suffix(1, '~');
  suffix += std::to_string(tail);
  base = base.substr(0, 8 - std::min<size_t>(suffix.size(), 7)) + suffix;
  if (extension.size() > 3) extension.resize(3);
  return extension.empty() ? base : base + "." + extension;
}

std::optional<uint32_t> dosDateTime(const std::tm& when) {
  int year = when.tm_year + 1900;
  if (year < 1980 || year > 2107) return std::nullopt;
  uint32_t date =
      static_cast<uint32_t>(((year - 1980) << 9) | ((when.tm_mon + 1) << 5) | when.tm_mday);
  uint32_t time =
      static_cast<uint32_t>((when.tm_hour << 11) | (when.tm_min << 5) | (when.tm_sec / 2));
  return (date << 16) | time;
}

bool DirectorySearch::first(std::string_view pattern, uint32_t attributeMask) {
  listed_ = 0;
  close();
  matches_.clear();
  std::string path = hostPath(pattern);
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<FoundFile> entries;
  if (namePattern.empty() || !listDirectory(directory, entries)) return false;
  listed_ = entries.size();

  // Alternate names are unique in the whole directory, so they are made
  // before the entries are filtered.
  std::sort(entries.begin(), entries.end(), lessByName);
  std::set<std::string> taken;
  for (const FoundFile& entry : entries)
    if (isShortName(entry.name)) taken.insert(upperName(entry.name));
  // Names whose first candidate is the same try the same candidates; every
  // tail below the one the last of them took is taken already, so the next
  // one starts there (many alike names cost linear time, not quadratic).
  std::map<std::string, int> nextTail;
  for (FoundFile& entry : entries) {
    if (isShortName(entry.name)) continue;
    std::string first = makeShortName(entry.name, 1);
    int& next = nextTail.try_emplace(first, 1).first->second;
    for (int tail = next;; ++tail) {
      std::string candidate = tail == 1 ? first : makeShortName(entry.name, tail);
      if (taken.insert(candidate).second || tail == 999999) {
        entry.shortName = std::move(candidate);
        next = tail;
        break;
      }
    }
  }

  // Read-only and archive entries always match; the others only by the mask.
  uint32_t excluded = ~attributeMask & (fileattr::kHidden | fileattr::kSystem |
                                        fileattr::kVolumeId | fileattr::kDirectory);
  for (FoundFile& entry : entries)
    if ((entry.attributes & excluded) == 0 && wildcardMatch(namePattern, entry.name))
      matches_.push_back(std::move(entry));
  if (matches_.empty()) return false;
  current_ = matches_[0];
  index_ = 1;
  open_ = true;
  return true;
}

bool DirectorySearch::next() {
  if (!open_) return false;
  if (index_ >= matches_.size()) {
    close();
    return false;
  }
  current_ = matches_[index_++];
  return true;
}

void DirectorySearch::close() {
  open_ = false;
  matches_.clear();
  index_ = 0;
}

}  // namespace carrier
