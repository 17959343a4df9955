#include "io/source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/source_sizes.h"
#include "support/drain_pieces.h"
#include "support/run_binary.h"

namespace {

const std::string kFixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/source/";

// The same text in every form the reader accepts.
const char* const kForms[] = {"sim.tsv",     "sim.tsv.gz",  "sim_multi.tsv.gz",
                              "sim.tsv.bgz", "sim.tsv.zst", "sim_multi.tsv.zst"};

struct Drained {
  std::string bytes;
  bool failed = false;
};

Drained drain(ByteSource& src, size_t cap) {
  Drained d;
  std::vector<char> buf(cap);
  for (;;) {
    long n = src.read(buf.data(), cap);
    if (n < 0) {
      d.failed = true;
      // An error stays an error.
      EXPECT_EQ(src.read(buf.data(), cap), -1);
      return d;
    }
    if (n == 0) return d;
    EXPECT_LE(static_cast<size_t>(n), cap);
    d.bytes.append(buf.data(), static_cast<size_t>(n));
  }
}

Drained drainFile(const std::string& path, const SourceSizes& sizes = {},
                  size_t cap = size_t{1} << 20) {
  ByteSourcePtr src = openSourceSized(path, sizes);
  if (!src) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  return drain(*src, cap);
}

std::string plainText() { return readFile(kFixtures + "sim.tsv"); }

TEST(SourceFormats, EveryFormGivesThePlainBytes) {
  const std::string plain = plainText();
  ASSERT_GT(plain.size(), 40000u);
  for (const char* form : kForms) {
    Drained d = drainFile(kFixtures + form);
    EXPECT_FALSE(d.failed) << form;
    EXPECT_TRUE(d.bytes == plain) << form;
  }
}

// Reads, hand-over buffers and caller reads that cut members, headers,
// trailers and frames at every kind of place.
TEST(SourceFormats, SmallBuffersGiveTheSameBytes) {
  struct Case {
    SourceSizes sizes;
    size_t cap;
  };
  const Case cases[] = {
      {{size_t{1} << 20, size_t{1} << 20, 3}, 7},
      {{1, 4096, 2}, 4096},
      {{7, 13, 1}, 5},
      {{13, 7, 2}, 1},
      {{4093, 65521, 3}, 65536},
      // BGZF members inflated side by side (other gzip as before).
      {{size_t{1} << 20, size_t{1} << 20, 3, 2}, 4096},
      {{1, 7, 1, 3}, 5},
      {{4093, 100000, 2, 3}, 1},
      // Decoded by the reader itself, without a thread (gzip and zstd).
      {{.readBlock = 7, .slotBytes = 13, .slots = 1, .decodeInCaller = true}, 5},
      {{.readBlock = 4093, .slotBytes = 65521, .slots = 1, .decodeInCaller = true}, 65536},
  };
  const std::string plain = plainText();
  for (const char* form : kForms) {
    for (const Case& c : cases) {
      Drained d = drainFile(kFixtures + form, c.sizes, c.cap);
      EXPECT_FALSE(d.failed) << form << " block " << c.sizes.readBlock;
      EXPECT_TRUE(d.bytes == plain) << form << " block " << c.sizes.readBlock << " slot "
                                    << c.sizes.slotBytes << " cap " << c.cap;
    }
  }
}

// Plain files in chunks and BGZF files in inflated buffers, taken as pieces
// by several threads after some bytes were read, give the same bytes; the
// other forms give no pieces and are read on.
TEST(SourcePieces, EveryFormGivesThePlainBytes) {
  struct Case {
    SourceSizes sizes;
    size_t readFirst;
  };
  const Case cases[] = {
      {{size_t{1} << 20, size_t{1} << 20, 3, 2}, 0},
      {{size_t{1} << 20, size_t{1} << 20, 3, 2}, 70000},
      {{4093, 1000, 2, 3, 1000}, 1},
      {{1, 7, 1, 3, 7}, 5000},
      {{64, 100000, 2, 2, 100000}, 100000000},
  };
  const std::string plain = plainText();
  for (const char* form : kForms) {
    const bool inPieces = std::string(form) == "sim.tsv" || std::string(form) == "sim.tsv.bgz";
    for (const Case& c : cases) {
      for (int threads : {1, 2}) {
        ByteSourcePtr src = openSourceSized(kFixtures + form, c.sizes);
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(src->inPieces(), inPieces) << form;
        const PieceDrain d = drainPieces(*src, c.readFirst, 4096, threads);
        EXPECT_FALSE(d.failed) << form;
        if (inPieces) {
          EXPECT_EQ(d.inPieces, c.readFirst < plain.size()) << form;
        }
        EXPECT_TRUE(d.bytes == plain) << form << " read first " << c.readFirst << " slot "
                                      << c.sizes.slotBytes << " threads " << threads;
      }
    }
  }
}

// The format comes from the first bytes only; too short a magic is text.
TEST(SourceFormats, ShortAndEmptyInputs) {
  struct Case {
    std::string bytes;
    bool failed;
  };
  const Case cases[] = {
      {"", false},
      {"\x1f", false},
      {std::string("\x28\xb5\x2f", 3), false},
      {"ab\n", false},
      {"CHR\tBP\tP\n1\t100\t0.5", false},
      {"\x1f\x8b", true},
      {std::string("\x28\xb5\x2f\xfd", 4), true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("in"), c.bytes);
    Drained d = drainFile(dir.file("in"), {}, 3);
    EXPECT_EQ(d.failed, c.failed) << c.bytes;
    if (!c.failed) {
      EXPECT_EQ(d.bytes, c.bytes);
    }
  }
  for (const char* empty : {"empty.gz", "empty.zst"}) {
    Drained d = drainFile(kFixtures + empty);
    EXPECT_FALSE(d.failed) << empty;
    EXPECT_EQ(d.bytes, "") << empty;
  }
}

TEST(SourceFormats, MissingFileOrDirectoryDoesNotOpen) {
  TempDir dir;
  EXPECT_EQ(openSource(dir.file("absent.gz")), nullptr);
  EXPECT_EQ(openSource(dir.path), nullptr);
  EXPECT_EQ(openSource(""), nullptr);
}

// A damaged compressed input fails. Cut short or followed by garbage, it
// first gives at most the good bytes before the damage; damaged data inside a
// stream can only be caught by the check at the stream's end.
TEST(SourceErrors, DamagedInputsFail) {
  const std::string gz = readFile(kFixtures + "sim.tsv.gz");
  const std::string multi = readFile(kFixtures + "sim_multi.tsv.gz");
  const std::string bgz = readFile(kFixtures + "sim.tsv.bgz");
  const std::string zst = readFile(kFixtures + "sim.tsv.zst");
  const std::string zmulti = readFile(kFixtures + "sim_multi.tsv.zst");
  auto flip = [](std::string s, size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool goodPrefix;
  };
  const Case cases[] = {
      {"gzip header only", gz.substr(0, 20), true},
      {"gzip cut in the data", gz.substr(0, gz.size() / 2), true},
      {"gzip without trailer", gz.substr(0, gz.size() - 8), true},
      {"gzip short by one byte", gz.substr(0, gz.size() - 1), true},
      {"gzip crc mismatch", flip(gz, gz.size() - 6), false},
      {"gzip length mismatch", flip(gz, gz.size() - 2), false},
      {"gzip damaged data", flip(gz, gz.size() / 2), false},
      {"gzip trailing text", gz + "garbage\n", true},
      {"gzip trailing zeros then text", gz + std::string(4, '\0') + "x", true},
      {"gzip trailing half magic", gz + "\x1f", true},
      {"gzip trailing magic only", gz + "\x1f\x8b", true},
      {"second member cut", multi.substr(0, multi.size() * 2 / 3), true},
      {"bgzip cut in a member", bgz.substr(0, bgz.size() - 40), true},
      {"bgzip damaged member", flip(bgz, 4096), false},
      {"bgzip damaged last member", flip(bgz, bgz.size() - 40), false},
      {"bgzip trailing text", bgz + "garbage\n", true},
      {"zstd cut in the frame", zst.substr(0, zst.size() / 2), true},
      {"zstd short by one byte", zst.substr(0, zst.size() - 1), true},
      {"zstd damaged data", flip(zst, zst.size() / 2), false},
      {"zstd damaged checksum", flip(zst, zst.size() - 1), false},
      {"zstd trailing text", zst + "garbage\n", true},
      {"zstd trailing zeros then a frame", zst + std::string(3, '\0') + zst, true},
      {"bgzip trailing zeros then text", bgz + std::string(600, '\0') + "\x01", true},
      {"zstd second frame cut", zmulti.substr(0, zmulti.size() * 2 / 3), true},
  };
  const std::string plain = plainText();
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file("in"), c.bytes);
    for (SourceSizes sizes :
         {SourceSizes{}, SourceSizes{512, 1000, 2}, SourceSizes{512, 1000, 2, 3},
          SourceSizes{.readBlock = 512, .slotBytes = 1000, .slots = 1, .decodeInCaller = true}}) {
      Drained d = drainFile(dir.file("in"), sizes);
      EXPECT_TRUE(d.failed) << c.what;
      if (c.goodPrefix) {
        EXPECT_EQ(d.bytes, plain.substr(0, d.bytes.size())) << c.what;
      }
      // Taken in pieces, the same bytes and the same reason.
      ByteSourcePtr src = openSourceSized(dir.file("in"), sizes);
      ASSERT_NE(src, nullptr);
      const PieceDrain p = drainPieces(*src, 100, 64, 2);
      EXPECT_TRUE(p.failed) << c.what;
      EXPECT_EQ(p.bytes, d.bytes) << c.what;
      EXPECT_FALSE(p.why.empty()) << c.what;
    }
  }
}

