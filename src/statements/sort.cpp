#include "statements/sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/numeric.h"
#include "core/work_budget.h"
#include "expr/evaluator.h"
#include "expr/variables.h"

namespace carrier {
namespace {

// A range still to be sorted: the store positions of its first and last
// elements, and the partition rounds it may still take before the rest is
// finished by a plain sort (kUnlimited: never).
struct Range {
  int64_t first;
  int64_t last;
  int32_t roundsLeft;
};
constexpr int32_t kUnlimited = -1;

// One partition round over [lo, hi] in steps of `step`, with the element at
// lo as the pivot; returns the pivot's final position. Elements that belong
// left of the pivot (ascending: less, descending: greater) end up before it,
// all others (equal ones too) after it. Only positions inside [lo, hi] are
// touched.
//
// NOTE: the scans keep one hole (first at lo, then at i or j) and fill it
// from the other end, so every element read after a move is one that has
// just been written; the element stores may therefore move values out of a
// position instead of copying them.
template <class Store>
int64_t partition(Store& store, int64_t lo, int64_t hi, int64_t step) {
  typename Store::Value pivot = store.take(lo);
  int64_t i = lo;
  int64_t j = hi;
  for (;;) {
    // From the right: the first element above i that belongs left.
    for (;;) {
      if (j <= i) {
        store.put(i, std::move(pivot));
        return i;
      }
      if (store.belongsLeft(j, pivot)) break;
      j -= step;
    }
    store.copy(i, j);
    i += step;
    // From the left: up to the first element that does not belong left.
    while (i < j && store.belongsLeft(i, pivot)) i += step;
    if (i >= j) {
      store.put(j, std::move(pivot));
      return j;
    }
    store.copy(j, i);
  }
}

// Sorts [first, last] by repeated partition rounds without native
// recursion. The smaller part of each round is sorted first and the larger
// one waits on a heap stack, so the stack holds at most log2(n) ranges;
// the parts are disjoint, so their order does not change the result. With
// `literalOrder` the left part always goes first (needed when entries share
// records, where the order of the writes can be seen).
//
// A range that is still unsorted after `rounds` partition rounds (an
// ordered or nearly constant range makes every round peel off one element)
// is finished by a plain sort when the store says that any correct sort
// gives it the same bytes; otherwise the rounds go on. Rounds that are
// known to move nothing (a NaN pivot, or a pivot equal to one that just
// found nothing left of it) are skipped, so constant ranges and ranges of
// NaNs take one pass whatever the element type.
template <class Store>
void sortRange(Store& store, int64_t first, int64_t last, int64_t step, bool literalOrder,
               int32_t rounds) {
  std::vector<Range> pending;
  Range range{first, last, rounds};
  // After a round that found nothing left of its pivot, no element of the
  // rest of the range belongs left of that pivot: the floor.
  typename Store::Value floor{};
  bool floorKnown = false;
  for (;;) {
    while (range.first < range.last) {
      // A round whose pivot is known to find nothing left of it only
      // writes the pivot back where it was: skip it.
      if (store.findsNothingLeftOf(range.first, floorKnown ? &floor : nullptr)) {
        range.first += step;
        continue;
      }
      if (range.roundsLeft == 0) {
        if ((range.last - range.first) % step == 0 &&
            store.plainSortIsExact(range.first, range.last, step)) {
          store.plainSort(range.first, range.last, step);
          break;
        }
        range.roundsLeft = kUnlimited;
      }
      if (range.roundsLeft > 0) --range.roundsLeft;
      int64_t pivot = partition(store, range.first, range.last, step);
      if (pivot == range.first) {
        // Nothing belonged left of the pivot; the left part is empty.
        floor = store.valueAt(pivot);
        floorKnown = true;
        range.first = pivot + step;
        continue;
      }
      floorKnown = false;
      Range left{range.first, pivot - step, range.roundsLeft};
      Range right{pivot + step, range.last, range.roundsLeft};
      bool leftFirst = literalOrder || left.last - left.first <= right.last - right.first;
      Range& later = leftFirst ? right : left;
      if (later.first < later.last) pending.push_back(later);
      range = leftFirst ? left : right;
    }
    if (pending.empty()) return;
    range = pending.back();
    pending.pop_back();
    floorKnown = false;
  }
}

// The rounds after which a range of n elements is taken as degenerate:
// random data needs about 3 log2(n) on its longest path.
int32_t roundLimit(int64_t count) {
  return 4 * static_cast<int32_t>(std::bit_width(static_cast<uint64_t>(count))) + 8;
}

template <typename T, bool Descending>
bool belongsLeftOf(T value, T pivot) {
  return Descending ? pivot < value : value < pivot;
}

// A numeric element stream: elements of type T at byte positions, read and
// written unaligned (a range may start at any byte).
template <typename T, bool Descending>
struct NumericStore {
  using Value = T;
  uint8_t* bytes;

