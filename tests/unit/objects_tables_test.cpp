// Object tables: declarations, the ArrayReserve, arrays of objects and
// their element addressing, re-dimensioning, member dispatch and the
// member statements, object parameters, and out-of-range indices.
#include <gtest/gtest.h>

#include "data/stream_members.h"
#include "data/string_list_members.h"
#include "objects/members.h"
#include "objects/object_instance.h"
#include "objects/object_tables.h"
#include "objects/socket_record.h"
#include "objects/win32_records.h"
#include "objects_support.h"

namespace carrier::test {
namespace {

using namespace obj;

// Counts slots, not declarations: entries created to reach a higher index or to fill the array
// reserve are included. The table pointer is used unchecked, so the kind must have a table.
size_t tableSize(Runtime& rt, uint8_t kind) {
  return rt.objects.table(kind)->entries.size();
}
// Looks the entry up with at(), so an index past the end throws and fails the test instead of
// reading outside the table. The pointer is the table's own entry, which lets tests compare
// identities.
ObjectInstance* entry(Runtime& rt, uint8_t kind, size_t index) {
  return rt.objects.table(kind)->entries.at(index);
}

// Adds one text to string list i (an argument list of one).
Code addItem(uint16_t list, const std::string& item) {
  // Member 4 appends its argument list to the list; the list must already be declared, or the
  // statement raises a list index error.
  return setMember(KindStringList, list, 4, argumentList({text(item)}));
}
Code count(uint16_t list) {
  // Member 1 takes no operands here and leaves the item count on the stack, ready for show().
  return member(KindStringList, list, 1);
}

TEST(ObjectDeclarations, SingleObjectsAreCreatedUpToTheIndexWithTheirTag) {
  Program run(Code()
                  .append(declareObject(KindForm, 3))
                  .append(declareObject(KindTimer, 1))
                  .append(show(text("ok"))));
  ASSERT_EQ(run.out(), "ok\r\n") << run.err();
  // Declaring index 3 fills the table from 0, so it holds 3 + 1 = 4 entries although one form was
  // declared.
  ASSERT_EQ(tableSize(run.rt, KindForm), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(entry(run.rt, KindForm, k)->tag, static_cast<int32_t>(k));
    EXPECT_EQ(entry(run.rt, KindForm, k)->kind(), KindForm);
  }
  EXPECT_EQ(tableSize(run.rt, KindTimer), 2u);
  EXPECT_EQ(entry(run.rt, KindTimer, 1)->tag, 1);
  // Kinds without a Tag leave it 0.
  Program fonts(declareObject(KindFont, 2));
  // Compare the forms above, where entry 3 has tag 3: for a font the index is not copied into the
  // tag.
  EXPECT_EQ(entry(fonts.rt, KindFont, 2)->tag, 0);
}

TEST(ObjectDeclarations, DeclaringAgainKeepsTheObjectAndItsSettings) {
  Program run(Code()
                  .append(declareObject(KindStringList, 1))
                  .append(addItem(1, "kept"))
                  .append(declareObject(KindStringList, 1))
                  .append(declareObject(KindStringList, 0))
                  .append(show(count(1)))
                  .append(show(member(KindStringList, 1, 10, {number(0)}))));
  // Member 10 reads the item at a given position. Count 1 and the text "kept" together show that
  // neither later declaration replaced list 1.
  EXPECT_EQ(run.out(), "1\r\nkept\r\n") << run.err();
  // Declaring 0 after 1 neither shrinks the table nor adds to it, since index 0 was already filled
  // in by the first declaration.
  EXPECT_EQ(tableSize(run.rt, KindStringList), 2u);
}

TEST(ObjectDeclarations, IndexOnlyKindsAndCodesWithoutAKind) {
  // Index-only kinds read their index and create nothing; codes that are no
  // kind (and the singletons) read nothing further, so the bytes that follow
  // are the next statement.
  Program run(Code()
                  .append(declareObject(KindInert48, 7))
                  .append(declareObject(KindInert65, 0xFFFF))
                  .append(declareObject(KindMainMenu, 2))
                  .append(declareObject(KindFileStream, 60))
                  .append(declareObject(KindRect, 9))
                  .append(Code().sub(SubDeclare).byte(0).byte(1).byte(31))
                  .append(Code().sub(SubDeclare).byte(0).byte(1).byte(KindPrinter))
                  .append(Code().sub(SubDeclare).byte(0).byte(1).byte(200))
                  .append(show(text("after"))));
  // Reaching the last statement proves the byte counts: one byte too many or too few read by a
  // declaration would shift the decoding of what follows it.
  EXPECT_EQ(run.out(), "after\r\n") << run.err();
  // The declaration read index 2 for this kind, but left the slot null rather than building a
  // menu.
  EXPECT_EQ(run.rt.objects.mainMenus[2], nullptr);
  EXPECT_EQ(run.rt.objects.fileStreams[0], nullptr);
  // An array of a kind without arrays, or of no kind, reads its number and
  // does nothing.
  Program arrays(Code()
                     .append(declareObjects(KindFileStream, 0, {3}))
                     .append(declareObjects(31, 0, {3}))
                     .append(declareObjects(KindSocket, 70, {3}))
                     .append(show(text("after"))));
  // Array number 70 of sockets raises nothing, although 51 is already refused for string lists: a
  // kind without arrays never gets as far as a range error.
  EXPECT_EQ(arrays.out(), "after\r\n") << arrays.err();
}

TEST(ObjectDeclarations, SocketRecordsAreFreshWithTheirDefaults) {
  Program run(Code().append(declareObject(KindSocket, 3)));
  ASSERT_NE(run.rt.objects.sockets[3], nullptr) << run.err();
  // Words 3, 4 and 7 start as 2, 1 and 16; the remaining seven start at zero.
  std::array<int32_t, 10> expected = {0, 0, 0, 2, 1, 0, 0, 16, 0, 0};
  EXPECT_EQ(run.rt.objects.sockets[3]->words, expected);
  // Unlike the growing tables, declaring socket 3 does not create the records below it, so slot 2
  // stays null.
  EXPECT_EQ(run.rt.objects.sockets[2], nullptr);
  // A second declaration allocates a new record with the defaults again.
  SocketRecord* first = run.rt.objects.sockets[3].get();
  first->words[4] = 99;
  Program twice(Code().append(declareObject(KindSocket, 3)).append(declareObject(KindSocket, 3)));
  EXPECT_EQ(twice.rt.objects.sockets[3]->words, expected);
  // Outside the fixed table.
  Program outside(declareObject(KindSocket, 51));
  // Index 50 would be the last slot, so 51 raises the same list error that the growing tables
  // give.
  EXPECT_EQ(outside.err(), "Exception EListError: List index out of bounds (51)\n");
  // Index 2 lies inside the fixed table but its slot is null; the accessor throws instead of
  // handing out a null record.
  EXPECT_THROW(socketRecord(run.rt, 2), EngineError);  // never declared
}

TEST(ObjectDeclarations, ArraysLieAboveTheReserve) {
  // Two single fonts, then a 2 x 3 array: the table is filled to 51 first,
  // the elements take 51..56, element (1, 2) is 51 + 1 x 3 + 2.
  Program run(
      Code().append(declareObject(KindFont, 1)).append(declareObjects(KindFont, 0, {1, 2})));
  // Bounds {1, 2} are upper bounds counted from 0, so the array has 2 x 3 = 6 elements and the
  // table ends at 51 + 6 = 57.
  EXPECT_EQ(tableSize(run.rt, KindFont), 57u) << run.err();
  ArrayDescriptor d = objectArrayDescriptor(run.rt, KindFont, 0);
  // The base is the table index of the first element. The two single fonts at 0 and 1 do not move
  // it, because they lie inside the reserve.
  EXPECT_EQ(d.base, 51);
  // Stride 0 holds the total element count, 2 x 3 = 6; the later stride is the step of the
  // subscript before it, 3 for the first one.
  EXPECT_EQ(d.stride[0], 6);
  EXPECT_EQ(d.stride[1], 3);
  // Menu items reserve 101 entries.
  Program items(declareObjects(KindMenuItem, 0, {2}));
  // An upper bound of 2 gives three elements, so the table has 101 + 3 = 104 entries.
  EXPECT_EQ(tableSize(items.rt, KindMenuItem), 104u);
  EXPECT_EQ(objectArrayDescriptor(items.rt, KindMenuItem, 0).base, 101);
  // The tag is the position in the whole table, not the position within the array: element 1
  // carries 102, not 1.
  EXPECT_EQ(entry(items.rt, KindMenuItem, 102)->tag, 102);
}

TEST(ObjectArrays, ElementMembersAddressTheElements) {
  // String lists 0 and 1, a 2 x 3 array 4 with bounds 0..1 and 0..2;
  // element (1, 2) is object 56.
  Program run(
      Code()
          .append(declareObject(KindStringList, 1))
          .append(declareObjects(KindStringList, 4, {1, 2}))
          .append(setElementMember(KindStringList, 4, {number(1), number(2)}, 4,
                                   argumentList({text("x"), text("y")})))
          .append(show(count(56)))
          .append(show(elementMember(KindStringList, 4, {number(1), number(2)}, 10, {number(1)})))
          .append(show(count(55))));
  // Base 51 plus 1 x 3 plus 2 gives 56, so the single-object form finds the two items added
  // through the element. Object 55 is element (1, 1), a list of its own that stays empty.
  EXPECT_EQ(run.out(), "2\r\ny\r\n0\r\n") << run.err();
}

TEST(ObjectArrays, TheSubscriptSumIsTruncatedOnce) {
  // Base 51, strides 3: (0.5, 0.6) sums to 51 + 1.5 + 0.6 = 53.1, object 53;
  // truncating each subscript would give 51. Lower bounds count as offsets.
  Program run(
      Code()
          .append(declareObjects(KindStringList, 0, {1, 2}))
          .append(setElementMember(KindStringList, 0, {number(0.5), number(0.6)}, 4,
                                   argumentList({text("a")})))
          .append(show(count(53)))
          .append(declareObjects(KindStringList, 1, {Dim(5, 7)}))
          .append(setElementMember(KindStringList, 1, {number(6.9)}, 4, argumentList({text("b")})))
          .append(show(count(58))));
  // The second array starts after the six elements of the first, at 57. Subscript 6.9 with lower
  // bound 5 gives 57 + 6.9 - 5 = 58.9, truncated to object 58.
  EXPECT_EQ(run.out(), "1\r\n1\r\n") << run.err();
}

TEST(ObjectArrays, DeclaringAgainAppendsFreshElements) {
  Program run(
      Code()
          .append(declareObjects(KindStringList, 0, {1}))
          .append(setElementMember(KindStringList, 0, {number(0)}, 4, argumentList({text("old")})))
          .append(declareObjects(KindStringList, 0, {1}))
          .append(show(elementMember(KindStringList, 0, {number(0)}, 1)))
          .append(show(member(KindStringList, 51, 10, {number(0)}))));
  // Element 0 now names a new empty list, while the earlier list is still reachable by its table
  // index 51 with its item intact.
  EXPECT_EQ(run.out(), "0\r\nold\r\n") << run.err();
  // The reserve takes 51 entries and the two declarations add two elements each: 51 + 2 + 2 = 55.
  EXPECT_EQ(tableSize(run.rt, KindStringList), 55u);
  // The first array occupied 51 and 52, so the descriptor of array 0 is moved to 53. Code that
  // kept the old base would still address the old elements.
  EXPECT_EQ(objectArrayDescriptor(run.rt, KindStringList, 0).base, 53);
}

TEST(ObjectArrays, ResizingKeepsTheElementsAndCreatesTheMissingOnes) {
  Program run(Code()
                  .append(declareObjects(KindPaintBox, 0, {3}))
                  .append(resizeObjects(KindPaintBox, 0, {5})));
  // The four original elements sit at 51..54. Resizing to six elements adds a new run at 55..60,
  // which makes 61 entries.
  ASSERT_EQ(tableSize(run.rt, KindPaintBox), 61u) << run.err();
  EXPECT_EQ(objectArrayDescriptor(run.rt, KindPaintBox, 0).base, 55);
  EXPECT_EQ(objectArrayDescriptor(run.rt, KindPaintBox, 0).stride[0], 6);
  for (size_t k = 0; k < 4; ++k) {
    // Pointer equality, not equal content: the same object is entered at both its old and its new
    // position. Anything that frees table entries must reckon with objects listed twice.
    EXPECT_EQ(entry(run.rt, KindPaintBox, 55 + k), entry(run.rt, KindPaintBox, 51 + k));
    EXPECT_EQ(entry(run.rt, KindPaintBox, 55 + k)->tag, static_cast<int32_t>(51 + k));  // Tag stays
  }
  // Elements 4 and 5 had no predecessor, so they are new objects and take their tags from their
  // own positions, 59 and 60.
  EXPECT_EQ(entry(run.rt, KindPaintBox, 59)->tag, 59);
  EXPECT_EQ(entry(run.rt, KindPaintBox, 60)->tag, 60);
  // Shrinking keeps the first elements with their content; growing later
  // finds them again.
  Program lists(
      Code()
          .append(declareObjects(KindStringList, 2, {2}))
          .append(setElementMember(KindStringList, 2, {number(1)}, 4, argumentList({text("one")})))
          .append(resizeObjects(KindStringList, 2, {1}))
          .append(resizeObjects(KindStringList, 2, {4}))
          .append(show(elementMember(KindStringList, 2, {number(1)}, 10, {number(0)})))
          .append(show(elementMember(KindStringList, 2, {number(3)}, 1))));
  // Element 1 is among the two that the shrink to upper bound 1 keeps, so its text survives both
  // resizes. Element 3 lies beyond them and is created empty.
  EXPECT_EQ(lists.out(), "one\r\n0\r\n") << lists.err();
  // An array never declared is laid out above the reserve.
  Program fresh(resizeObjects(KindTimer, 7, {1}));
  // With no earlier layout to copy, resizing acts like a declaration: 51 reserved entries plus two
  // elements make 53.
  EXPECT_EQ(tableSize(fresh.rt, KindTimer), 53u);
  EXPECT_EQ(objectArrayDescriptor(fresh.rt, KindTimer, 7).base, 51);
}

TEST(ObjectArrays, ArrayNumbersAndHugeArrays) {
  Program outside(declareObjects(KindStringList, 51, {1}));
  // Array numbers have a limit of their own, separate from object indices: 51 is refused at the
  // declaration, before an element is asked for.
  EXPECT_EQ(outside.err(), "Exception EListError: List index out of bounds (51)\n");
  Program element(Code().append(show(elementMember(KindStringList, 60, {number(0)}, 1))));
  // Reading through an array number outside the range raises the same error, with the array
  // number, not an element index, in the message.
  EXPECT_EQ(element.err(), "Exception EListError: List index out of bounds (60)\n");
  // An absurd array fails before it is built.
  Program huge(declareObjects(KindStringList, 0, {1e8}));
  EXPECT_EQ(huge.err(), "Exception EOutOfMemory: Out of memory\n");
  // Filling the reserve of 51 is allowed before the failure, but no array element may have been
  // added.
  EXPECT_LE(huge.rt.objects.table(KindStringList)->entries.size(), 51u);
}

TEST(ObjectMembers, UnknownKindsAndMembersDoNothing) {
  // No value on either stack: the expression keeps what it had, and the
  // result kind stays.
  Program run(Code()
                  .append(declareObject(KindStringList, 0))
                  .append(show(Code().lng(5).append(member(KindStringList, 0, 99))))
                  .append(show(Code().str("s").append(member(KindStringList, 0, 99))))
                  .append(show(Code().lng(6).append(member(KindInert48, 0, 0))))
                  .append(show(Code().lng(7).append(member(200, 0, 1))))
                  .append(show(Code().lng(8).append(member(KindFont, 0, 0))))
                  // Statements of unknown members read nothing more.
                  .append(setMember(KindStringList, 0, 99))
                  .append(setMember(KindInert65, 3, 1))
                  .append(setMember(12, 3, 1))
                  .append(show(text("end"))));
  // In the first five lines a value is pushed before the unknown member. Its unchanged appearance
  // in the output shows that the member neither pushed a result nor consumed the value.
  EXPECT_EQ(run.out(), "5\r\ns\r\n6\r\n7\r\n8\r\nend\r\n") << run.err();
}

TEST(ObjectMembers, IndicesOutsideTheStoresRaise) {
  // Pairs a failing program with the exact text expected on the error stream. The list cases cover
  // an empty table, an index just past the end, fixed tables, and word indices with the high bit
  // set, which are reported as signed: 0xFFFF as -1 and 0xFFFE as -2. The file stream case has a
  // valid index but a null slot, hence the access violation.
  struct Case {
    Code program;
    const char* error;
  } cases[] = {
      {show(count(0)), "Exception EListError: List index out of bounds (0)\n"},
      {Code().append(declareObject(KindStringList, 1)).append(show(count(2))),
       "Exception EListError: List index out of bounds (2)\n"},
      {Code().append(declareObject(KindStringList, 1)).append(show(count(0xFFFF))),
       "Exception EListError: List index out of bounds (-1)\n"},
      {show(member(KindRect, 51, 0)), "Exception EListError: List index out of bounds (51)\n"},
      {setMemberE(KindRect, 0xFFFE, 0, {number(1)}),
       "Exception EListError: List index out of bounds (-2)\n"},
      {show(member(KindFileStream, 3, 7)),
       "Exception EAccessViolation: Access violation at address 00000000. Read of address "
       "00000000\n"},
      {setMemberE(KindMemoryStream, 0, 4, {number(1), number(1)}),
       "Exception EListError: List index out of bounds (0)\n"},
  };
  for (Case& c : cases) {
    // The extra statement gives a program that wrongly continues something to print, so the empty
    // output below means the error ended the run.
    Program run(Code().append(c.program).append(show(text("not reached"))));
    EXPECT_EQ(run.err(), c.error);
    EXPECT_EQ(run.out(), "");
  }
  // A placeholder of a kind whose objects are not built is no string list.
  Program cast(Code().append(declareObject(KindFont, 0)));
  // The font was entered in the font table; the string list table is still empty, so index 0 is
  // out of range there.
  EXPECT_THROW(stringList(cast.rt, 0), EngineError);
  // Here the index is valid and an entry exists, but it is not a string list: the typed accessor
  // must throw rather than return a wrongly cast pointer.
  EXPECT_THROW(tableObjectAs<StringListObject>(cast.rt, KindFont, 0), EngineError);
}

TEST(ObjectMembers, ObjectLookupAcceptsTheArgumentKinds) {
  Program run(Code()
                  .append(declareObject(KindStringList, 0))
                  .append(declareObject(KindMemoryStream, 0))
                  .append(declareObject(KindPaintBox, 1)));
  EXPECT_NE(ObjectLookup(run.rt, KindStringList, 0), nullptr);
  EXPECT_EQ(ObjectLookup(run.rt, KindPaintBox, 1)->kind(), KindPaintBox);
  // The memory stream was declared and still gives null: the lookup does not serve stream kinds,
  // so callers must be ready for null even with a valid index.
  EXPECT_EQ(ObjectLookup(run.rt, KindMemoryStream, 0), nullptr);
  EXPECT_EQ(ObjectLookup(run.rt, KindFileStream, 0), nullptr);
  EXPECT_EQ(ObjectLookup(run.rt, 200, 0), nullptr);
  // A bad index is treated differently from an unsuitable kind: it throws, where the kinds above
  // give null.
  EXPECT_THROW(ObjectLookup(run.rt, KindStringList, 1), EngineError);
}

TEST(ObjectMembers, ObjectParametersReachMembersThroughTheirSlot) {
  // sub(list): adds two items through OpAssignParameter, prints the count
  // through TokParameter; called with list 2, then with element 1 of an
  // array of lists (object 52), passed by reference with the element form.
  Code sub = body(
      "sub",
      Code()
          .op(OpAssignParameter)
          .byte(KindStringList)
          .byte(0)
          .byte(4)
          .append(argumentList({text("p"), text("q")}))
          .print(Code().tok(TokParameter).byte(KindStringList).byte(0).byte(1))
          .print(
              Code().tok(TokParameter).byte(KindStringList).byte(0).byte(10).expr(Code().lng(1))));
  // Both calls pass kind and 16-bit number; the byte after them selects the form. With 0 the
  // number is the object index, with 29 it is an array number and subscripts follow. The
  // OpEndBlock ends the main program before the subroutine's code, which is appended behind it.
  Code program = Code()
                     .append(declareObject(KindStringList, 2))
                     .append(declareObjects(KindStringList, 0, {2}))
                     .sub(SubCall)
                     .byte(1)
                     .positionOf("sub")
                     .byte(KindStringList)
                     .word(2)
                     .byte(0)
                     .sub(SubCall)
                     .byte(1)
                     .positionOf("sub")
                     .byte(KindStringList)
                     .word(0)
                     .byte(29)
                     .append(subs({number(1)}))
                     .append(show(count(52)))
                     .op(OpEndBlock)
                     .append(sub);
  Program run(program);
  // The first "2, q" comes from list 2 and the second from list 52, each printed inside the
  // subroutine. The last 2 is read by the main program after the call, which shows that the array
  // element itself was changed and not a copy.
  EXPECT_EQ(run.out(), "2\r\nq\r\n2\r\nq\r\n2\r\n") << run.err();
}

TEST(ObjectMembers, OperandReadersFollowTheirForms) {
  // ObjectOperand (form first) and the kind-first form, by index, by slot
  // and by element.
  Program run(Code().append(declareObjects(KindStringList, 3, {4})));
  Runtime& rt = run.rt;
  // Replaces the loaded program with the given bytes but keeps the same runtime, so the array
  // declared by the first run is still there for the operand readers. A reader then starts at the
  // first of these bytes.
  auto load = [&](const Code& bytes) {
    Code main = Code().append(bytes).byte(0);
    loadPayload(rt, Payload().main(main).build());
  };
  load(Code().byte(8).byte(KindStringList).word(17));
  ObjectOperand byIndex = readObjectOperand(rt);
  EXPECT_EQ(byIndex.kind, KindStringList);
  EXPECT_EQ(byIndex.index, 17);
  load(Code().byte(KindStringList).byte(29).word(3).append(subs({number(2)})).byte(0x77));
  // Form 29 resolves the element at once: array 3 has base 51, and subscript 2 makes object 53.
  EXPECT_EQ(readKindFirstOperand(rt).index, 53);
  // The marker byte is read next, so the reader stopped exactly behind the subscripts.
  EXPECT_EQ(rt.code.readByte(), 0x77);
  load(Code().byte(KindStringList).byte(29).word(3).byte(0x77));
  // With false the subscripts are not read and the plain array number 3 is returned; the marker
  // directly after the number confirms it.
  EXPECT_EQ(readKindFirstOperand(rt, false).index, 3);
  EXPECT_EQ(rt.code.readByte(), 0x77);
  // Fills slot 4 of area 0 by hand, as a call would. Form 12 below names this slot and must return
  // the index stored in its descriptor, 9, not the slot number.
  rt.calls.slots.setDescriptor(0, 4, ArgumentDescriptor{KindStringList, 9});
  load(Code().byte(12).byte(KindStringList).byte(4));
  EXPECT_EQ(readObjectOperand(rt).index, 9);  // in the main program, area 0
}

TEST(ObjectMembers, EveryMemberTableIsRegisteredUnderItsKind) {
  struct Case {
    uint8_t kind;
    const MemberTable* table;
  } cases[] = {
      {KindFileStream, &fileStreamMembers},     {KindMemoryStream, &memoryStreamMembers},
      {KindStringList, &stringListMembers},     {KindRect, &rectMembers},
      {KindNotifyIconData, &notifyIconMembers},
  };
  for (const Case& c : cases) {
    ASSERT_NE(objectKindInfo(c.kind), nullptr);
    // Compares table addresses, so the kind must refer to this very table. The kind is printed as
    // int because a uint8_t would appear as a character.
    EXPECT_EQ(objectKindInfo(c.kind)->members, c.table) << int(c.kind);
  }
  EXPECT_EQ(objectKindInfo(31), nullptr);
  EXPECT_EQ(objectKindInfo(87), nullptr);
  EXPECT_STREQ(objectKindInfo(KindNotifyIconData)->name, "KindNotifyIconData");
  EXPECT_STREQ(fileStreamMembers.find(9)->name, "copy from");
  // An unknown member code gives null rather than an error, so callers have to test the result
  // before using it.
  EXPECT_EQ(fileStreamMembers.find(13), nullptr);
}

}  // namespace
}  // namespace carrier::test