// Zero bytes after the last member or frame (tape or block padding) are no
// data, whether the members are inflated side by side or not.
TEST(SourceFormats, ZeroPaddingAfterTheDataIsIgnored) {
  const std::string plain = plainText();
  TempDir dir;
  for (const char* form : kForms) {
    if (std::string(form) == "sim.tsv") continue;
    for (size_t zeros : {size_t{1}, size_t{512}, size_t{70000}}) {
      writeFile(dir.file("in"), readFile(kFixtures + form) + std::string(zeros, '\0'));
      for (int threads : {1, 2, 3}) {
        for (SourceSizes sizes : {SourceSizes{}, SourceSizes{7, 1000, 2}}) {
          sizes.threads = threads;
          Drained d = drainFile(dir.file("in"), sizes, 4096);
          EXPECT_FALSE(d.failed) << form << " zeros " << zeros << " threads " << threads;
          EXPECT_TRUE(d.bytes == plain) << form << " zeros " << zeros << " threads " << threads;
          ByteSourcePtr src = openSourceSized(dir.file("in"), sizes);
          ASSERT_NE(src, nullptr);
          const PieceDrain p = drainPieces(*src, 100, 64, threads);
          EXPECT_FALSE(p.failed) << form << " zeros " << zeros << " threads " << threads;
          EXPECT_TRUE(p.bytes == plain) << form << " zeros " << zeros << " threads " << threads;
        }
      }
    }
  }
}

