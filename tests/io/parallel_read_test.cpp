// Plain files read in chunks on several threads give exactly what one thread
// gives: the same batches, counts, warnings and errors, whatever the chunk
// boundaries cut, and however many of the threads the system starts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "io/reader.h"
#include "support/bgzf_writer.h"
#include "support/limited_threads.h"
#include "support/run_binary.h"

namespace {

const std::string kFixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/source/";

// Everything a reader hands out, as text.
std::string readAll(const std::string& path, ReadSettings s) {
  std::ostringstream warnings;
  AssocReader reader(s, warnings);
  std::string out = reader.open(path) ? "" : "open failed\n";
  for (ChromBatch b; reader.next(b);) {
    out += b.label + ":";
    for (size_t i = 0; i < b.size(); ++i)
      out += " " + std::to_string(b.Lvec[i]) + "@" + formatReal(b.Svec[i]) + "/" +
             std::string(b.ptext.at(i)) + (b.ids.size() ? "/" + std::string(b.ids.at(i)) : "");
    out += "\n";
  }
  const InputCounts& c = reader.counts();
  out += "error " + std::to_string(static_cast<int>(reader.error())) + " " + reader.errorReason() +
         " line " + std::to_string(reader.longLine()) + " rows " + std::to_string(c.rows) +
         " kept " + std::to_string(c.kept) + " labels " + std::to_string(c.labels);
  for (int k = 0; k < kNotKeptReasons; ++k)
    out += " " + std::to_string(c.notKept[k]) + "@" + std::to_string(c.firstLine[k]);
  return out + "\n" + warnings.str();
}

ReadSettings settings() {
  ReadSettings s;
  s.chrcolumn = 1;
  s.lcolumn = 2;
  s.pcolumn = 8;
  s.idcolumn = 3;
  s.header = true;
  return s;
}

// The same file read by one thread and by three, at many chunk sizes.
void expectSameAtEveryCut(const std::string& path, ReadSettings s,
                          const std::vector<size_t>& chunks) {
  s.readThreads = 1;
  const std::string one = readAll(path, s);
  for (size_t chunk : chunks) {
    for (int threads : {2, 3}) {
      s.readThreads = threads;
      s.chunkBytes = chunk;
      EXPECT_EQ(readAll(path, s), one) << path << " chunk " << chunk << " threads " << threads;
    }
  }
}

// Text read from a plain file by one thread, and from BGZF files of many
// member sizes whose members are inflated, and their lines parsed, side by
// side: buffers of one member or of four, header read in tiny blocks or in
// one.
void expectSameFromBgzf(const std::string& text, ReadSettings s,
                        const std::vector<size_t>& memberSizes) {
  TempDir dir;
  writeFile(dir.file("in"), text);
  s.readThreads = 1;
  const std::string one = readAll(dir.file("in"), s);
  for (size_t member : memberSizes) {
    writeFile(dir.file("in"), bgzfOf(text, member));
    for (int threads : {2, 3}) {
      for (size_t decoded : {size_t{1}, size_t{256} << 10}) {
        for (size_t block : {size_t{64}, ReadSettings{}.blockBytes}) {
          s.readThreads = threads;
          s.decodedBytes = decoded;
          s.blockBytes = block;
          EXPECT_EQ(readAll(dir.file("in"), s), one)
              << "member " << member << " threads " << threads << " buffer " << decoded << " block "
              << block;
        }
      }
    }
  }
}

const std::string kOddText =
    // Unsorted, with every kind of row that is not kept, CRLF line ends, empty
    // lines, a label that comes back, and a last line without a line feed.
    "CHR\tBP\tSNP\tA1\tA2\tB\tSE\tP\r\n"
    "1\t100\trs1\tA\tC\t0\t0\t1e-5\r\n"
    "1\t50\trs2\tA\tC\t0\t0\t1e-6\r\n"
    "\r\n"
    "1\t60\n"
    "2\t70\trs3\tA\tC\t0\t0\tNA\n"
    "2\t80\trs4\tA\tC\t0\t0\t0\n"
    "2\t90.5\trs5\tA\tC\t0\t0\t1e-7\n"
    "2\t95\trs6\tA\tC\t0\t0\t0.5\n\n\n"
    "1\t30\trs7\tA\tC\t0\t0\t1e-400\n"
    "1\t20\trs8\tA\tC\t0\t0\t2e-9";

}  // namespace