  T load(int64_t at) const {
    T value;
    std::memcpy(&value, bytes + at, sizeof(T));
    return value;
  }
  void store(int64_t at, T value) { std::memcpy(bytes + at, &value, sizeof(T)); }

  T take(int64_t at) const { return load(at); }
  T valueAt(int64_t at) const { return load(at); }
  void put(int64_t at, T value) { store(at, value); }
  void copy(int64_t to, int64_t from) { store(to, load(from)); }
  bool belongsLeft(int64_t at, T pivot) const {
    return belongsLeftOf<T, Descending>(load(at), pivot);
  }
  // Nothing is less or greater than a NaN; a pivot equal to the floor
  // splits the rest of the range exactly as the floor did.
  bool findsNothingLeftOf(int64_t at, const T* floor) const {
    T value = load(at);
    if constexpr (std::is_floating_point_v<T>)
      if (std::isnan(value)) return true;
    return floor != nullptr && value == *floor;
  }

  // Integers equal only when their bytes are; floating-point values also
  // compare equal as 0 and -0, and a NaN is neither less nor greater than
  // anything, so there the result depends on the partition scheme.
  bool plainSortIsExact(int64_t first, int64_t last, int64_t step) const {
    if constexpr (std::is_floating_point_v<T>) {
      bool positiveZero = false;
      bool negativeZero = false;
      for (int64_t at = first; at <= last; at += step) {
        T value = load(at);
        if (std::isnan(value)) return false;
        if (value == 0) (std::signbit(value) ? negativeZero : positiveZero) = true;
      }
      return !(positiveZero && negativeZero);
    } else {
      (void)first, (void)last, (void)step;
      return true;
    }
  }
  void plainSort(int64_t first, int64_t last, int64_t step) {
    std::vector<T> values;
    values.reserve(static_cast<size_t>((last - first) / step + 1));
    for (int64_t at = first; at <= last; at += step) values.push_back(load(at));
    std::sort(values.begin(), values.end(),
              [](T a, T b) { return belongsLeftOf<T, Descending>(a, b); });
    int64_t at = first;
    for (T value : values) {
      store(at, value);
      at += step;
    }
  }
};

// The string element list: entries compared byte by byte as unsigned
// values, a proper prefix first. Entries own their texts, so they move.
template <bool Descending>
struct StringStore {
  using Value = std::string;
  std::vector<std::string>& list;

  std::string take(int64_t at) { return std::move(list[at]); }
  std::string valueAt(int64_t at) const { return list[at]; }
  void put(int64_t at, std::string&& value) { list[at] = std::move(value); }
  void copy(int64_t to, int64_t from) { list[to] = std::move(list[from]); }
  bool belongsLeft(int64_t at, const std::string& pivot) const {
    return belongsLeftOf<const std::string&, Descending>(list[at], pivot);
  }
  bool findsNothingLeftOf(int64_t at, const std::string* floor) const {
    return floor != nullptr && list[at] == *floor;
  }
  bool plainSortIsExact(int64_t, int64_t, int64_t) const { return true; }
  void plainSort(int64_t first, int64_t last, int64_t) {
    std::sort(list.begin() + first, list.begin() + last + 1,
              [](const std::string& a, const std::string& b) {
                return belongsLeftOf<const std::string&, Descending>(a, b);
              });
  }
};

// The fixed-length string element list: only the texts move, each record
// keeps its recorded length. Entries may share a record (re-dimensioned
// arrays), so texts are copied, never moved out of a record.
template <bool Descending>
struct FixStringStore {
  using Value = std::string;
  SharedList<TFixString>& list;
  bool sharedRecords;  // some record appears at two positions of the range

  std::string& text(int64_t at) { return list.at(at)->text; }

  std::string take(int64_t at) { return text(at); }
  std::string valueAt(int64_t at) { return text(at); }
  void put(int64_t at, std::string&& value) { text(at) = std::move(value); }
  void copy(int64_t to, int64_t from) {
    if (list.at(to) != list.at(from)) text(to) = text(from);
  }
  bool belongsLeft(int64_t at, const std::string& pivot) {
    return belongsLeftOf<const std::string&, Descending>(text(at), pivot);
  }
  bool findsNothingLeftOf(int64_t at, const std::string* floor) {
    return floor != nullptr && text(at) == *floor;
  }
  bool plainSortIsExact(int64_t, int64_t, int64_t) const { return !sharedRecords; }
  void plainSort(int64_t first, int64_t last, int64_t) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(last - first + 1));
    for (int64_t at = first; at <= last; ++at) texts.push_back(std::move(text(at)));
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
      return belongsLeftOf<const std::string&, Descending>(a, b);
    });
    for (int64_t at = first; at <= last; ++at) text(at) = std::move(texts[at - first]);
  }
};