// pzstd starts its files with a skippable frame: they are zstd all the same.
TEST(SourceFormats, ZstdStartingWithASkippableFrame) {
  const std::string plain = plainText();
  TempDir dir;
  for (char magic : {'\x50', '\x5a', '\x5f'}) {
    std::string skippable =
        std::string(1, magic) + std::string("\x2a\x4d\x18\x04\x00\x00\x00sk\x00p", 11);
    writeFile(dir.file("in"), skippable + readFile(kFixtures + "sim_multi.tsv.zst"));
    ByteSourcePtr src = openSource(dir.file("in"));
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->format(), InputFormat::Zstd);
    Drained d = drainFile(dir.file("in"));
    EXPECT_FALSE(d.failed);
    EXPECT_TRUE(d.bytes == plain);
  }
  // Not a skippable frame's magic: plain text.
  writeFile(dir.file("in"), std::string("\x60\x2a\x4d\x18", 4) + "text\n");
  EXPECT_EQ(openSource(dir.file("in"))->format(), InputFormat::Plain);
}

// A wrong BGZF block size leaves valid gzip data: it is read whole, member
// after member, however many threads inflate the members.
TEST(SourceErrors, WrongBgzfBlockSize) {
  std::string bgz = readFile(kFixtures + "sim.tsv.bgz");
  bgz[16] = static_cast<char>(bgz[16] ^ 0x10);
  const std::string plain = plainText();
  TempDir dir;
  writeFile(dir.file("in"), bgz);
  for (int threads : {1, 2, 3}) {
    SourceSizes sizes;
    sizes.threads = threads;
    Drained d = drainFile(dir.file("in"), sizes);
    EXPECT_FALSE(d.failed) << threads;
    EXPECT_TRUE(d.bytes == plain) << threads;
    ByteSourcePtr src = openSourceSized(dir.file("in"), sizes);
    ASSERT_NE(src, nullptr);
    const PieceDrain p = drainPieces(*src, 10, 64, threads);
    EXPECT_FALSE(p.failed) << threads;
    EXPECT_TRUE(p.bytes == plain) << threads;
  }
}

