/*
 * Converts the source map between text and two position-ordered lists, and answers position
 * queries from them. Parsing sorts both lists, and the searches rely on that order, so a map
 * filled by hand must be sorted before it is queried. Not-found results are plain values: 0, -1 or
 * an empty text.
 */
#include "image/source_map.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace carrier {
namespace {

// Steps back from the first entry past position: with entries at 10 and 20, 15 finds 10 and 5
// finds none, returned as end(). Among equal positions the last entry wins.
template <typename Entry>
auto lastAtOrBefore(const std::vector<Entry>& entries, int64_t position) {
  auto after = std::upper_bound(entries.begin(), entries.end(), position,
                                [](int64_t p, const Entry& e) { return p < e.position; });
  return after == entries.begin() ? entries.end() : after - 1;
}

}  // namespace

int SourceMap::lineAt(int64_t position) const {
  auto found = lastAtOrBefore(lines, position);
  return found == lines.end() ? 0 : found->line;
}

// Plain labels inside a body leave the routine unchanged, so a jump target does not hide it. A
// routine has no recorded end: it reaches to the next routine label.
std::string SourceMap::routineAt(int64_t position) const {
  std::string routine;
  for (const Label& label : labels) {
    if (label.position > position) break;
    if (label.routine) routine = label.name;
  }
  return routine;
}

std::string SourceMap::labelAt(int64_t position) const {
  for (const Label& label : labels)
    if (label.position == position) return label.name;
  return {};
}

// Strictly after: with statements at 10 and 20, position 10 gives 20.
int64_t SourceMap::nextStatementAfter(int64_t position) const {
  auto after = std::upper_bound(lines.begin(), lines.end(), position,
                                [](int64_t p, const Line& e) { return p < e.position; });
  return after == lines.end() ? -1 : after->position;
}

std::string SourceMap::text() const {
  std::string out = "; carrier source map: payload positions of statements and labels\n";
  out += "file " + file + "\n";
  for (const Label& label : labels)
    out += "label " + std::to_string(label.position) + " " + label.name +
           (label.routine ? " routine" : "") + "\n";
  for (const Line& line : lines)
    out += "at " + std::to_string(line.position) + " " + std::to_string(line.line) + "\n";
  return out;
}

SourceMap SourceMap::parse(const std::string& text) {
  SourceMap map;
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream words(row);
    std::string kind;
    words >> kind;
    if (kind == "file") {
      // Takes the rest of the row, so a path may contain spaces.
      std::getline(words >> std::ws, map.file);
    } else if (kind == "label") {
      Label label;
      std::string flag;
      if (words >> label.position >> label.name) {
        // The flag is optional; a row that ends after the name makes a plain label.
        label.routine = (words >> flag) && flag == "routine";
        map.labels.push_back(label);
      }
    } else if (kind == "at") {
      Line line;
      if (words >> line.position >> line.line) map.lines.push_back(line);
    }
  }
  auto byPosition = [](const auto& a, const auto& b) { return a.position < b.position; };
  // Stable, so entries sharing a position keep their text order, which decides the one a lookup
  // returns.
  std::stable_sort(map.labels.begin(), map.labels.end(), byPosition);
  std::stable_sort(map.lines.begin(), map.lines.end(), byPosition);
  return map;
}

SourceMap readSourceMap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return SourceMap::parse(text.str());
}

}  // namespace carrier
