// How every text file the tool reads is cut into lines: the inputs read on
// one thread or in pieces on several, the gene annotation read where its
// decoder leaves it, the list files. Each reader applies these rules and no
// other, so that a file gives the same lines whichever way it is read.
//
// - A line ends at a line feed; one carriage return right before the line
//   feed is not part of the line. The last line needs no line feed (a
//   carriage return at its end is then its own).
// - A file may start with a byte-order mark: UTF-8's is skipped; UTF-16's
//   (either byte order) tells that the text is decoded to UTF-8. Any other
//   bytes pass through as they are.
// - No line may be longer than kMaxLineBytes, its carriage return counted
//   (its line feed not): a longer one ends the reading with an error, so that
//   memory stays bounded whatever a file holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kMaxLineBytes = size_t{64} << 20;

// Whether a line of these bytes (up to its line feed, or all of a line still
// without one) is over the limit.
inline bool lineTooLong(size_t bytes, size_t maxLine = kMaxLineBytes) { return bytes > maxLine; }

// The end of the line [begin, feed) that ends at the line feed at feed.
inline const char* withoutCarriageReturn(const char* begin, const char* feed) {
  return feed > begin && feed[-1] == '\r' ? feed - 1 : feed;
}

enum class TextEncoding { Bytes, Utf16Le, Utf16Be };

struct ByteOrderMark {
  TextEncoding encoding = TextEncoding::Bytes;
  size_t bytes = 0;  // of the mark, which is not part of the text
};

// As many first bytes as tell whether a file starts with a mark.
inline constexpr size_t kByteOrderMarkMax = 3;

// The mark the file starts with, from its first kByteOrderMarkMax bytes (all
// of them when it is shorter): none is TextEncoding::Bytes of 0 bytes.
inline ByteOrderMark byteOrderMark(std::string_view start) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(start[i]); };
  if (start.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
    return {TextEncoding::Bytes, 3};
  if (start.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return {TextEncoding::Utf16Le, 2};
  if (start.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) return {TextEncoding::Utf16Be, 2};
  return {};
}

// How messages tell the limit a line went over: "longer than 64 MiB".
inline std::string longerThanText(size_t maxLine = kMaxLineBytes) {
  return "longer than " + std::to_string(maxLine >> 20) + " MiB";
}
