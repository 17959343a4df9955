#include "io/decompress.h"

#include <algorithm>
#include <climits>
#include <vector>

#if defined(PEAKLOOM_HAVE_ISAL)
#include <isa-l/igzip_lib.h>
#elif defined(PEAKLOOM_HAVE_ZLIB)
#include <zlib.h>
#endif
#include <cstring>
#if defined(PEAKLOOM_HAVE_ZSTD)
#include <zstd.h>
#endif

namespace {

constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};
constexpr unsigned char kZstdMagic[4] = {0x28, 0xb5, 0x2f, 0xfd};
// A skippable frame, which a zstd file may start with: 0x184D2A50 to
// 0x184D2A5F, little-endian.
constexpr unsigned char kZstdSkippable[3] = {0x2a, 0x4d, 0x18};

// Zero bytes after the last member or frame (block padding) are no data:
// skips them. False when another byte follows them.
bool skipPadding(const unsigned char*& in, size_t& inLen) {
  while (inLen > 0 && *in == 0) {
    ++in;
    --inLen;
  }
  return inLen == 0;
}

// The decoders take at most this much per call: their counters are 32-bit.
constexpr size_t kMaxStep = UINT_MAX;

// Between two members only another gzip member may follow: anything else is
// trailing garbage. Returns 1 for a member start, 0 when more bytes are
// needed to tell, -1 for garbage.
int memberStart(const unsigned char* in, size_t inLen) {
  if (inLen >= 1 && in[0] != kGzipMagic[0]) return -1;
  if (inLen >= 2 && in[1] != kGzipMagic[1]) return -1;
  return inLen >= 2 ? 1 : 0;
}

#if defined(PEAKLOOM_HAVE_ISAL)

struct GzipDecoder final : Decoder {
  GzipDecoder() { isal_inflate_init(&st_); }

  bool run(const unsigned char*& in, size_t& inLen, unsigned char*& out, size_t& outLen) override {
    for (;;) {
      if (phase_ == Phase::Padding || (phase_ == Phase::Between && inLen > 0 && *in == 0)) {
        phase_ = Phase::Padding;
        return skipPadding(in, inLen);
      }
      if (phase_ == Phase::Between) {
        int start = memberStart(in, inLen);
        if (start < 0) return false;
        if (start == 0) return true;
        isal_inflate_reset(&st_);
        // The header is read apart, into a record that lives across calls:
        // the library's own header reading inside isal_inflate forgets the
        // header flags when a header arrives in pieces.
        isal_gzip_header_init(&hdr_);
        st_.crc_flag = ISAL_GZIP_NO_HDR_VER;  // checks the CRC and length trailer
        phase_ = Phase::Header;
      }
      st_.next_in = const_cast<unsigned char*>(in);
      st_.avail_in = static_cast<uint32_t>(std::min(inLen, kMaxStep));
      const uint32_t inBefore = st_.avail_in;
      if (phase_ == Phase::Header) {
        int r = isal_read_gzip_header(&st_, &hdr_);
        size_t used = inBefore - st_.avail_in;
        in += used;
        inLen -= used;
        if (r == ISAL_END_INPUT) return true;
        if (r != ISAL_DECOMP_OK) return false;
        phase_ = Phase::Body;
        continue;
      }
      if (outLen == 0) return true;
      st_.next_out = out;
      st_.avail_out = static_cast<uint32_t>(std::min(outLen, kMaxStep));
      const uint32_t outBefore = st_.avail_out;
      int r = isal_inflate(&st_);
      // On damaged data the library can write bytes it copied from before the
      // start of the data (memory it never wrote) before it reports the
      // damage: the output of a failing call is not handed on.
      if (r != ISAL_DECOMP_OK) return false;
      size_t used = inBefore - st_.avail_in, made = outBefore - st_.avail_out;
      in += used;
      inLen -= used;
      out += made;
      outLen -= made;
      // On finishing a member the library hands back the bytes it read ahead,
      // so the next member starts at `in`.
      if (st_.block_state == ISAL_BLOCK_FINISH) {
        phase_ = Phase::Between;
        continue;
      }
      if (used == 0 && made == 0) return true;
    }
  }

  bool atBoundary() const override { return phase_ == Phase::Between || phase_ == Phase::Padding; }

 private:
  enum class Phase { Between, Header, Body, Padding };
  // Zeroed: on damaged data the library reads parts of its state it has not
  // written, which must not depend on what the memory held before.
  inflate_state st_{};
  isal_gzip_header hdr_{};
  Phase phase_ = Phase::Between;
};

