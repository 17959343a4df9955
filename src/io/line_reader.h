// Lines of a text file, read in large blocks through a ByteSource and handed
// out as views into one reusable buffer: nothing is copied or allocated per
// line, and only the current block (or one very long line) is held.
//
// Lines are cut by the rules of io/line_rules.h (line ends, byte-order
// marks, the longest line); a file in UTF-16 is decoded to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/page_buffer.h"
#include "io/line_rules.h"
#include "io/source.h"

class LineReader {
 public:
  static constexpr size_t kDefaultBlock = size_t{4} << 20;
  // Unless another limit is given: longer lines end the reading (tooLong()).
  static constexpr size_t kMaxLine = kMaxLineBytes;

  explicit LineReader(ByteSource& src, size_t block = kDefaultBlock, size_t maxLine = kMaxLine);

  // The next line, valid until the following call. False at the end of the
  // data or after a read error.
  bool next(std::string_view& line);
  // The file could not be read or decoded to its end, or a line is too long.
  // Known once the lines before the failure have been handed out, however
  // far the reading had gone ahead.
  bool failed() const { return failed_; }
  // Reading stopped at a line longer than the limit: line lineNumber() + 1.
  bool tooLong() const { return tooLong_; }
  // Number of lines handed out so far (the current line's number, from 1).
  int64_t lineNumber() const { return lines_; }
  bool bytesAsRead() const { return encodingKnown_ && enc_ == TextEncoding::Bytes; }
  // bytesAsRead(), once the first bytes have told the encoding (read now
  // when no line has been).
  bool startBytes();
  // The bytes taken from the source and not yet handed out as lines (as
  // read: meaningful only while bytesAsRead()); kReadPadding bytes after
  // them may be read.
  std::string_view unread() const { return {text() + pos_, end_ - pos_}; }
  // Bytes after a line, up to here, may be read (their contents mean nothing).
  const char* readableEnd() const { return text() + buf_.size(); }

 private:
  void refill();
  void makeRoom(size_t need);
  size_t room() const;
  void detectEncoding();
  void readUtf16();
  void decodeUtf16();

  ByteSource& src_;
  size_t block_;
  size_t maxLine_;
  // Decoded text; [pos_, end_) not yet handed out. Grown without clearing
  // (the reads fill it): a small file touches only the pages it fills, not
  // the whole block.
  PageBuffer buf_;
  char* text() const { return reinterpret_cast<char*>(buf_.data()); }
  // Clears the bytes that may be read after end_ (their contents mean
  // nothing, but are never left unset).
  void clearPadding();
  size_t pos_ = 0, end_ = 0;
  size_t scanned_ = 0;     // bytes after pos_ known to hold no line feed
  std::vector<char> raw_;  // UTF-16 bytes not yet decoded: [0, rawEnd_)
  size_t rawEnd_ = 0;
  TextEncoding enc_ = TextEncoding::Bytes;  // once encodingKnown_
  bool encodingKnown_ = false;
  bool eof_ = false, failed_ = false, tooLong_ = false;
  bool readError_ = false;  // the source failed after the bytes in buf_
  int64_t lines_ = 0;
};
