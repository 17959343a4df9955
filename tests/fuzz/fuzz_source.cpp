// The compressed-input layer on arbitrary and on built-then-damaged gzip,
// bgzip and zstd streams, read through tiny buffers. Whenever the reference
// decoder (zlib, member after member; zstd's streaming decoder) decodes the
// whole stream, ours must succeed with the same bytes; plain input must come
// back unchanged; nothing may crash or hang.
//
// With several threads, the source is also taken in pieces side by side
// after a first read, as the reader takes it: the same bytes, the same end.
//
// Intact or cut short bgzip, or bgzip with a wrong stated member size, reads
// the same with several threads as with one.
//
// Input: four size bytes (read block, slot size, slots with threads and
// whether the reader decodes, read size), a mode byte, then either the
// stream itself (mode 0) or options and a payload that the target
// compresses into members or frames and may damage at one place.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(PEAKLOOM_HAVE_ZSTD)
#include <zstd.h>
#endif

#include "fuzz/fuzz_support.h"
#include "io/decompress.h"
#include "io/source.h"
#include "io/source_sizes.h"
#include "support/bgzf_writer.h"
#include "support/drain_pieces.h"

namespace {

constexpr size_t kMaxOut = size_t{4} << 20;

struct Decoded {
  std::string bytes;
  bool ok = false;      // the whole stream decoded
  bool capped = false;  // more output than looked at
};

// zlib on gzip members back to back: every member must be complete, and
// nothing may follow the last one.
Decoded gunzipAll(std::string_view in, size_t cap) {
  Decoded d;
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return d;
  std::vector<unsigned char> buf(1 << 16);
  size_t at = 0;
  bool good = true;
  while (good && at < in.size()) {
    inflateReset(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + at));
    zs.avail_in = static_cast<uInt>(in.size() - at);
    for (;;) {
      zs.next_out = buf.data();
      zs.avail_out = static_cast<uInt>(buf.size());
      const int r = inflate(&zs, Z_NO_FLUSH);
      d.bytes.append(reinterpret_cast<char*>(buf.data()), buf.size() - zs.avail_out);
      if (d.bytes.size() > cap) {
        d.capped = true;
        good = false;
        break;
      }
      if (r == Z_STREAM_END) break;
      if (r != Z_OK) {  // damaged, or cut short (Z_BUF_ERROR)
        good = false;
        break;
      }
    }
    at = in.size() - zs.avail_in;
  }
  inflateEnd(&zs);
  d.ok = good;
  return d;
}

#if defined(PEAKLOOM_HAVE_ZSTD)
// zstd's streaming decoder on the whole stream: it must end on a frame end.
Decoded unzstdAll(std::string_view in, size_t cap) {
  Decoded d;
  ZSTD_DCtx* dctx = ZSTD_createDCtx();
  std::vector<char> buf(1 << 16);
  ZSTD_inBuffer ib{in.data(), in.size(), 0};
  for (;;) {
    ZSTD_outBuffer ob{buf.data(), buf.size(), 0};
    const size_t before = ib.pos;
    const size_t r = ZSTD_decompressStream(dctx, &ob, &ib);
    if (ZSTD_isError(r)) break;
    d.bytes.append(buf.data(), ob.pos);
    if (d.bytes.size() > cap) {
      d.capped = true;
      break;
    }
    if (ib.pos == ib.size && r == 0) {
      d.ok = true;
      break;
    }
    if (ib.pos == before && ob.pos == 0) break;  // cut short
  }
  ZSTD_freeDCtx(dctx);
  return d;
}
#endif

// Our source, read cap bytes at a time up to limit bytes.
struct Ours {
  std::string bytes, why;
  bool ok = false, failed = false;
  InputFormat format = InputFormat::Plain;
};

Ours readOurs(const std::string& path, const SourceSizes& sizes, size_t readCap, size_t limit) {
  Ours o;
  ByteSourcePtr src = openSourceSized(path, sizes);
  FUZZ_CHECK(src != nullptr, "the input does not open");
  o.format = src->format();
  std::vector<char> buf(readCap);
  while (o.bytes.size() <= limit) {
    const long n = src->read(buf.data(), buf.size());
    FUZZ_CHECK(n >= -1 && n <= static_cast<long>(readCap), "read gave " + std::to_string(n));
    if (n <= 0) {
      o.ok = n == 0;
      o.failed = n < 0;
      // The end and a failure are for good.
      FUZZ_CHECK(src->read(buf.data(), buf.size()) == n, "read after the end");
      FUZZ_CHECK(o.failed == !src->error().empty(), "error text: " + src->error());
      o.why = src->error();
      break;
    }
    o.bytes.append(buf.data(), static_cast<size_t>(n));
  }
  return o;  // an unfinished source is dropped while its decoder may still run
}

