// The screen's cursors: the cursor the application shows (Screen.Cursor),
// and the table from cursor numbers to cursor handles that the cursor
// statements, the cursor functions and the cursor members share. Stock
// cursors get their handles from the handle table on first use.
#pragma once

#include <cstdint>
#include <map>

namespace carrier {

class Runtime;

class CursorTable {
 public:
  // The handle under a cursor number: a registered one, a stock cursor's,
  // or else the default cursor's (as a lookup of an unknown number gives).
  int32_t handleOf(Runtime& rt, int32_t number);
  // Registers handle under number; 0 removes a registered number.
  void setHandle(int32_t number, int32_t handle);
  // The stock shape (0, -1 .. -22) a cursor number shows: the stock number
  // itself, the stock cursor a registered handle stands for, or the default.
  int32_t shapeOf(Runtime& rt, int32_t number);

  int32_t screenCursor = 0;  // the application's cursor number

 private:
  std::map<int32_t, int32_t> registered_;  // set by the program
  std::map<int32_t, int32_t> stock_;       // stock number -> its handle
};

// The handle of a stock cursor (0, -1 .. -22), shared with the
// compatibility module's cursor loading; 0 for another number.
int32_t stockCursorHandle(Runtime& rt, int32_t stockNumber);

// The process's cursor table, with the window system loaded.
CursorTable& cursorTable(Runtime& rt);

}  // namespace carrier
