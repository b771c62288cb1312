// An ordered list of texts with the platform string list's rules: an
// optional sorted mode with its Duplicates setting, case-insensitive search
// and sorting in the user's locale, and the list's error texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carrier {

class TextCollation;

class StringList {
 public:
  // Duplicates settings; any other value is stored as it is.
  static constexpr uint8_t kIgnore = 0;
  static constexpr uint8_t kAccept = 1;
  static constexpr uint8_t kError = 2;

  explicit StringList(const TextCollation& collation) : collation_(&collation) {}

  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  bool sorted() const { return sorted_; }
  uint8_t duplicates() const { return duplicates_; }
  void setDuplicates(uint8_t value) { duplicates_ = value; }
  // Switching sorting on sorts the list at once.
  void setSorted(bool value);

  // The item at index; outside the list "List index out of bounds (%d)".
  const std::string& get(int32_t index) const;
  // Replaces an item; refused on a sorted list.
  void put(int32_t index, const std::string& text);
  // Appends (unsorted) or inserts in order (sorted, by the Duplicates
  // setting: ignore keeps the list, error raises "String list does not
  // allow duplicates"). Returns the item's index.
  int32_t add(const std::string& text);
  // Inserts before index (count appends); refused on a sorted list.
  void insert(int32_t index, const std::string& text);
  void remove(int32_t index);
  void exchange(int32_t first, int32_t second);
  void clear() { items_.clear(); }
  // Sorts an unsorted list (a sorted one is in order already).
  void sort();
  // The first item equal to text, case ignored, or -1.
  int32_t indexOf(const std::string& text) const;
  // Appends every item of another list (or of this one, as many as it held
  // at the start).
  void addStrings(const StringList& source);

  // Every item followed by CR LF.
  std::string text() const;
  // Replaces the items by the lines of a text: a line ends at CR, LF or
  // CR LF, and a zero byte ends the text.
  void setText(const std::string& text);

  const std::vector<std::string>& items() const { return items_; }

 private:
  int compare(const std::string& a, const std::string& b) const;
  // Binary search of a sorted list: true when found; index is where the
  // text is or belongs.
  bool find(const std::string& text, int32_t& index) const;
  void quickSort(int32_t low, int32_t high);

  const TextCollation* collation_;
  std::vector<std::string> items_;
  bool sorted_ = false;
  uint8_t duplicates_ = kIgnore;
};

}  // namespace carrier
