// The variable-address function: global and local scalars and array
// elements, as addresses inside their stores.
#include <gtest/gtest.h>

#include "calls_support.h"
#include "platform/memory.h"
#include "system_support.h"

namespace carrier::test {
namespace {

using namespace sys;

// Function 93: b form, w number, b ValueType, then the form's subscripts.
Code addressOf(uint8_t form, uint16_t number, uint8_t type, const Code& subscripts = Code()) {
  return Code().fn(FnAddressOf).byte(form).word(number).byte(type).append(subscripts);
}

// The expected values go through the same conversion that programs rely on. It raises an error for
// addresses of 2 GiB and above, which is why the tests that call it start with the skip macro.
double address(const void* base, int64_t offset) {
  return programAddress(base, offset);
}

#ifdef CARRIER_SANITIZED
// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would end the helper and let the test go on.
#define SKIP_WHERE_ADDRESSES_ARE_HIGH() GTEST_SKIP() << "store addresses lie above 2 GiB here"
#else
#define SKIP_WHERE_ADDRESSES_ARE_HIGH() (void)0
#endif

// An upper bound of 4 gives five elements, 0 to 4, so the second double array begins at byte 5 * 8
// = 40 and its element 2 lies at 40 + 16 = 56. The subscript 2.9 truncates to 2, which is byte 8
// in the array of 4-byte values.
TEST(AddressOf, ArrayElementsLieAtBasePlusTheElementOffset) {
  SKIP_WHERE_ADDRESSES_ARE_HIGH();
  Program run(Code()
                  .append(calls::declareArray(TypeDword, 0, 4))
                  .append(calls::declareArray(TypeDouble, 0, 4))
                  .append(calls::declareArray(TypeDouble, 1, 4))
                  .append(show(addressOf(3, 1, TypeDouble, calls::subscript(Code().num(2)))))
                  .append(show(addressOf(3, 0, TypeDword, calls::subscript(Code().num(2.9))))));
  ASSERT_EQ(run.status, 0) << run.err();
  // The program's stores outlive the run, so the addresses it printed can be compared with where
  // the data still lies.
  const Stores& stores = run.rt.stores;
  int32_t doubleBase = stores.descriptors[TypeDouble][1].base;
  EXPECT_EQ(doubleBase, 40);  // after array 0's five doubles
  std::string expected =
      std::to_string(static_cast<int64_t>(
          address(stores.elements.numeric[TypeDouble].data(), doubleBase + 16))) +
      "\r\n" +
      std::to_string(static_cast<int64_t>(address(stores.elements.numeric[TypeDword].data(), 8))) +
      "\r\n";
  EXPECT_EQ(run.out(), expected);
}

// Numeric variables of one type lie side by side, so long 2 is 2 * 4 = 8 bytes from the start. For
// a string the address is that of its characters, and an empty one gives 0. A variant and type 12
// give -1 without raising an error.
TEST(AddressOf, GlobalScalarsByTypeAndWidth) {
  SKIP_WHERE_ADDRESSES_ARE_HIGH();
  Program run(Code()
                  .append(calls::declare(TypeLong, 0))
                  .append(calls::declare(TypeLong, 1))
                  .append(calls::declare(TypeLong, 2))
                  .append(calls::declare(TypeString, 0))
                  .append(calls::declare(TypeString, 1))
                  .append(calls::assignGlobal(TypeString, 1, Code().str("text")))
                  .append(calls::declare(TypeVariant, 0))
                  .append(show(addressOf(1, 2, TypeLong)))
                  .append(show(addressOf(1, 0, TypeString)))  // empty: 0
                  .append(show(addressOf(1, 1, TypeString)))
                  .append(show(addressOf(1, 0, TypeVariant)))  // no address: -1
                  .append(show(addressOf(1, 0, 12))));
  ASSERT_EQ(run.status, 0) << run.err();
  const Stores& stores = run.rt.stores;
  std::string expected =
      std::to_string(static_cast<int64_t>(address(stores.globals.numeric[TypeLong].data(), 8))) +
      "\r\n0\r\n" +
      std::to_string(static_cast<int64_t>(address(stores.globals.strings[1].data(), 0))) +
      "\r\n-1\r\n-1\r\n";
  EXPECT_EQ(run.out(), expected);
}

// Exactly one byte is filled. Variable 0, the direct neighbour, must still read 0, which would
// show an address that is off by one.
TEST(AddressOf, TheAddressReachesTheVariable) {
  SKIP_WHERE_ADDRESSES_ARE_HIGH();
  // A fill through the address of a byte variable changes the variable.
  Program run(
      Code()
          .append(calls::declare(TypeByte, 0))
          .append(calls::declare(TypeByte, 1))
          .append(statement(SubFillMemory, {addressOf(1, 1, TypeByte), number(77), number(1)}))
          .append(show(calls::variable(TypeByte, 1)))
          .append(show(calls::variable(TypeByte, 0))));
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "77\r\n0\r\n");
}

// No address is produced here, so this test needs no skip. Form 42 asks for a local variable while
// no call is active; only the general part of the message is compared.
TEST(AddressOf, MissingEntriesAndLocalsOutsideACall) {
  Program missing(show(addressOf(1, 3, TypeString)));
  EXPECT_EQ(missing.err(), "Exception EStringListError: List index out of bounds (3)\n");
  Program local(show(addressOf(42, 0, TypeLong)));
  EXPECT_EQ(local.status, 1);
  EXPECT_NE(local.err().find("List index out of bounds"), std::string::npos) << local.err();
}

}  // namespace
}  // namespace carrier::test