TEST(ParallelRead, SameBatchesAtEveryChunkBoundary) {
  std::vector<size_t> chunks;
  for (size_t c = 1; c < 200; c += 7) chunks.push_back(c);
  for (size_t c : {256, 1000, 4096, 65536, 1 << 22}) chunks.push_back(c);
  expectSameAtEveryCut(kFixtures + "sim.tsv", settings(), chunks);

  TempDir dir;
  const std::string& odd = kOddText;
  writeFile(dir.file("odd.tsv"), odd);
  std::vector<size_t> all;
  for (size_t c = 1; c <= odd.size() + 1; ++c) all.push_back(c);
  expectSameAtEveryCut(dir.file("odd.tsv"), settings(), all);
}

TEST(ParallelRead, ChromosomeChangingExactlyAtABoundary) {
  TempDir dir;
  const std::string header = "CHR\tBP\tSNP\tA1\tA2\tB\tSE\tP\n";
  std::string chr1, chr2;
  for (int i = 0; i < 40; ++i)
    chr1 += "1\t" + std::to_string(1000 + i) + "\trs\tA\tC\t0\t0\t1e-5\n";
  for (int i = 0; i < 40; ++i)
    chr2 += "2\t" + std::to_string(1000 + i) + "\trs\tA\tC\t0\t0\t1e-5\n";
  writeFile(dir.file("b.tsv"), header + chr1 + chr2);
  // Chunks start right after the header: a chunk of chr1's length ends there.
  expectSameAtEveryCut(dir.file("b.tsv"), settings(),
                       {chr1.size(), chr1.size() - 1, chr1.size() + 1, chr1.size() / 2});
}

TEST(ParallelRead, LongLinesAndTheLineLimit) {
  TempDir dir;
  std::string text = "CHR\tBP\tSNP\tA1\tA2\tB\tSE\tP\n1\t10\trs\tA\tC\t0\t0\t1e-5\n";
  text += "1\t20\t" + std::string(300, 'x') + "\tA\tC\t0\t0\t1e-5\n";  // crosses many chunks
  text += "2\t30\trs\tA\tC\t0\t0\t1e-5\n";
  writeFile(dir.file("long.tsv"), text);
  ReadSettings s = settings();
  expectSameAtEveryCut(dir.file("long.tsv"), s, {8, 50, 100, 1000});
  // Over the limit: the same line number, the batches before it handed out.
  s.maxLineBytes = 200;
  expectSameAtEveryCut(dir.file("long.tsv"), s, {8, 50, 100, 1000});
  s.readThreads = 1;
  EXPECT_NE(readAll(dir.file("long.tsv"), s).find("line 3"), std::string::npos);
}

// BGZF members inflated side by side are parsed by the inflating threads; the
// line that runs from one buffer into the next (a carriage return at one
// buffer's end, its line feed at the next one's start) is joined.
TEST(ParallelRead, BgzfLinesAtEveryMemberBoundary) {
  std::vector<size_t> small;
  for (size_t m = 1; m <= 12; ++m) small.push_back(m);
  for (size_t m : {size_t{31}, size_t{100}, kOddText.size()}) small.push_back(m);
  expectSameFromBgzf(kOddText, settings(), small);
  expectSameFromBgzf(readFile(kFixtures + "sim.tsv"), settings(), {97, 4096, 65536});

  std::string chr1 = "CHR\tBP\tSNP\tA1\tA2\tB\tSE\tP\n";
  for (int i = 0; i < 40; ++i)
    chr1 += "1\t" + std::to_string(1000 + i) + "\trs\tA\tC\t0\t0\t1e-5\n";
  std::string chr2;
  for (int i = 0; i < 40; ++i)
    chr2 += "2\t" + std::to_string(1000 + i) + "\trs\tA\tC\t0\t0\t1e-5\n";
  // A member boundary exactly where the chromosome changes.
  expectSameFromBgzf(chr1 + chr2, settings(), {chr1.size(), chr1.size() / 2});
}

