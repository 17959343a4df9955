#include "io/line_reader.h"

#include <algorithm>
#include <cstring>

LineReader::LineReader(ByteSource& src, size_t block, size_t maxLine)
    : src_(src), block_(std::max<size_t>(block, 64)), maxLine_(std::max<size_t>(maxLine, 1)) {}

bool LineReader::next(std::string_view& line) {
  for (;;) {
    if (failed_) return false;
    if (pos_ < end_) {
      const char* b = text() + pos_;
      const size_t avail = end_ - pos_;
      const void* nl = std::memchr(b + scanned_, '\n', avail - scanned_);
      if (nl) {
        const char* e = static_cast<const char*>(nl);
        if (lineTooLong(static_cast<size_t>(e - b), maxLine_)) {
          tooLong_ = failed_ = true;
          return false;
        }
        pos_ = static_cast<size_t>(e - text()) + 1;
        line = std::string_view(b, static_cast<size_t>(withoutCarriageReturn(b, e) - b));
        scanned_ = 0;
        ++lines_;
        return true;
      }
      if (eof_) {
        if (lineTooLong(avail, maxLine_)) {
          tooLong_ = failed_ = true;
          return false;
        }
        // A line the error cuts short is not handed out.
        if (readError_) {
          failed_ = true;
          return false;
        }
        line = std::string_view(b, avail);
        pos_ = end_;
        scanned_ = 0;
        ++lines_;
        return true;
      }
      scanned_ = avail;
      if (lineTooLong(avail, maxLine_)) {
        tooLong_ = failed_ = true;
        return false;
      }
    } else if (eof_) {
      failed_ = readError_;
      return false;
    }
    refill();
  }
}

bool LineReader::startBytes() {
  if (!encodingKnown_ && !failed_) refill();
  return bytesAsRead();
}

// Room for need more bytes, and the padding after them.
void LineReader::makeRoom(size_t need) {
  if (buf_.size() - end_ >= need + kReadPadding) return;
  // Grows only for a line longer than a block, and not far past the longest
  // line allowed: to the cap halved as often as still fits, so that the old
  // buffer and the new one together stay below one and a half times the cap.
  const size_t cap = maxLine_ + block_ + kReadPadding;
  const size_t want = std::max(buf_.size() * 2, end_ + need + kReadPadding);
  size_t size = cap;
  while (size / 2 >= want) size /= 2;
  const size_t length = std::max(size, end_ + need + kReadPadding);
  PageBuffer grown(length, false);
  if (end_ > 0) std::memcpy(grown.data(), buf_.data(), end_);
  buf_ = std::move(grown);
  clearPadding();
}

void LineReader::clearPadding() {
  std::memset(text() + end_, 0, std::min(kReadPadding, buf_.size() - end_));
}

size_t LineReader::room() const { return buf_.size() - kReadPadding - end_; }

void LineReader::refill() {
  if (pos_ > 0) {
    std::memmove(text(), text() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (!encodingKnown_) {
    detectEncoding();
    return;
  }
  if (enc_ != TextEncoding::Bytes) {
    readUtf16();
    return;
  }
  makeRoom(block_ / 2);
  long n = src_.read(text() + end_, room());
  if (n < 0) {
    readError_ = eof_ = true;
  } else if (n == 0) {
    eof_ = true;
  } else {
    end_ += static_cast<size_t>(n);
    clearPadding();
  }
}

void LineReader::detectEncoding() {
  makeRoom(block_);
  // A short first read must not hide a byte-order mark.
  while (end_ < kByteOrderMarkMax) {
    long n = src_.read(text() + end_, room());
    if (n < 0) {
      readError_ = eof_ = true;
      return;
    }
    if (n == 0) {
      eof_ = true;
      break;
    }
    end_ += static_cast<size_t>(n);
  }
  clearPadding();
  const ByteOrderMark mark = byteOrderMark({text(), end_});
  enc_ = mark.encoding;
  encodingKnown_ = true;
  if (enc_ == TextEncoding::Bytes) {
    pos_ = mark.bytes;
  } else {
    raw_.resize(std::max(block_, end_));
    rawEnd_ = end_ - mark.bytes;
    std::memcpy(raw_.data(), text() + mark.bytes, rawEnd_);
    end_ = 0;
    decodeUtf16();
  }
}

void LineReader::readUtf16() {
  long n = src_.read(raw_.data() + rawEnd_, raw_.size() - rawEnd_);
  if (n < 0) {
    readError_ = eof_ = true;
    return;
  }
  if (n == 0) eof_ = true;
  rawEnd_ += static_cast<size_t>(n);
  decodeUtf16();
}

// Decodes the complete code units of raw_ and keeps the rest (an odd byte, a
// high surrogate waiting for its partner) for the next read. Unpaired
// surrogates and a final odd byte become U+FFFD.
void LineReader::decodeUtf16() {
  // Every 2 input bytes give at most 3 output bytes (4 for 4 in a pair).
  makeRoom(rawEnd_ / 2 * 3 + 3);
  const auto* r = reinterpret_cast<const unsigned char*>(raw_.data());
  const bool le = enc_ == TextEncoding::Utf16Le;
  auto unit = [&](size_t i) -> uint32_t {
    return le ? (r[i] | (uint32_t{r[i + 1]} << 8)) : ((uint32_t{r[i]} << 8) | r[i + 1]);
  };
  char* out = text() + end_;
  auto put = [&](uint32_t cp) {
    if (cp < 0x80) {
      *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out++ = static_cast<char>(0xC0 | (cp >> 6));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (cp >> 12));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (cp >> 18));
      *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  size_t i = 0;
  while (i + 2 <= rawEnd_) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 4 > rawEnd_) {
        if (!eof_) break;
        put(0xFFFD);
        i += 2;
        continue;
      }
      uint32_t d = unit(i + 2);
      if (d >= 0xDC00 && d < 0xE000) {
        put(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
        i += 4;
      } else {
        put(0xFFFD);
        i += 2;
      }
    } else {
      put(c >= 0xDC00 && c < 0xE000 ? 0xFFFD : c);
      i += 2;
    }
  }
  if (eof_ && i < rawEnd_) {
    put(0xFFFD);
    i = rawEnd_;
  }
  std::memmove(raw_.data(), raw_.data() + i, rawEnd_ - i);
  rawEnd_ -= i;
  end_ = static_cast<size_t>(out - text());
  clearPadding();
}