// A file that starts as BGZF and goes on with ordinary gzip members is read
// whole, whether its members are inflated side by side or not.
TEST(SourceFormats, BgzfFollowedByOtherGzip) {
  const std::string plain = plainText();
  TempDir dir;
  writeFile(dir.file("in"), readFile(kFixtures + "sim.tsv.bgz") +
                                readFile(kFixtures + "sim.tsv.gz") +
                                readFile(kFixtures + "sim.tsv.bgz"));
  for (int threads : {1, 2, 4}) {
    SourceSizes sizes;
    sizes.threads = threads;
    Drained d = drainFile(dir.file("in"), sizes, 3000);
    EXPECT_FALSE(d.failed) << threads;
    EXPECT_TRUE(d.bytes == plain + plain + plain) << threads;
  }
}

// A gzip member whose data refer back to before their start (found by
// fuzzing): the 12 bytes before the damage may come out, never the bytes the
// library copied from memory it had not written (they changed from run to run).
TEST(SourceErrors, ReferenceBeforeTheStartGivesNoMadeUpBytes) {
  const unsigned char member[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                                  0x33, 0x34, 0xe4, 0x34, 0xe0, 0x34, 0x4c, 0xd5, 0x35, 0xf5,
                                  0x3a, 0xe4, 0x34, 0x02, 0xb3, 0xcc, 0xb8, 0x8c, 0x38, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8d, 0xc1, 0x2c};
  const std::string good = "11\t0\t1e-5J\xc2\x42";  // what zlib decodes before the damage
  TempDir dir;
  writeFile(dir.file("in"), std::string(reinterpret_cast<const char*>(member), sizeof member));
  for (SourceSizes sizes : {SourceSizes{}, SourceSizes{4096, 100, 3}, SourceSizes{1, 1, 1}}) {
    const Drained d = drainFile(dir.file("in"), sizes);
    EXPECT_TRUE(d.failed);
    EXPECT_EQ(d.bytes, good.substr(0, d.bytes.size())) << sizes.readBlock;
  }
}

