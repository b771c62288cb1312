#include "asm/suggest.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/functions.h"
#include "core/opcodes.h"
#include "core/tokens.h"

namespace carrier::tools {
namespace {

// Edit distance in half steps: a change of case costs 1; an insertion, a
// deletion, a substitution or two neighbours swapped cost 2.
int distance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  std::vector<int> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(2 * j);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(2 * i);
    for (size_t j = 1; j <= b.size(); ++j) {
      char x = a[i - 1], y = b[j - 1];
      int substitute = x == y ? 0 : lower(x) == lower(y) ? 1 : 2;
      current[j] = std::min({previous[j] + 2, current[j - 1] + 2, previous[j - 1] + substitute});
      if (i > 1 && j > 1 && x == b[j - 2] && a[i - 2] == y)
        current[j] = std::min(current[j], before[j - 2] + 2);
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

template <typename Info>
void addNames(std::vector<std::string>& names, Info info) {
  for (int code = 0; code < 256; ++code)
    if (const char* name = info(static_cast<uint8_t>(code)).name) names.emplace_back(name);
}

}  // namespace

const std::vector<std::string>& statementNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    addNames(all, opcodeInfo);
    addNames(all, subCodeInfo);
    return all;
  }();
  return names;
}

const std::vector<std::string>& expressionNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    addNames(all, tokenInfo);
    addNames(all, functionInfo);
    return all;
  }();
  return names;
}

std::string closestName(std::string_view word, const std::vector<std::string>& candidates) {
  // One slip in a short word, two in a word of eight letters or more.
  int allowed = word.size() >= 8 ? 4 : 2;
  std::string best;
  int bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    if (candidate == word) continue;
    int d = distance(word, candidate);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  std::string best = closestName(word, candidates);
  return best.empty() ? std::string() : "; did you mean " + best + "?";
}

}  // namespace carrier::tools