// --- Building streams --------------------------------------------------------

std::string gzipMember(std::string_view data, uint8_t flags, int level) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  gz_header h{};
  std::string extra = "AB\x03\x00xyz", name = "in.tsv", comment = "a comment";
  if (flags & 1) h.name = reinterpret_cast<Bytef*>(name.data());
  if (flags & 2) h.comment = reinterpret_cast<Bytef*>(comment.data());
  if (flags & 4) {
    h.extra = reinterpret_cast<Bytef*>(extra.data());
    h.extra_len = static_cast<uInt>(extra.size());
  }
  h.hcrc = (flags & 8) ? 1 : 0;
  h.os = 3;
  deflateSetHeader(&zs, &h);
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64 + extra.size() +
                      name.size() + comment.size(),
                  '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&zs, Z_FINISH);
  FUZZ_CHECK(r == Z_STREAM_END, "deflate");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void putLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

#if defined(PEAKLOOM_HAVE_ZSTD)
std::string zstdFrame(std::string_view data, uint8_t flags, int level) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, flags & 1);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, (flags >> 1) & 1);
  std::string out(ZSTD_compressBound(data.size()), '\0');
  const size_t n = ZSTD_compress2(cctx, out.data(), out.size(), data.data(), data.size());
  FUZZ_CHECK(!ZSTD_isError(n), "ZSTD_compress2");
  out.resize(n);
  ZSTD_freeCCtx(cctx);
  return out;
}
#endif