bool hasSharedRecords(const SharedList<TFixString>& list, int64_t first, int64_t last) {
  std::vector<const TFixString*> records;
  records.reserve(static_cast<size_t>(last - first + 1));
  for (int64_t at = first; at <= last; ++at) records.push_back(list.at(at));
  std::sort(records.begin(), records.end());
  return std::adjacent_find(records.begin(), records.end()) != records.end();
}

template <typename T>
void sortNumeric(ByteStream& stream, int64_t first, int64_t last, bool descending) {
  constexpr int64_t step = sizeof(T);
  // Keep each end on its own grid of element positions, inside the stream.
  if (first < 0) first += (-first + step - 1) / step * step;
  int64_t lastWhole = stream.size() - step;
  if (last > lastWhole) last -= (last - lastWhole + step - 1) / step * step;
  if (first >= last) return;
  int32_t rounds = roundLimit((last - first) / step + 1);
  if (descending) {
    NumericStore<T, true> store{stream.data()};
    sortRange(store, first, last, step, false, rounds);
  } else {
    NumericStore<T, false> store{stream.data()};
    sortRange(store, first, last, step, false, rounds);
  }
}

void sortStrings(std::vector<std::string>& list, int64_t first, int64_t last, bool descending) {
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, static_cast<int64_t>(list.size()) - 1);
  if (first >= last) return;
  int32_t rounds = roundLimit(last - first + 1);
  if (descending) {
    StringStore<true> store{list};
    sortRange(store, first, last, 1, false, rounds);
  } else {
    StringStore<false> store{list};
    sortRange(store, first, last, 1, false, rounds);
  }
}

void sortFixStrings(SharedList<TFixString>& list, int64_t first, int64_t last, bool descending) {
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, list.size() - 1);
  if (first >= last) return;
  bool shared = hasSharedRecords(list, first, last);
  int32_t rounds = shared ? kUnlimited : roundLimit(last - first + 1);
  if (descending) {
    FixStringStore<true> store{list, shared};
    sortRange(store, first, last, 1, shared, rounds);
  } else {
    FixStringStore<false> store{list, shared};
    sortRange(store, first, last, 1, shared, rounds);
  }
}

// One element reference: its ValueType and store position. A ValueType
// without an element store gives no position, but its subscript list is
// still read (a count of 0 reads one subscript).
struct Reference {
  uint8_t type;
  std::optional<int32_t> position;
};

Reference readReference(Runtime& rt) {
  CodeStream& code = rt.code;
  uint8_t type = code.readByte();
  int32_t array = code.readShort();
  if (type <= TypeFixString) return {type, ElementPositionByType(rt, type, array, 0)};
  for (int count = std::max<int>(code.readByte(), 1); count > 0; --count) evaluateScratch(rt);
  return {type, std::nullopt};
}

}  // namespace

void sortElements(Stores& stores, uint8_t type, int64_t first, int64_t last, bool descending) {
  if (first >= last) return;
  ElementStores& elements = stores.elements;
  switch (type) {
    case TypeString: sortStrings(elements.strings, first, last, descending); break;
    case TypeByte: sortNumeric<uint8_t>(elements.numeric[type], first, last, descending); break;
    case TypeShort: sortNumeric<int16_t>(elements.numeric[type], first, last, descending); break;
    // dword elements read back signed, so they compare like long ones
    case TypeLong:
    case TypeDword: sortNumeric<int32_t>(elements.numeric[type], first, last, descending); break;
    case TypeWord: sortNumeric<uint16_t>(elements.numeric[type], first, last, descending); break;
    case TypeSingle: sortNumeric<float>(elements.numeric[type], first, last, descending); break;
    case TypeDouble: sortNumeric<double>(elements.numeric[type], first, last, descending); break;
    case TypeFixString: sortFixStrings(elements.fixStrings, first, last, descending); break;
    default: break;
  }
}

void execSortArray(Runtime& rt) {
  Reference first = readReference(rt);
  Reference last = readReference(rt);
  evaluateScratch(rt);
  bool descending = static_cast<uint8_t>(truncToInt(rt.scratch.number)) != 0;
  // The second reference picks the store; a first reference without a
  // position leaves the range without a start, so nothing is sorted.
  if (!first.position || !last.position) return;
  sortElements(rt.stores, last.type, *first.position, *last.position, descending);
  // Charged to the work budget as n log n element moves, n the part of the
  // range inside the store.
  const ElementStores& elements = rt.stores.elements;
  int64_t stored = last.type == TypeString      ? static_cast<int64_t>(elements.strings.size())
                   : last.type == TypeFixString ? elements.fixStrings.size()
                   : isNumericType(last.type)
                       ? elements.numeric[last.type].size() / kValueSize[last.type]
                       : 0;
  int64_t count = std::min<int64_t>(*last.position, stored) - std::max<int64_t>(*first.position, 0);
  if (count > 0)
    chargeWork(rt, count * static_cast<int64_t>(std::bit_width(static_cast<uint64_t>(count))) * 8);
}

}  // namespace carrier
