// Plain files read in chunks on several threads give exactly what one thread
// gives: the same batches, counts, warnings and errors, whatever the chunk
// boundaries cut.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "io/reader.h"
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
  out += "error " + std::to_string(static_cast<int>(reader.error())) + " line " +
         std::to_string(reader.longLine()) + " rows " + std::to_string(c.rows) + " kept " +
         std::to_string(c.kept) + " labels " + std::to_string(c.labels);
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

}  // namespace

TEST(ParallelRead, SameBatchesAtEveryChunkBoundary) {
  std::vector<size_t> chunks;
  for (size_t c = 1; c < 200; c += 7) chunks.push_back(c);
  for (size_t c : {256, 1000, 4096, 65536, 1 << 22}) chunks.push_back(c);
  expectSameAtEveryCut(kFixtures + "sim.tsv", settings(), chunks);

  TempDir dir;
  // Unsorted, with every kind of row that is not kept, CRLF line ends, empty
  // lines, a label that comes back, and a last line without a line feed.
  const std::string odd =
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
