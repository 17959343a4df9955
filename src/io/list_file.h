// A list file: one input file name per line, the whole line (blanks included).
#pragma once

#include <string>

#include "io/line_reader.h"
#include "io/source.h"

class ListFile {
 public:
  // False when the file cannot be opened.
  bool open(const std::string& path);
  // The next name; false at the end of the list or after a read error.
  bool next(std::string& name);
  bool failed() const { return lines_ && lines_->failed(); }
  // The system's reason when open failed.
  const std::string& reason() const { return reason_; }

 private:
  ByteSourcePtr src_;
  std::unique_ptr<LineReader> lines_;
  std::string reason_;
};
