#include "data/string_list.h"

#include <utility>

#include "data/collation.h"
#include "support/errors.h"

namespace carrier {
namespace {

[[noreturn]] void sortedListError() {
  raiseError(ErrorText::SortedListOperation);
}

[[noreturn]] void duplicateError() {
  raiseError(ErrorText::DuplicateString);
}

}  // namespace

int StringList::compare(const std::string& a, const std::string& b) const {
  return collation_->compare(a, b);
}

void StringList::setSorted(bool value) {
  if (value == sorted_) return;
  if (value) sort();
  sorted_ = value;
}

const std::string& StringList::get(int32_t index) const {
  if (index < 0 || index >= count()) errors::listIndex(index);
  return items_[static_cast<size_t>(index)];
}

void StringList::put(int32_t index, const std::string& text) {
  if (sorted_) sortedListError();
  if (index < 0 || index >= count()) errors::listIndex(index);
  items_[static_cast<size_t>(index)] = text;
}

bool StringList::find(const std::string& text, int32_t& index) const {
  bool found = false;
  int32_t low = 0;
  int32_t high = count() - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    int order = compare(items_[static_cast<size_t>(middle)], text);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (order == 0) {
        found = true;
        // Unless duplicates are accepted, the first equal item is the one.
        if (duplicates_ != kAccept) low = middle;
      }
    }
  }
  index = low;
  return found;
}

int32_t StringList::add(const std::string& text) {
  int32_t index = count();
  if (sorted_ && find(text, index)) {
    if (duplicates_ == kIgnore) return index;
    if (duplicates_ == kError) duplicateError();
  }
  items_.insert(items_.begin() + index, text);
  return index;
}

void StringList::insert(int32_t index, const std::string& text) {
  if (sorted_) sortedListError();
  if (index < 0 || index > count()) errors::listIndex(index);
  items_.insert(items_.begin() + index, text);
}

void StringList::remove(int32_t index) {
  if (index < 0 || index >= count()) errors::listIndex(index);
  items_.erase(items_.begin() + index);
}

void StringList::exchange(int32_t first, int32_t second) {
  if (first < 0 || first >= count()) errors::listIndex(first);
  if (second < 0 || second >= count()) errors::listIndex(second);
  std::swap(items_[static_cast<size_t>(first)], items_[static_cast<size_t>(second)]);
}

void StringList::sort() {
  if (sorted_ || count() < 2) return;
  quickSort(0, count() - 1);
}

// The platform list's quicksort (middle pivot, the pivot followed through
// the exchanges), so that items the comparison calls equal end up in the
// same order. The ranges left to sort are kept on a stack of their own
// instead of the native one; they are disjoint, so the order in which they
// are sorted does not change the result.
void StringList::quickSort(int32_t low, int32_t high) {
  std::vector<std::pair<int32_t, int32_t>> ranges{{low, high}};
  while (!ranges.empty()) {
    auto [left, right] = ranges.back();
    ranges.pop_back();
    int32_t i;
    do {
      i = left;
      int32_t j = right;
      int32_t pivot = left + (right - left) / 2;
      do {
        while (i < right && compare(items_[i], items_[pivot]) < 0) ++i;
        while (j > left && compare(items_[j], items_[pivot]) > 0) --j;
        if (i <= j) {
          std::swap(items_[i], items_[j]);
          if (pivot == i)
            pivot = j;
          else if (pivot == j)
            pivot = i;
          ++i;
          --j;
        }
      } while (i <= j);
      if (left < j) ranges.emplace_back(left, j);
      left = i;
    } while (i < right);
  }
}

int32_t StringList::indexOf(const std::string& text) const {
  if (sorted_) {
    int32_t index = 0;
    return find(text, index) ? index : -1;
  }
  for (int32_t k = 0; k < count(); ++k)
    if (compare(items_[static_cast<size_t>(k)], text) == 0) return k;
  return -1;
}

void StringList::addStrings(const StringList& source) {
  // The count is taken once: a list added to itself doubles.
  int32_t n = source.count();
  for (int32_t k = 0; k < n; ++k) {
    std::string item = source.get(k);
    add(item);
  }
}

std::string StringList::text() const {
  size_t length = 0;
  for (const std::string& item : items_) length += item.size() + 2;
  std::string result;
  result.reserve(length);
  for (const std::string& item : items_) {
    result += item;
    result += "\r\n";
  }
  return result;
}

void StringList::setText(const std::string& text) {
  clear();
  size_t at = 0;
  size_t end = text.find('\0');
  if (end == std::string::npos) end = text.size();
  while (at < end) {
    size_t start = at;
    while (at < end && text[at] != '\n' && text[at] != '\r') ++at;
    add(text.substr(start, at - start));
    if (at < end && text[at] == '\r') ++at;
    if (at < end && text[at] == '\n') ++at;
  }
}

}  // namespace carrier