// BGZF members with a wrong stated size (BSIZE) hold valid gzip data: read
// whole at every thread count. A member cut short gives the same batches and
// the same error at every thread count.
TEST(ParallelRead, BgzfWrongSizesAndCutsAsOneThreadReadsThem) {
  std::string text = "CHR\tBP\tSNP\tA1\tA2\tB\tSE\tP\n";
  for (int i = 0; i < 80; ++i)
    text +=
        std::to_string(1 + i / 20) + "\t" + std::to_string(1000 + i) + "\trs\tA\tC\t0\t0\t1e-5\n";
  const std::string bgz = bgzfOf(text, 100);
  std::vector<size_t> starts;  // of each member
  for (size_t at = 0; at < bgz.size();)
    starts.push_back(at), at += 1 + (static_cast<unsigned char>(bgz[at + 16]) |
                                     static_cast<unsigned char>(bgz[at + 17]) << 8);
  ASSERT_GT(starts.size(), 12u);
  const auto withSize = [&](size_t member, long size) {
    std::string b = bgz;
    b[starts[member] + 16] = static_cast<char>((size - 1) & 0xff);
    b[starts[member] + 17] = static_cast<char>(((size - 1) >> 8) & 0xff);
    return b;
  };
  const auto sizeOf = [&](size_t member) {
    return static_cast<long>(starts[member + 1] - starts[member]);
  };
  const size_t last = starts.size() - 2;  // the last member with data
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;  // how one thread's reading ends; null: whole
  };
  const char* const cut = "the gzip data end early";
  const Case cases[] = {
      {"10 bytes too large", withSize(5, sizeOf(5) + 10), nullptr},
      {"10 bytes too small", withSize(5, sizeOf(5) - 10), nullptr},
      {"0xffff", withSize(5, 0x10000), nullptr},
      {"covering the next member", withSize(5, sizeOf(5) + sizeOf(6)), nullptr},
      {"on the last member", withSize(last, sizeOf(last) + 10), nullptr},
      {"on the end-of-file member", withSize(last + 1, 100), nullptr},
      {"cut inside a member", bgz.substr(0, starts[7] + 30), cut},
      {"cut inside a member's header", bgz.substr(0, starts[7] + 5), cut},
      {"cut inside the last member", bgz.substr(0, starts[last] + 30), cut},
      // One byte too large, and the file cut right after that byte: the
      // size fits the file, the gzip data end a byte before it.
      {"one too large up to the file's end",
       withSize(last, sizeOf(last) + 1).substr(0, starts[last] + sizeOf(last) + 1),
       "unexpected bytes after the gzip data"},
  };
  TempDir dir;
  writeFile(dir.file("plain"), text);
  ReadSettings s = settings();
  s.readThreads = 1;
  const std::string whole = readAll(dir.file("plain"), s);
  for (const Case& c : cases) {
    writeFile(dir.file("in"), c.bytes);
    s.readThreads = 1;
    const std::string one = readAll(dir.file("in"), s);
    if (!c.error) {
      EXPECT_EQ(one, whole) << c.what;
    } else {
      EXPECT_NE(one.find(c.error), std::string::npos) << c.what << one;
    }
    for (int threads : {2, 3}) {
      for (size_t decoded : {size_t{1}, size_t{256} << 10}) {
        s.readThreads = threads;
        s.decodedBytes = decoded;
        EXPECT_EQ(readAll(dir.file("in"), s), one) << c.what << " " << threads << " " << decoded;
      }
    }
  }
}

TEST(ParallelRead, BgzfLineLimitAndDamage) {
  std::string text = "CHR\tBP\tSNP\tA1\tA2\tB\tSE\tP\n1\t10\trs\tA\tC\t0\t0\t1e-5\n";
  text += "1\t20\t" + std::string(300, 'x') + "\tA\tC\t0\t0\t1e-5\n";  // crosses many members
  text += "2\t30\trs\tA\tC\t0\t0\t1e-5\n";
  ReadSettings s = settings();
  expectSameFromBgzf(text, s, {8, 50, 1000});
  // Over the limit, inside a buffer or joined across buffers: the same line
  // number, the batches before it handed out.
  s.maxLineBytes = 200;
  expectSameFromBgzf(text, s, {8, 50, 1000});

  // A damaged member, or the file cut short inside it: the batches finished
  // before it are handed out, then the error, as when one thread inflates one
  // member after the other.
  const std::string header = "CHR\tBP\tSNP\tA1\tA2\tB\tSE\tP\n";
  std::string rows;
  for (int i = 0; i < 60; ++i)
    rows +=
        std::to_string(1 + i / 6) + "\t" + std::to_string(1000 + i) + "\trs\tA\tC\t0\t0\t1e-5\n";
  const size_t line = rows.size() / 60;
  // The header's member (without the end-of-file member), then members of two
  // rows each; the eleventh of those has a byte of its data flipped.
  std::string damaged = bgzfOf(header, header.size());
  damaged.resize(damaged.size() - 28);
  std::string data = bgzfOf(rows, 2 * line);
  size_t at = 0;
  for (int m = 0; m < 10; ++m)
    at += 1 + (static_cast<unsigned char>(data[at + 16]) | static_cast<unsigned char>(data[at + 17])
                                                               << 8);
  std::string flipped = data;
  flipped[at + 20] = static_cast<char>(flipped[at + 20] ^ 0x55);
  // The same file cut short inside that member.
  const std::string cut = data.substr(0, at + 20);
  for (const std::string& bad : {flipped, cut}) {
    TempDir dir;
    writeFile(dir.file("damaged"), damaged + bad);
    s = settings();
    s.readThreads = 1;
    const std::string one = readAll(dir.file("damaged"), s);
    EXPECT_NE(one.find("\n3: 1012@5"), std::string::npos) << one;
    EXPECT_EQ(one.find("1020@"), std::string::npos) << one;
    EXPECT_NE(one.find("error " + std::to_string(static_cast<int>(ReadError::CannotRead))),
              std::string::npos)
        << one;
    for (int threads : {2, 3}) {
      for (size_t decoded : {size_t{1}, size_t{256} << 10}) {
        s.readThreads = threads;
        s.decodedBytes = decoded;
        EXPECT_EQ(readAll(dir.file("damaged"), s), one) << threads << " " << decoded;
      }
    }
  }
}