// Dropping a source at any point stops its decoding thread cleanly.
TEST(SourceLifetime, EarlyDestruction) {
  const SourceSizes tiny{64, 100, 2};
  const SourceSizes sideBySide{64, 100, 2, 3};
  for (const char* form : kForms) {
    for (size_t take : {size_t{0}, size_t{10}, size_t{1000}}) {
      for (const SourceSizes& sizes : {SourceSizes{}, tiny, sideBySide}) {
        ByteSourcePtr src = openSourceSized(kFixtures + form, sizes);
        ASSERT_NE(src, nullptr);
        std::vector<char> buf(take + 1);
        size_t got = 0;
        while (got < take) {
          long n = src->read(buf.data() + got, take - got);
          ASSERT_GT(n, 0) << form;
          got += static_cast<size_t>(n);
        }
        // Also with a piece taken and not handed back.
        if (take == 10 && src->inPieces()) {
          PieceSource* pieces = src->pieces();
          ASSERT_NE(pieces, nullptr) << form;
          Piece p;
          EXPECT_TRUE(pieces->take(p)) << form;
        }
        src.reset();
      }
    }
  }
}

const std::vector<std::string> kRunArgs = {"-header",  "yes", "-chrcolumn", "1",
                                           "-lcolumn", "2",   "-pcolumn",   "8"};

RunResult runOn(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.end(), kRunArgs.begin(), kRunArgs.end());
  return runPeakloom(args, dir.path);
}

// Results of the plain fixture read as an input named "one".
std::string plainResults() {
  TempDir dir;
  writeFile(dir.file("one"), plainText());
  RunResult r = runOn(dir, {"-file", "one", "-out", "res"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string res = readFile(dir.file("res"));
  EXPECT_GE(splitLines(res).size(), 2u) << "the fixture should give at least one peak";
  return res;
}

// Every form, under one name, gives the same results file.
TEST(SourceEndToEnd, EveryFormGivesTheSameResults) {
  const std::string expected = plainResults();
  TempDir dir;
  for (const char* form : kForms) {
    writeFile(dir.file("one"), readFile(kFixtures + form));
    // One reading thread or several (plain files in chunks, bgzip blocks).
    for (const char* threads : {"1", "2", "3"}) {
      RunResult r = runOn(dir, {"-file", "one", "-out", "res", "-threads", threads});
      EXPECT_EQ(r.status, 0) << form << r.out;
      EXPECT_EQ(readFile(dir.file("res")), expected) << form << " -threads " << threads;
    }
  }
}

// A compressed list naming a good input and a damaged one: the first results
// file is complete, then the run stops on the second.
TEST(SourceEndToEnd, DamagedInputStopsAListRun) {
  const std::string expected = plainResults();
  const std::string gz = readFile(kFixtures + "sim.tsv.gz");
  std::string zst = readFile(kFixtures + "sim.tsv.zst");
  zst[zst.size() / 2] = static_cast<char>(zst[zst.size() / 2] ^ 0x10);
  struct Case {
    const char* what;
    std::string second;
    int status;
    std::string err;  // standard error besides the summary lines
  };
  const Case cases[] = {
      {"intact zstd", readFile(kFixtures + "sim.tsv.zst"), 0, ""},
      {"truncated gzip", gz.substr(0, gz.size() - 8), 1,
       "Error: two: the gzip data end early (the file is cut short)\n"},
      {"corrupt zstd", zst, 1, "Error: two: damaged zstd data\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.file("list.gz"), readFile(kFixtures + "list.gz"));
    writeFile(dir.file("one"), readFile(kFixtures + "sim.tsv.bgz"));
    writeFile(dir.file("two"), c.second);
    RunResult r = runOn(dir, {"-list", "list.gz"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(readFile(dir.file("one.out")), expected) << c.what;
    const bool reported = r.out.find("Cannot read input file two\n") != std::string::npos;
    EXPECT_EQ(reported, c.status != 0) << c.what << r.out;
    EXPECT_EQ(withoutSummaries(r.err), c.err) << c.what;
  }
}

}  // namespace
