// The printer text device: a text file assigned to the default printer.
// Until a printing back end exists, opening it fails with the platform's
// printer error, as on a machine without printers.
#pragma once

#include <string_view>

namespace carrier {

class PrinterOutput {
 public:
  // The engine's "printer output is open" flag.
  bool isMarkedOpen() const { return marked_; }
  // Marks the output open, then assigns and opens the device; raises EPrinter
  // when there is no printer (the flag stays set, as the run time leaves it).
  void open();
  // Writing to a device that failed to open raises "I/O error 103".
  void write(std::string_view text);
  void flush();
  // Ends the print job and clears the flag.
  void close();

 private:
  bool marked_ = false;
  bool deviceOpen_ = false;
};

}  // namespace carrier
