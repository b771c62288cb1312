// The source map that carrier-as -g writes beside a program: which source
// line each statement's payload position came from, and the labels. Error
// reports use it to name file:line and the routine of a position.
//
// The map is a text file of one entry per line:
//   file PATH                 the source file (once, first)
//   label POSITION NAME [routine]
//   at POSITION LINE          a statement begins at POSITION, from LINE
// Lines starting with ';' are comments; anything else is skipped, so newer
// maps still read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carrier {

struct SourceMap {
  struct Label {
    int64_t position = 0;
    std::string name;
    bool routine = false;  // a call target or handler
  };
  struct Line {
    int64_t position = 0;
    int line = 0;
  };

  std::string file;
  std::vector<Label> labels;  // by position
  std::vector<Line> lines;    // by position

  bool empty() const { return lines.empty() && labels.empty(); }
  // The source line of the statement that contains position, or 0.
  int lineAt(int64_t position) const;
  // The routine label whose body holds position, or empty for the main stream.
  std::string routineAt(int64_t position) const;
  // The label of exactly position, or empty.
  std::string labelAt(int64_t position) const;
  // The position of the first statement after position, or -1.
  int64_t nextStatementAfter(int64_t position) const;

  // The map's text, and the map read from text (sorted by position).
  std::string text() const;
  static SourceMap parse(const std::string& text);
};

// Reads the map at path; a missing or unreadable file gives an empty map.
SourceMap readSourceMap(const std::string& path);

}  // namespace carrier