#elif defined(PEAKLOOM_HAVE_ZLIB)

struct GzipDecoder final : Decoder {
  GzipDecoder() { ok_ = inflateInit2(&zs_, 15 + 32) == Z_OK; }
  ~GzipDecoder() override {
    if (ok_) inflateEnd(&zs_);
  }

  bool run(const unsigned char*& in, size_t& inLen, unsigned char*& out, size_t& outLen) override {
    if (!ok_) return false;
    for (;;) {
      if (padding_ || (!inMember_ && inLen > 0 && *in == 0)) {
        padding_ = true;
        return skipPadding(in, inLen);
      }
      if (!inMember_) {
        int start = memberStart(in, inLen);
        if (start < 0) return false;
        if (start == 0) return true;
        if (inflateReset(&zs_) != Z_OK) return false;
        inMember_ = true;
      }
      if (outLen == 0) return true;
      zs_.next_in = const_cast<unsigned char*>(in);
      zs_.avail_in = static_cast<uInt>(std::min(inLen, kMaxStep));
      zs_.next_out = out;
      zs_.avail_out = static_cast<uInt>(std::min(outLen, kMaxStep));
      uInt inBefore = zs_.avail_in, outBefore = zs_.avail_out;
      int r = inflate(&zs_, Z_NO_FLUSH);
      size_t used = inBefore - zs_.avail_in, made = outBefore - zs_.avail_out;
      in += used;
      inLen -= used;
      out += made;
      outLen -= made;
      if (r == Z_STREAM_END) {
        inMember_ = false;
        continue;
      }
      if (r == Z_BUF_ERROR) return true;  // no progress possible without more data
      if (r != Z_OK) return false;
      if (used == 0 && made == 0) return true;
    }
  }

  bool atBoundary() const override { return !inMember_; }

 private:
  z_stream zs_{};
  bool ok_ = false;
  bool inMember_ = false;
  bool padding_ = false;
};

#endif

#if defined(PEAKLOOM_HAVE_ZSTD)

// Decodes into a buffer of its own, of one size, and copies out from there:
// the bytes made before an error then do not depend on the room the caller
// gives (the library keeps back a block it decodes straight into a large
// output when the frame's checksum fails).
struct ZstdDecoder final : Decoder {
  ZstdDecoder() : dctx_(ZSTD_createDCtx()), stage_(ZSTD_DStreamOutSize()) {}
  ~ZstdDecoder() override { ZSTD_freeDCtx(dctx_); }

  bool run(const unsigned char*& in, size_t& inLen, unsigned char*& out, size_t& outLen) override {
    if (dctx_ == nullptr) return false;
    for (;;) {
      if (stagedAt_ < staged_) {
        const size_t k = std::min(outLen, staged_ - stagedAt_);
        std::memcpy(out, stage_.data() + stagedAt_, k);
        stagedAt_ += k;
        out += k;
        outLen -= k;
        if (stagedAt_ < staged_) return true;
      }
      if (failed_) return false;
      if (padding_ || (boundary_ && inLen > 0 && *in == 0)) {
        padding_ = true;
        return skipPadding(in, inLen);
      }
      if (outLen == 0) return true;
      ZSTD_inBuffer ib{in, inLen, 0};
      ZSTD_outBuffer ob{stage_.data(), stage_.size(), 0};
      size_t r = ZSTD_decompressStream(dctx_, &ob, &ib);
      in += ib.pos;
      inLen -= ib.pos;
      staged_ = ob.pos;
      stagedAt_ = 0;
      // The bytes made before the error go out first.
      if (ZSTD_isError(r)) {
        failed_ = true;
        continue;
      }
      // A call without progress says nothing about the frame.
      if (ib.pos == 0 && ob.pos == 0) return true;
      // 0: a frame is complete and flushed; the next bytes start a new frame.
      boundary_ = r == 0;
    }
  }

  bool atBoundary() const override { return boundary_ && stagedAt_ == staged_; }

 private:
  ZSTD_DCtx* dctx_;
  std::vector<unsigned char> stage_;
  size_t staged_ = 0, stagedAt_ = 0;
  bool boundary_ = true;
  bool padding_ = false;
  bool failed_ = false;
};

#endif

}  // namespace

const char* formatName(InputFormat format) {
  switch (format) {
    case InputFormat::Gzip:
      return "gzip";
    case InputFormat::Zstd:
      return "zstd";
    case InputFormat::Plain:
      break;
  }
  return "plain";
}

