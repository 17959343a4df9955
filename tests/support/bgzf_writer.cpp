/*
 * Builds compressed test inputs: single BGZF members from raw deflate with a hand-written header
 * and a CRC-32 and length trailer, whole BGZF files cut into fixed-size members, one plain gzip
 * member, and a zstd frame when that library is built in. Each compresses in one call into a
 * buffer sized from the library's bound, and throws std::runtime_error on failure.
 */
#include "support/bgzf_writer.h"

#include <zlib.h>
#if defined(PEAKLOOM_HAVE_ZSTD)
#include <zstd.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace {

// Writes the low bytes of v first; v = 35 with bytes 2 appends 0x23, 0x00.
void putLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

// A gzip header whose extra field "BC" holds the member's size - 1.
std::string bgzfBlockOf(std::string_view data, int level) {
  z_stream zs{};
  // Negative window bits give raw deflate with no wrapper, since the header and trailer are
  // written here.
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // The bound plus slack lets one Z_FINISH call end the stream; otherwise r is not Z_STREAM_END
  // and this throws.
  std::string body(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(body.data());
  zs.avail_out = static_cast<uInt>(body.size());
  const int r = deflate(&zs, Z_FINISH);
  body.resize(zs.total_out);
  deflateEnd(&zs);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  std::string m(
      "\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00"
      "BC\x02\x00",
      16);
  // Header 16, two size bytes, body and 8-byte trailer, less one: a 10-byte body stores 35.
  putLe(m, static_cast<uint32_t>(16 + 2 + body.size() + 8 - 1), 2);
  m += body;
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  putLe(m, static_cast<uint32_t>(crc), 4);
  putLe(m, static_cast<uint32_t>(data.size()), 4);
  return m;
}

std::string bgzfOf(std::string_view text, size_t memberBytes) {
  // A zero size would never advance the loop.
  memberBytes = std::max<size_t>(memberBytes, 1);
  std::string out;
  for (size_t at = 0; at < text.size(); at += memberBytes)
    out += bgzfBlockOf(text.substr(at, memberBytes));
  return out + bgzfBlockOf("");
}

std::string gzipMemberOf(std::string_view text) {
  z_stream zs{};
  // Adding 16 to the window bits makes zlib write the gzip header and trailer itself.
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&zs, static_cast<uLong>(text.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

#if defined(PEAKLOOM_HAVE_ZSTD)
std::string zstdFrameOf(std::string_view text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const size_t n = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error("ZSTD_compress");
  out.resize(n);
  return out;
}
#endif