// Mode 1 gzip, 2 bgzip, 3 zstd: the payload in 1 to 4 members or frames,
// with empty ones, header fields, skippable frames; for bgzip perhaps a
// member's stated size made wrong; then one change (changed tells whether
// one was made, sameAtEveryThreadCount whether the outcome must not depend
// on the number of threads: intact or cut bgzip, or a wrong size).
std::string buildStream(int mode, ByteCursor& in, bool& changed, bool& sameAtEveryThreadCount) {
  const uint8_t shape = in.u8(), flags = in.u8(), change = in.u8();
  const uint16_t where = in.u16();
  const std::string_view payload = in.rest();
  const size_t parts = 1 + (shape & 3);
  const int level = 1 + (shape >> 2) % 9;
  std::string s;
  std::vector<size_t> starts;  // of the members (bgzip)
  for (size_t k = 0; k < parts; ++k) {
    starts.push_back(s.size());
    const std::string_view part = payload.substr(
        payload.size() * k / parts, payload.size() * (k + 1) / parts - payload.size() * k / parts);
    if (mode == 1) {
      s += gzipMember(part, static_cast<uint8_t>(flags >> k), level);
      if ((shape & 0x40) && k == 0) s += gzipMember("", 0, level);
    } else if (mode == 2) {
      s += bgzfBlockOf(part, level);
    } else {
#if defined(PEAKLOOM_HAVE_ZSTD)
      s += zstdFrame(part, static_cast<uint8_t>(flags >> k), level);
      if ((shape & 0x40) && k + 1 < parts) {  // a skippable frame between frames
        s += std::string("\x50\x2a\x4d\x18\x03\x00\x00\x00skp", 11);
      }
#else
      s += std::string(part);
#endif
    }
  }
  if (mode == 2 && (shape & 0x80)) {  // the empty end-of-file block
    s += std::string(
        "\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00\x42\x43\x02\x00\x1b\x00\x03\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00",
        28);
  }
  changed = false;
  sameAtEveryThreadCount = false;
  if (s.empty()) return s;
  bool resized = false;
  if (mode == 2 && (flags & 1)) {
    // A wrong BSIZE: a little off, the largest, or taking in the next member.
    starts.push_back(s.size());
    const size_t m = (flags >> 1) % parts;
    const long size = static_cast<long>(starts[m + 1] - starts[m]);
    const long next = m + 2 < starts.size() ? static_cast<long>(starts[m + 2] - starts[m + 1]) : 0;
    const long wrong[] = {size + 10, size - 10, 0x10000, size + next, size + 1, size - 1, 30, 1};
    const long v = std::clamp<long>(wrong[(flags >> 3) & 7], 1, 0x10000) - 1;
    s[starts[m] + 16] = static_cast<char>(v & 0xff);
    s[starts[m] + 17] = static_cast<char>((v >> 8) & 0xff);
    resized = true;
  }
  changed = (change & 7) >= 3 || resized;
  sameAtEveryThreadCount = mode == 2 && ((change & 7) < 3 || (change & 7) == 4);
  const size_t at = where % s.size();
  const char value = static_cast<char>((change >> 3) | 1);
  switch (change & 7) {
    case 3:
      s[at] = static_cast<char>(s[at] ^ value);
      break;
    case 4:
      s.resize(at);
      break;
    case 5:
      s += value;
      break;
    case 6:
      s.insert(at, 1, value);
      break;
    case 7:
      s.erase(at, 1);
      break;
    default:
      break;  // unchanged
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr size_t kRead[] = {1, 2, 3, 7, 16, 64, 100, 512, 4096, 65536};
  static constexpr size_t kSlot[] = {1, 2, 5, 16, 100, 1000, 4096, 65536};
  static constexpr size_t kCap[] = {1, 2, 3, 64, 100, 4096, 65536, 1 << 20};
  ByteCursor in(data, size);
  SourceSizes sizes;
  sizes.readBlock = kRead[in.u8() % 10];
  sizes.slotBytes = kSlot[in.u8() % 8];
  const uint8_t slots = in.u8();
  sizes.slots = 1 + slots % 4;
  sizes.threads = 1 + (slots >> 2) % 3;
  // A stream decoded by the reader itself, or by a thread of its own.
  sizes.decodeInCaller = (slots >> 4) & 1;
  const size_t readCap = kCap[in.u8() % 8];
  const int mode = in.u8() % 4;
  bool changed = true, sameAtEveryThreadCount = false;
  const std::string stream =
      mode == 0 ? std::string(in.rest()) : buildStream(mode, in, changed, sameAtEveryThreadCount);

  // Tiny buffers hand over every few bytes: keep the output they carry short.
  const size_t limit =
      std::clamp(std::min(sizes.slotBytes, readCap) * size_t{4096}, size_t{1} << 14, kMaxOut);
  const MemFile file(stream);
  sizes.chunkBytes = sizes.slotBytes;
  const Ours ours = readOurs(file.path(), sizes, readCap, limit);
  if (sizes.threads > 1 && ours.bytes.size() <= limit) {
    // Taken in pieces side by side after a first read, as the reader takes
    // them: the same bytes and the same end.
    ByteSourcePtr src = openSourceSized(file.path(), sizes);
    FUZZ_CHECK(src != nullptr, "the input does not open again");
    const PieceDrain p = drainPieces(*src, readCap, readCap, sizes.threads);
    FUZZ_CHECK(p.bytes == ours.bytes, "pieces: other bytes than read()");
    FUZZ_CHECK(p.failed == ours.failed, "pieces: another end than read()");
  }
  const auto* head = reinterpret_cast<const unsigned char*>(stream.data());
  const InputFormat format = detectFormat(head, std::min(stream.size(), kFormatProbeBytes));
  FUZZ_CHECK(ours.format == format, "format");

  Decoded ref;
  switch (format) {
    case InputFormat::Plain:
      FUZZ_CHECK(ours.ok && ours.bytes == stream, "plain bytes changed");
      return 0;
    case InputFormat::Gzip:
      ref = gunzipAll(stream, limit);
      break;
    case InputFormat::Zstd:
#if defined(PEAKLOOM_HAVE_ZSTD)
      ref = unzstdAll(stream, limit);
#endif
      break;
  }
  if (sameAtEveryThreadCount && sizes.threads > 1 && ours.bytes.size() <= limit) {
    // Intact, cut short, or with a wrong stated size: what one thread reads.
    SourceSizes one = sizes;
    one.threads = 1;
    const Ours o = readOurs(file.path(), one, readCap, limit);
    FUZZ_CHECK(o.bytes == ours.bytes, "bgzip: other bytes than with one thread");
    FUZZ_CHECK(o.failed == ours.failed && o.why == ours.why,
               "bgzip: another end than with one thread: " + ours.why + " / " + o.why);
  }
  if (ref.ok && !ours.ok && sizes.threads > 1 && changed) {
    // Members inflated side by side trust each BGZF block's stated size; a
    // damaged size that still leaves valid gzip makes them fail, never give
    // other bytes. Read one member after the other, such a file is whole.
    FUZZ_CHECK(ref.bytes.compare(0, ours.bytes.size(), ours.bytes) == 0,
               "bgzip side by side: other bytes before the failure");
    sizes.threads = 1;
    const Ours one = readOurs(file.path(), sizes, readCap, limit);
    FUZZ_CHECK(one.ok && one.bytes == ref.bytes, "bgzip read member by member: other bytes");
    return 0;
  }
  if (ref.ok) {
    FUZZ_CHECK(ours.ok, std::string(formatName(format)) + ": the reference decodes " +
                            std::to_string(ref.bytes.size()) + " bytes, ours fails after " +
                            std::to_string(ours.bytes.size()));
    FUZZ_CHECK(ours.bytes == ref.bytes, std::string(formatName(format)) + ": other bytes");
  }
  return 0;
}