InputFormat detectFormat(const unsigned char* head, size_t n) {
  if (n >= 2 && std::equal(kGzipMagic, kGzipMagic + 2, head)) return InputFormat::Gzip;
  if (n >= 4 && std::equal(kZstdMagic, kZstdMagic + 4, head)) return InputFormat::Zstd;
  if (n >= 4 && (head[0] & 0xf0) == 0x50 &&
      std::equal(kZstdSkippable, kZstdSkippable + 3, head + 1))
    return InputFormat::Zstd;
  return InputFormat::Plain;
}

std::unique_ptr<Decoder> makeDecoder(InputFormat format) {
  switch (format) {
    case InputFormat::Gzip:
#if defined(PEAKLOOM_HAVE_ISAL) || defined(PEAKLOOM_HAVE_ZLIB)
      return std::make_unique<GzipDecoder>();
#else
      return nullptr;
#endif
    case InputFormat::Zstd:
#if defined(PEAKLOOM_HAVE_ZSTD)
      return std::make_unique<ZstdDecoder>();
#else
      return nullptr;
#endif
    case InputFormat::Plain:
      break;
  }
  return nullptr;
}

namespace {

uint32_t le16(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

}  // namespace

int bgzfMember(const unsigned char* in, size_t n, size_t& blockSize, size_t& headerSize) {
  // ID1 ID2 CM FLG MTIME(4) XFL OS XLEN(2), then XLEN bytes of subfields.
  constexpr unsigned char kFlagExtra = 0x04, kOtherFlags = 0xFB;
  if (n >= 1 && in[0] != kGzipMagic[0]) return -1;
  if (n >= 2 && in[1] != kGzipMagic[1]) return -1;
  if (n >= 3 && in[2] != 8) return -1;
  if (n >= 4 && ((in[3] & kFlagExtra) == 0 || (in[3] & kOtherFlags) != 0)) return -1;
  if (n < 12) return 0;
  const size_t xlen = le16(in + 10);
  if (n < 12 + xlen) return 0;
  for (size_t at = 12; at + 4 <= 12 + xlen;) {
    const size_t slen = le16(in + at + 2);
    if (in[at] == 'B' && in[at + 1] == 'C' && slen == 2 && at + 6 <= 12 + xlen) {
      blockSize = size_t{le16(in + at + 4)} + 1;
      headerSize = 12 + xlen;
      // Room for the header, the deflate data and the 8-byte trailer.
      return blockSize >= headerSize + 8 ? 1 : -1;
    }
    at += 4 + slen;
  }
  return -1;
}

bool inflateBgzfMember(const unsigned char* member, size_t blockSize, size_t headerSize,
                       unsigned char* out, size_t outCap, size_t& outLen) {
  const unsigned char* trailer = member + blockSize - 8;
  const size_t isize = le32(trailer + 4);
  if (isize > kBgzfMaxBlock) return false;
#if defined(PEAKLOOM_HAVE_ISAL)
  inflate_state st;
  isal_inflate_init(&st);
  st.crc_flag = ISAL_GZIP_NO_HDR_VER;  // checks the CRC and length trailer
  st.next_in = const_cast<unsigned char*>(member + headerSize);
  st.avail_in = static_cast<uint32_t>(blockSize - headerSize);
  const uint32_t room = static_cast<uint32_t>(std::min<size_t>(outCap, UINT32_MAX));
  st.next_out = out;
  st.avail_out = room;
  // The whole member is at hand and the room is enough for any member: one
  // call, decoding straight into the output.
  if (isal_inflate_stateless(&st) != ISAL_DECOMP_OK || st.block_state != ISAL_BLOCK_FINISH)
    return false;
  outLen = room - st.avail_out;
  return outLen == isize && st.avail_in == 0;
#elif defined(PEAKLOOM_HAVE_ZLIB)
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  zs.next_in = const_cast<unsigned char*>(member + headerSize);
  zs.avail_in = static_cast<uInt>(blockSize - headerSize - 8);
  const uInt room = static_cast<uInt>(std::min<size_t>(outCap, UINT32_MAX));
  zs.next_out = out;
  zs.avail_out = room;
  const int r = inflate(&zs, Z_FINISH);
  outLen = room - zs.avail_out;
  const bool whole = r == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  return whole && outLen == isize && crc32(0, out, static_cast<uInt>(outLen)) == le32(trailer);
#else
  (void)trailer;
  (void)out;
  (void)outCap;
  (void)outLen;
  return false;
#endif
}