namespace {

// The warnings about refused threads taken out of a reading's text; their
// count in refusals.
std::string withoutThreadWarnings(const std::string& text, int& refusals) {
  std::string rest;
  refusals = 0;
  for (const std::string& line : splitLines(text)) {
    if (line.find(" threads could be started to read ") != std::string::npos)
      ++refusals;
    else
      rest += line + "\n";
  }
  return rest;
}

// Every form a reading thread can take pieces of, or a decoding thread
// decode, with small pieces and members: many of them.
struct ThreadedForm {
  const char* name;
  std::string bytes;
  // The most threads it needs: one for each piece (a chunk; a slot of
  // members, the end-of-file member's and the empty one after it too), and
  // BGZF's packing thread or a stream's decoding thread.
  size_t threads;
};

std::vector<ThreadedForm> threadedForms(const std::string& text, ReadSettings& s) {
  // Chunks of 4 KiB after a first block of 64 bytes; a member per slot.
  s.chunkBytes = 4096;
  s.blockBytes = 64;
  s.decodedBytes = 4096;
  return {{"plain", text, text.size() / 4096 + 1},
          {"bgzf", bgzfOf(text, 4096), text.size() / 4096 + 1 + 2 + 1},
          {"gzip", readFile(kFixtures + "sim.tsv.gz"), 1},
          {"zstd", readFile(kFixtures + "sim.tsv.zst"), 1}};
}

}  // namespace

// Threads are started for pieces no thread has taken: however many are
// asked for, a small file gets as many as it has pieces (a BGZF file one
// more, which packs the members).
TEST(ParallelRead, NoMoreThreadsThanPieces) {
  const std::string text = readFile(kFixtures + "sim.tsv");
  ReadSettings s = settings();
  s.readThreads = 1;
  const std::string one = readAll(kFixtures + "sim.tsv", s);
  TempDir dir;
  for (const ThreadedForm& form : threadedForms(text, s)) {
    SCOPED_TRACE(form.name);
    writeFile(dir.file("in"), form.bytes);
    const LimitedThreads threads(100000);
    s.threadStarter = &threads;
    s.readThreads = 2000;
    EXPECT_EQ(readAll(dir.file("in"), s), one);
    EXPECT_LE(threads.asked(), form.threads);
    EXPECT_EQ(threads.started(), threads.asked());
  }
}

// When the system refuses threads, those it started read the file, or the
// reader itself reads it when it started none (the decoding too); one
// warning says how many could be started.
TEST(ParallelRead, RefusedThreadsLeaveTheReadingToTheOthers) {
  const std::string text = readFile(kFixtures + "sim.tsv");
  ReadSettings s = settings();
  s.readThreads = 1;
  const std::string one = readAll(kFixtures + "sim.tsv", s);
  TempDir dir;
  for (const ThreadedForm& form : threadedForms(text, s)) {
    writeFile(dir.file("in"), form.bytes);
    for (int readThreads : {1, 3}) {
      for (size_t limit : {0, 1, 2}) {
        SCOPED_TRACE(std::string(form.name) + " threads " + std::to_string(readThreads) +
                     " started " + std::to_string(limit));
        const LimitedThreads threads(limit);
        s.threadStarter = &threads;
        s.readThreads = readThreads;
        int refusals = 0;
        EXPECT_EQ(withoutThreadWarnings(readAll(dir.file("in"), s), refusals), one);
        const bool refused = threads.asked() > threads.started();
        EXPECT_EQ(refusals, refused ? 1 : 0);
        // Every form but a plain file read by one asks for a thread.
        if (limit == 0 && (readThreads > 1 || form.name != std::string("plain"))) {
          EXPECT_TRUE(refused);
        }
      }
    }
  }
}
