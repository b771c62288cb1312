// String-list members, run as programs: adding, inserting, deleting and
// exchanging, sorting with the Duplicates setting, searching, splitting and
// joining, the text forms, loading and saving files and streams, and the
// list's errors.
#include <gtest/gtest.h>

#include "data/collation.h"
#include "data/string_list.h"
#include "data/string_list_members.h"
#include "objects_support.h"

namespace carrier::test {
namespace {

using namespace obj;

// Builds the expression that reads member `code` of the string list numbered `index`. The tests
// pass the result to show or showQuoted, so a member's value is checked through the program's
// printed output.
Code sl(uint8_t code, std::initializer_list<Code> expressions = {}, uint16_t index = 0) {
  return member(KindStringList, index, code, expressions);
}
// Statement counterpart of sl: the same member code and operands, but run as a statement. For a
// setting such as member 2 the operand is the new value, and for a function such as member 17 the
// result is dropped.
Code slSet(uint8_t code, std::initializer_list<Code> expressions = {}, uint16_t index = 0) {
  return setMemberE(KindStringList, index, code, expressions);
}
Code add(std::initializer_list<Code> items, uint16_t index = 0) {
  return setMember(KindStringList, index, 4, argumentList(items));
}
// Encodes the argument list by hand, so that its length can come from a table of cases at run
// time. A leading 0 says that an item follows, a 0 after an item says that another follows, and 11
// ends the list. So a, b becomes 0, a, 0, b, 11, and an empty vector becomes a lone 11, which adds
// nothing.
Code add(const std::vector<std::string>& items, uint16_t index = 0) {
  Code code = setMember(KindStringList, index, 4, Code().byte(items.empty() ? 11 : 0));
  for (size_t k = 0; k < items.size(); ++k)
    code.expr(text(items[k])).byte(k + 1 == items.size() ? 11 : 0);
  return code;
}
// The list's items joined by "|" as they are held.
Code withList(const Code& statements) {
  // The declaration must come before the statements, since they address the list by number. Most
  // programs here use list 0 alone; AddStringsFromAnotherList fills list 1 as well.
  return Code().append(declareObject(KindStringList, 1)).append(statements);
}
// Reads the list straight from the runtime after the program has ended, so it also works when the
// program stopped on an error. The brackets keep an empty item, "[]", apart from an empty list,
// "".
std::string items(Runtime& rt, int index = 0) {
  std::string joined;
  for (const std::string& item : stringList(rt, index).items()) joined += "[" + item + "]";
  return joined;
}

// Both item reads tell rounding to even from other rules. 0.5 goes to item 0, b, where rounding up
// would reach a; 1.5 goes to item 2, b, where truncating would give a. The empty vector in between
// must leave the count at 3.
TEST(StringLists, AddCountItemsAndText) {
  Program run(withList(Code()
                           .append(showQuoted(sl(11)))
                           .append(add({text("b"), text("a"), text("b")}))
                           .append(add(std::vector<std::string>{}))
                           .append(show(sl(1)))
                           .append(show(sl(10, {number(0.5)})))  // rounded, halves to even
                           .append(show(sl(10, {number(1.5)})))
                           .append(showQuoted(sl(11)))));
  EXPECT_EQ(run.out(), "[]\r\n3\r\nb\r\nb\r\n[b\r\na\r\nb\r\n]\r\n") << run.err();
  // The text form ends the last item with a line break too, so even a single item is followed by
  // one, while the empty list above gives an empty text.
  Program one(withList(Code().append(add({text("a")})).append(showQuoted(sl(11)))));
  EXPECT_EQ(one.out(), "[a\r\n]\r\n");
}

// In the unsorted list the first equal item wins, so APPLE gives 0 although item 1 matches too,
// and a missing text gives -1. After sorting, the middle of items 0 to 2 is item 1, which already
// equals aPPle, hence the 1.
TEST(StringLists, IndexOfIgnoresCase) {
  Program run(withList(Code()
                           .append(add({text("Apple"), text("apple"), text("pear")}))
                           .append(show(sl(7, {text("APPLE")})))
                           .append(show(sl(7, {text("PEAR")})))
                           .append(show(sl(7, {text("plum")})))
                           .append(slSet(2, {number(1)}))
                           .append(show(sl(7, {text("aPPle")})))
                           .append(show(sl(7, {text("kiwi")})))));
  // Sorted, the list is apple, Apple, pear and the binary search stops at the
  // first equal item it meets.
  EXPECT_EQ(run.out(), "0\r\n2\r\n-1\r\n1\r\n-1\r\n") << run.err();
}

// The indices refer to the list as it was before the statement, so each one is lowered by its
// place in the argument list. For {1, 3} item 1 (b) goes first, then 3 - 1 = 2, which is now d,
// leaving a, c, e. For {5, 1} the 5 hits nothing, yet 1 is still lowered to 0 and a is removed.
TEST(StringLists, DeleteShiftsTheListedIndicesAndSkipsFailures) {
  struct Case {
    std::vector<std::string> list;
    std::vector<double> indices;
    const char* left;
  } cases[] = {
      {{"a", "b", "c", "d", "e"}, {1, 3}, "[a][c][e]"},
      {{"a", "b", "c"}, {5, 1}, "[b][c]"},  // the failing first deletion still counts
      {{"a", "b", "c"}, {0, 1, 2}, ""},
      {{"a", "b", "c"}, {-1, 1.9}, "[b][c]"},  // truncated: 1.9 - 1 is item 0
      {{"a"}, {}, "[a]"},
  };
  for (const Case& c : cases) {
    // The same 0 and 11 separators as in the vector form of add, here around numbers; without
    // indices the single 11 makes a deletion that removes nothing.
    Code list = setMember(KindStringList, 0, 5, Code().byte(c.indices.empty() ? 11 : 0));
    for (size_t k = 0; k < c.indices.size(); ++k)
      list.expr(number(c.indices[k])).byte(k + 1 == c.indices.size() ? 11 : 0);
    // Printing "after" shows that an index outside the list neither raises an error nor ends the
    // program.
    Program run(withList(Code().append(add(c.list)).append(list).append(show(text("after")))));
    EXPECT_EQ(run.out(), "after\r\n") << run.err();
    EXPECT_EQ(items(run.rt), c.left);
  }
}

TEST(StringLists, InsertExchangeSetItemClearAndTheirErrors) {
  Program run(withList(
      Code()
          .append(add({text("a"), text("b")}))
          .append(setMember(KindStringList, 0, 8,
                            Code().byte(0).expr(number(1)).byte(0).expr(text("x")).byte(0)))
          .append(setMember(KindStringList, 0, 8,
                            Code().byte(0).expr(number(3)).byte(0).expr(text("end")).byte(0)))
          .append(setMember(KindStringList, 0, 6,
                            Code().byte(0).expr(number(0)).byte(0).expr(number(3)).byte(0)))
          .append(slSet(10, {number(1.9), text("y")}))));
  EXPECT_EQ(run.err(), "") << run.err();
  EXPECT_EQ(items(run.rt), "[end][y][b][a]");
  // All cases run on the list a, b. Reading, setting and exchanging accept the indices 0 and 1,
  // while inserting also accepts 2, the count, so 3 is the first insert position refused. The
  // message names the offending index.
  struct Case {
    Code statement;
    const char* error;
  } cases[] = {
      {show(sl(10, {number(2)})), "Exception EStringListError: List index out of bounds (2)\n"},
      {show(sl(10, {number(-1)})), "Exception EStringListError: List index out of bounds (-1)\n"},
      {slSet(10, {number(5), text("z")}),
       "Exception EStringListError: List index out of bounds (5)\n"},
      {setMember(KindStringList, 0, 8,
                 Code().byte(0).expr(number(3)).byte(0).expr(text("x")).byte(0)),
       "Exception EStringListError: List index out of bounds (3)\n"},
      {setMember(KindStringList, 0, 6,
                 Code().byte(0).expr(number(0)).byte(0).expr(number(2)).byte(0)),
       "Exception EStringListError: List index out of bounds (2)\n"},
  };
  // Each statement gets a program and a list of its own, so an error in one case cannot change
  // what the next one sees.
  for (Case& c : cases) {
    Program failing(withList(Code().append(add({text("a"), text("b")})).append(c.statement)));
    EXPECT_EQ(failing.err(), c.error);
  }
  // The list is empty and position 0 is in range, so it is the sorted setting alone that refuses
  // the insert.
  Program sortedInsert(withList(
      Code()
          .append(slSet(2, {number(1)}))
          .append(setMember(KindStringList, 0, 8,
                            Code().byte(0).expr(number(0)).byte(0).expr(text("x")).byte(0)))));
  EXPECT_EQ(sortedInsert.err(),
            "Exception EStringListError: Operation not allowed on sorted string list\n");
  // Replacing the only item could not break the order, yet it is refused: the rule depends on the
  // setting and not on the value.
  Program sortedPut(withList(Code()
                                 .append(add({text("a")}))
                                 .append(slSet(2, {number(1)}))
                                 .append(slSet(10, {number(0), text("b")}))));
  EXPECT_EQ(sortedPut.err(),
            "Exception EStringListError: Operation not allowed on sorted string list\n");
  Program cleared(withList(Code()
                               .append(add({text("a")}))
                               .append(setMember(KindStringList, 0, 3, Code().byte(0)))
                               .append(show(sl(1)))));
  EXPECT_EQ(cleared.out(), "0\r\n");
}

TEST(StringLists, SortingAndSortedInsertion) {
  // Set sorted sorts at once; adding keeps the order; the read-back is 1.
  Program run(withList(Code()
                           .append(add({text("pear"), text("Apple"), text("fig")}))
                           .append(show(sl(2)))
                           .append(slSet(2, {number(256 + 1)}))
                           .append(show(sl(2)))
                           .append(add({text("banana"), text("APPLE")}))
                           .append(slSet(2, {number(256)}))  // low 8 bits 0: off again
                           .append(show(sl(2)))));
  EXPECT_EQ(run.out(), "0\r\n1\r\n0\r\n") << run.err();
  // The last statement switches sorting off but does not bring the old order back: the items stay
  // where the sorted insertion put them.
  EXPECT_EQ(items(run.rt), "[Apple][banana][fig][pear]");  // APPLE ignored as a duplicate
  // Sorting an unsorted list by member: items the comparison calls equal
  // move as the platform's quicksort moves them.
  Program sorted(withList(Code()
                              .append(add({text("A"), text("a"), text("B"), text("b")}))
                              .append(setMember(KindStringList, 0, 9, Code().byte(0)))));
  // Each equal pair comes out swapped. A stable sort would give [A][a][B][b], so replacing the
  // sort by one would change what programs print.
  EXPECT_EQ(items(sorted.rt), "[a][A][b][B]");
  Program reversed(withList(Code()
                                .append(add({text("b"), text("B"), text("a"), text("A")}))
                                .append(setMember(KindStringList, 0, 9, Code().byte(0)))));
  // For this input a stable sort gives the same result, so it is the case before that fixes how
  // equal items move.
  EXPECT_EQ(items(reversed.rt), "[a][A][b][B]");
}

// Setting 0 drops an equal item, 1 keeps it and 2 raises an error. The setting counts only while
// the list is sorted, so the helper program sets it, then turns sorting on, and adds the items
// last, with B meeting the b already held.
TEST(StringLists, DuplicatesSettings) {
  auto program = [](double duplicates) {
    return withList(Code()
                        .append(slSet(0, {number(duplicates)}))
                        .append(slSet(2, {number(1)}))
                        .append(add({text("b"), text("a"), text("B")}))
                        .append(show(sl(0))));
  };
  Program ignore(program(0));
  EXPECT_EQ(items(ignore.rt), "[a][b]");
  Program accept(program(1));
  EXPECT_EQ(items(accept.rt), "[a][B][b]");  // after the equal item the search found
  Program error(program(2));
  EXPECT_EQ(error.err(), "Exception EStringListError: String list does not allow duplicates\n");
  // The error stops the statement at its third item. The two items added before it stay in the
  // list.
  EXPECT_EQ(items(error.rt), "[a][b]");
  // Stored without validation: the low 8 bits of the truncated value.
  Program odd(program(257.9));
  // 257.9 truncates to 257, which is 256 + 1, so its low 8 bits are 1 and the list accepts
  // duplicates; the read-back shows the stored 1.
  EXPECT_EQ(odd.out(), "1\r\n");
  Program other(program(7));
  EXPECT_EQ(other.out(), "7\r\n");
  EXPECT_EQ(items(other.rt),
            "[a][B][b]");  // neither ignored nor refused: inserted before its equal
  // Unsorted lists take duplicates whatever the setting.
  Program unsorted(
      withList(Code().append(slSet(0, {number(2)})).append(add({text("a"), text("A")}))));
  EXPECT_EQ(items(unsorted.rt), "[a][A]");
}

// The result counts the pieces added and not the list's items: "a,b,,c" gives 4 while the list
// then holds five. An empty piece at the start or in the middle is kept, but one after a final
// separator is dropped, so "a,b," gives 2. An empty separator or an empty text adds nothing and
// gives 0.
TEST(StringLists, SplitAppendsThePieces) {
  struct Case {
    const char* text;
    const char* separator;
    const char* count;
    const char* items;
  } cases[] = {
      {"a,b,,c", ",", "4", "[old][a][b][][c]"},
      {"a,b,", ",", "2", "[old][a][b]"},
      {",a", ",", "2", "[old][][a]"},
      {"abc", "", "0", "[old]"},
      {"", ",", "0", "[old]"},
      {"one--two--", "--", "2", "[old][one][two]"},
      {"plain", ";", "1", "[old][plain]"},
  };
  for (const Case& c : cases) {
    Program run(withList(
        Code().append(add({text("old")})).append(show(sl(17, {text(c.text), text(c.separator)})))));
    EXPECT_EQ(run.out(), std::string(c.count) + "\r\n") << c.text;
    EXPECT_EQ(items(run.rt), c.items) << c.text;
  }
  // Used as a statement, the split still appends its pieces, and only the returned count is lost.
  Program statement(
      withList(Code().append(slSet(17, {text("x y"), text(" ")})).append(show(sl(1)))));
  EXPECT_EQ(statement.out(), "2\r\n") << statement.err();
}

// Both ends are inclusive and truncated, so 1.9 to 2.9 joins items 1 and 2. An end past the list
// is cut to its last item, as 99 is here. When the first index lies beyond the last, the item at
// the last one is returned: 2 to 1 gives y.
TEST(StringLists, JoinTakesARangeOfItems) {
  auto join = [](double first, double last, const char* separator) {
    return withList(
        Code()
            .append(add({text("x"), text("y"), text("z")}))
            .append(showQuoted(sl(18, {number(first), number(last), text(separator)}))));
  };
  struct Case {
    double first;
    double last;
    const char* separator;
    const char* result;
  } cases[] = {
      {1, 99, ", ", "[y, z]"}, {0, 2, "", "[xyz]"},
      {2, 1, "-", "[y]"},      {1.9, 2.9, "+", "[y+z]"},  // truncated
      {0, 0, "-", "[x]"},
  };
  for (const Case& c : cases) {
    Program run(join(c.first, c.last, c.separator));
    EXPECT_EQ(run.out(), std::string(c.result) + "\r\n") << c.first << " " << c.last << run.err();
  }
  Program negative(join(-1, 1, ","));
  EXPECT_EQ(negative.err(), "Exception EStringListError: List index out of bounds (-1)\n");
  // The error names -1, the last index of an empty list, and neither of the requested 0 and 5.
  Program empty(withList(show(sl(18, {number(0), number(5), text(",")}))));
  EXPECT_EQ(empty.err(), "Exception EStringListError: List index out of bounds (-1)\n");
  // The statement form evaluates its three operands and does nothing else.
  Program statement(withList(Code()
                                 .append(slSet(18, {number(0), number(5), text(",")}))
                                 .append(slSet(7, {text("x")}))
                                 .append(show(text("ok")))));
  EXPECT_EQ(statement.out(), "ok\r\n") << statement.err();
}

// The new text replaces the items, so "old" is gone in each case. CR, LF and CR LF each end one
// line, which makes "\n\r" two empty lines but "\r\n" only one. A break at the end adds no further
// empty item, and an empty text gives no items at all.
TEST(StringLists, SetTextSplitsLines) {
  struct Case {
    std::string text;
    const char* items;
  } cases[] = {
      {"a\r\nb\rc\n", "[a][b][c]"},
      {"a\n\nb", "[a][][b]"},
      {"\r\n", "[]"},
      {"", ""},
      {std::string("a\nb\0c\nd", 7), "[a][b]"},  // a zero byte ends the text
      {"\n\r", "[][]"},
  };
  for (const Case& c : cases) {
    Program run(withList(Code().append(add({text("old")})).append(slSet(11, {text(c.text)}))));
    EXPECT_EQ(items(run.rt), c.items) << run.err();
  }
  // Lines of a sorted list go in in order.
  Program sorted(
      withList(Code().append(slSet(2, {number(1)})).append(slSet(11, {text("c\nA\nb\na")}))));
  // Each line passes through the sorted insertion, so the final a is dropped as equal to A under
  // the default Duplicates setting.
  EXPECT_EQ(items(sorted.rt), "[A][b][c]");
}

// List 1 copies from list 0 before list 0 is added to itself, so it receives only a and b. Adding
// a list to itself must stop after the items it held at the start, which gives a, b, a, b rather
// than an endless copy.
TEST(StringLists, AddStringsFromAnotherList) {
  Program run(
      withList(Code()
                   .append(add({text("a"), text("b")}))
                   .append(add({text("c")}, 1))
                   .append(setMember(KindStringList, 1, 16,
                                     Code().append(objectByIndex(KindStringList, 0)).byte(0)))
                   .append(setMember(KindStringList, 0, 16,
                                     Code().append(objectByIndex(KindStringList, 0)).byte(0)))
                   // Not a string list: ignored, operand read all the same.
                   .append(setMember(KindStringList, 0, 16,
                                     Code().append(objectByIndex(KindMemoryStream, 0)).byte(0)))
                   .append(show(text("after")))));
  EXPECT_EQ(run.out(), "after\r\n") << run.err();
  EXPECT_EQ(items(run.rt, 1), "[c][a][b]");
  EXPECT_EQ(items(run.rt, 0), "[a][b][a][b]");
  // By element of an array of lists.
  Program element(
      Code()
          .append(declareObjects(KindStringList, 0, {1}))
          .append(add({text("e")}, 52))
          .append(setMember(
              KindStringList, 51, 16,
              Code().byte(KindStringList).byte(29).word(0).append(subs({number(1)})).byte(0))));
  // The elements of the array can also be reached by plain list numbers: 51 is element 0 and 52 is
  // element 1. The e added to list 52 therefore has to arrive in list 51 when the operand names
  // the array with subscript 1.
  EXPECT_EQ(items(element.rt, 51), "[e]") << element.err();
}

class StringListFiles : public sys::TempDirTest {};

// Saving writes the same form as the text member, with a line break after each item, including the
// empty one and the last. Loading replaces the items and splits as setting the text does.
TEST_F(StringListFiles, SaveAndLoadFiles) {
  Program save(withList(
      Code()
          .append(add({text("one"), text(""), text("three")}))
          .append(setMember(KindStringList, 0, 14, Code().byte(0).expr(text("out.txt")).byte(0)))));
  EXPECT_EQ(save.err(), "");
  EXPECT_EQ(readFile("out.txt"), "one\r\n\r\nthree\r\n");
  // The explicit length of 9 keeps the zero byte and the w behind it in the file. Loading stops at
  // that byte, so z is the last item and w never appears.
  writeFile("in.txt", std::string("x\ry\r\n\nz\0w", 9));
  Program load(withList(
      Code()
          .append(add({text("old")}))
          .append(setMember(KindStringList, 0, 12, Code().byte(0).expr(text("in.txt")).byte(0)))));
  EXPECT_EQ(items(load.rt), "[x][y][][z]") << load.err();
  Program missing(
      withList(setMember(KindStringList, 0, 12, Code().byte(0).expr(text("none.txt")).byte(0))));
  EXPECT_EQ(missing.err(), "Exception EFOpenError: Cannot open file none.txt\n");
  // A file that cannot be created raises EFCreateError, while a failed load raises EFOpenError.
  // Both messages repeat the name as the program gave it.
  Program badSave(withList(
      setMember(KindStringList, 0, 14, Code().byte(0).expr(text("no/dir/out.txt")).byte(0))));
  EXPECT_EQ(badSave.err(), "Exception EFCreateError: Cannot create file no/dir/out.txt\n");
}

// Printing the first line moves the file stream past "skip", so the load sees only the two lines
// that remain.
TEST_F(StringListFiles, LoadFromStreamsFromTheirPosition) {
  writeFile("lines.txt", "skip\r\nfirst\r\nsecond");
  auto load = [](uint8_t code, uint8_t kind) {
    return setMember(KindStringList, 0, code, Code().append(objectByIndex(kind, 0)).byte(0));
  };
  Program file(
      withList(Code()
                   .append(setMemberE(KindFileStream, 0, 0, {text("lines.txt"), number(0)}))
                   .append(show(member(KindFileStream, 0, 10)))
                   .append(load(13, KindFileStream))
                   .append(show(member(KindFileStream, 0, 21)))));
  EXPECT_EQ(file.out(), "skip\r\n-1\r\n") << file.err();
  EXPECT_EQ(items(file.rt), "[first][second]");
  // The text a with its line break takes 3 bytes, so position 3 is the start of b and only b is
  // loaded.
  Program memory(Code()
                     .append(declareObject(KindStringList, 0))
                     .append(declareObject(KindMemoryStream, 0))
                     .append(setMemberE(KindMemoryStream, 0, 11, {text("a")}))
                     .append(setMemberE(KindMemoryStream, 0, 11, {text("b")}))
                     .append(setMemberE(KindMemoryStream, 0, 8, {number(3)}))
                     .append(load(15, KindMemoryStream)));
  EXPECT_EQ(items(memory.rt), "[b]") << memory.err();
  // A position at the end loads an empty text: the list is emptied. Another
  // kind loads nothing and keeps the list.
  Program atEnd(Code()
                    .append(declareObject(KindStringList, 0))
                    .append(declareObject(KindMemoryStream, 0))
                    .append(add({text("kept")}))
                    .append(load(15, KindStringList))
                    .append(show(sl(1)))
                    .append(load(15, KindMemoryStream))
                    .append(show(sl(1))));
  EXPECT_EQ(atEnd.out(), "1\r\n0\r\n") << atEnd.err();
}

TEST(TextCollation, FoldsCaseAndComparesEveryByte) {
  TextCollation collation;
  // Texts that differ only in case compare as equal, which is what makes the sorted list treat
  // APPLE as a duplicate of Apple.
  EXPECT_EQ(collation.compare("apple", "APPLE"), 0);
  // By byte value a (97) would follow B (66), so this line fails if the comparison does not fold
  // case.
  EXPECT_LT(collation.compare("a", "B"), 0);
  EXPECT_GT(collation.compare("b", "A"), 0);
  EXPECT_LT(collation.compare("ab", "abc"), 0);
  EXPECT_EQ(collation.compare("", ""), 0);
  // Parts after a zero byte count too.
  EXPECT_LT(collation.compare(std::string("a\0a", 3), std::string("a\0b", 3)), 0);
  EXPECT_LT(collation.compare("a", std::string("a\0", 2)), 0);
  EXPECT_EQ(collation.compare(std::string("x\0Y", 3), std::string("X\0y", 3)), 0);
  // Bytes that are no UTF-8 text are still ordered.
  EXPECT_NE(collation.compare("\xE9", "\xEA"), 0);
  EXPECT_EQ(collation.compare("\xE9", "\xE9"), 0);
}

}  // namespace
}  // namespace carrier::test
