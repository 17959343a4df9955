// A run with -genes: the gene columns of the results and loci tables from
// every layout of the same annotation, the messages, and the genes in the
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/bgzf_writer.h"
#include "support/run_binary.h"
#include "support/xml_check.h"

namespace {

const std::string kGenes = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/genes/";

// Four towers: over SAMD11 and NOC2L (lead inside NOC2L only), just before
// AGRN with ISG15 in range, on chromosome 23 over the X genes, and on a
// chromosome without genes. The labels are written without "chr" and as
// PLINK numbers, the annotation with them.
std::string towersInput() {
  return towerRows("1", 925000) + towerRows("1", 1000000) + towerRows("23", 280000) +
         towerRows("5", 100000);
}

// The gene columns of every row, keyed by chromosome and range.
std::map<std::string, std::vector<std::string>> geneColumns(const std::string& table,
                                                            size_t first) {
  std::map<std::string, std::vector<std::string>> out;
  const std::vector<std::string> lines = splitLines(table);
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> f = tabFields(lines[k]);
    EXPECT_EQ(f.size(), first + 3) << lines[k];
    if (f.size() != first + 3) continue;
    out[f[1] + ":" + f[2]] = {f.begin() + static_cast<long>(first), f.end()};
  }
  return out;
}

const std::map<std::string, std::vector<std::string>> kExpected = {
    {"1:935500-954500", {"NOC2L", "0", "SAMD11,NOC2L"}},
    {"1:1009500-1031500", {"AGRN", "120", "ISG15,AGRN"}},
    {"23:290500-309500", {"PLCXD1", "0", "PLCXD1,GTPBP6"}},
    {"5:110500-129500", {".", ".", "."}},
};

}  // namespace

TEST(GenesRun, EveryLayoutGivesTheSameColumns) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  const std::string layouts[] = {"genes.gtf", "genes.gtf.gz", "genes.gff3", "genes.bed"};
  for (const std::string& genes : layouts) {
    SCOPED_TRACE(genes);
    const std::string out = dir.file(genes + ".out");
    const RunResult r = runPeakloom(withColumns({"-file", dir.file("in.tsv"), "-out", out, "-genes",
                                                 kGenes + genes, "-gene-types", "all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string table = readFile(out);
    EXPECT_EQ(splitLines(table)[0].substr(splitLines(table)[0].rfind("GQS")),
              "GQS\tnearest_gene\tnearest_gene_distance\tgenes_in_range");
    EXPECT_EQ(geneColumns(table, 20), kExpected);
    // One line about the annotation, before the summary line; all ten genes kept.
    const std::vector<std::string> err = splitLines(r.err);
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ(err[0], "genes_file=" + kGenes + genes + "\tgenes=10\tskipped_lines=0");
    EXPECT_EQ(summaryLines(r.err).size(), 1u);
    EXPECT_EQ(withoutSummaries(r.err), err[0] + "\n");
  }
}

TEST(GenesRun, ColumnsFollowTheLeadColumnsAndTheTwentyStayAsTheyWere) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  const std::vector<std::string> base = withColumns({"-file", dir.file("in.tsv")});
  const auto run = [&](const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"-out", dir.file(name)});
    args.insert(args.end(), more.begin(), more.end());
    const RunResult r = runPeakloom(args);
    EXPECT_EQ(r.status, 0) << r.out;
    return readFile(dir.file(name));
  };
  const std::string plain = run("plain", {});
  const std::string lead = run("lead", {"-lead", "yes"});
  const std::string genes = run("genes", {"-genes", kGenes + "genes.gtf"});
  const std::string both = run("both", {"-genes", kGenes + "genes.gtf", "-lead", "yes"});
  // protein_coding by default: the same genes near these peaks.
  EXPECT_EQ(geneColumns(genes, 20), kExpected);
  EXPECT_EQ(geneColumns(both, 23), kExpected);
  EXPECT_EQ(tabFields(splitLines(both)[0]).at(20), "lead_pos");
  EXPECT_EQ(tabFields(splitLines(both)[0]).at(23), "nearest_gene");
  const std::vector<std::string> p = splitLines(plain), l = splitLines(lead), g = splitLines(genes),
                                 b = splitLines(both);
  ASSERT_EQ(p.size(), 5u);
  ASSERT_EQ(g.size(), p.size());
  ASSERT_EQ(b.size(), p.size());
  for (size_t k = 1; k < p.size(); ++k) {
    EXPECT_EQ(g[k].substr(0, p[k].size() + 1), p[k] + "\t");
    EXPECT_EQ(b[k].substr(0, l[k].size() + 1), l[k] + "\t");
  }
}

TEST(GenesRun, LociGetTheGeneColumns) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  const std::string out = dir.file("in.out");
  const RunResult r =
      runPeakloom(withColumns({"-file", dir.file("in.tsv"), "-out", out, "-genes",
                               kGenes + "genes.bed", "-loci", "yes", "-loci-window", "10000"}));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> loci = splitLines(readFile(out + ".loci.tsv"));
  ASSERT_EQ(loci.size(), 5u);
  EXPECT_EQ(loci[0],
            "chrom\tstart\tend\tmarkers\tlead_pos\tlead_p\tlead_id\tpeaks\tmax_peak\t"
            "nearest_gene\tnearest_gene_distance\tgenes_in_range");
  // The significant markers of each tower (p below 5e-8), a locus each.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"1", {"NOC2L", "0", "SAMD11,NOC2L"}},
      {"23", {"PLCXD1", "0", "PLCXD1,GTPBP6"}},
      {"5", {".", ".", "."}},
  };
  int firstChr1 = 0;
  for (size_t k = 1; k < loci.size(); ++k) {
    const std::vector<std::string> f = tabFields(loci[k]);
    ASSERT_EQ(f.size(), 12u) << loci[k];
    const std::vector<std::string> genes(f.begin() + 9, f.end());
    if (f[0] == "1" && firstChr1++ == 1) {
      // Lead at 1020000, 120 bp before AGRN; ISG15 ends inside the locus.
      EXPECT_EQ(genes, (std::vector<std::string>{"AGRN", "120", "ISG15,AGRN"})) << loci[k];
      continue;
    }
    EXPECT_EQ(genes, expected.at(f[0])) << loci[k];
  }
}

TEST(GenesRun, ErrorsStopTheRunBeforeAnyInput) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  writeFile(dir.file("junk.txt"), "this is not an annotation\n");
  writeFile(dir.file("lnc.gtf"),
            "chr1\tX\tgene\t100\t200\t.\t+\t.\tgene_id \"G1\"; gene_type \"lncRNA\";\n");
  const struct {
    std::string genes, message;
  } cases[] = {
      {dir.file("missing.gtf"), "Cannot read genes file " + dir.file("missing.gtf")},
      {dir.path, "Cannot read genes file " + dir.path},
      {dir.file("junk.txt"),
       "Cannot recognise the genes in " + dir.file("junk.txt") + " (expected GTF, GFF3 or BED)"},
      {dir.file("lnc.gtf"),
       "No genes of type protein_coding in " + dir.file("lnc.gtf") + " (give -gene-types all)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.genes);
    const std::string out = dir.file("in.out");
    const RunResult r =
        runPeakloom(withColumns({"-file", dir.file("in.tsv"), "-out", out, "-genes", c.genes}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(loopOutput(r.out), c.message + "\n");
    EXPECT_TRUE(summaryLines(r.err).empty()) << r.err;
    EXPECT_FALSE(fileExists(out));
  }
  // A results file may not replace the annotation.
  writeFile(dir.file("g.gtf"), readFile(kGenes + "genes.gtf"));
  const RunResult over = runPeakloom(withColumns(
      {"-file", dir.file("in.tsv"), "-out", dir.file("g.gtf"), "-genes", dir.file("g.gtf")}));
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(readFile(dir.file("g.gtf")), readFile(kGenes + "genes.gtf"));
  // An empty list of types is refused.
  const RunResult types = runPeakloom(withColumns(
      {"-file", dir.file("in.tsv"), "-genes", kGenes + "genes.gtf", "-gene-types", "a,,b"}));
  EXPECT_EQ(types.status, 1);
  EXPECT_NE(types.out.find("Incorrect gene-types\n"), std::string::npos) << types.out;
}

// An annotation that cannot be read gives the reason on standard error, as
// an input does: the system's, the decoder's, or the line over the limit.
TEST(GenesRun, ReadErrorsGiveTheirReason) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  const std::string packed = bgzfOf(readFile(kGenes + "genes.gtf"), 4096);
  writeFile(dir.file("cut.gtf.gz"), packed.substr(0, packed.size() / 2));
  // Three gene lines, then one of 64 MiB and a byte, then another gene.
  const std::string gene =
      "chr1\tX\tgene\t100\t200\t.\t+\t.\tgene_id \"G1\"; gene_type \"protein_coding\";\n";
  const std::string longLine =
      gene + gene + gene + std::string((size_t{64} << 20) + 1, 'x') + "\n" + gene;
  writeFile(dir.file("long.gtf"), longLine);
  writeFile(dir.file("long.gtf.gz"), bgzfOf(longLine, 65280));
  const struct {
    std::string genes, reason;
  } cases[] = {
      {dir.file("missing.gtf"), "No such file or directory"},
      {dir.path, "Is a directory"},
      {dir.file("cut.gtf.gz"), "the gzip data end early (the file is cut short)"},
      {dir.file("long.gtf"), "line 4 is longer than 64 MiB"},
      {dir.file("long.gtf.gz"), "line 4 is longer than 64 MiB"},
      {"/dev/zero", "line 1 is longer than 64 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.genes);
    const std::string out = dir.file("in.out");
    const RunResult r =
        runPeakloom(withColumns({"-file", dir.file("in.tsv"), "-out", out, "-genes", c.genes}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(loopOutput(r.out), "Cannot read genes file " + c.genes + "\n");
    EXPECT_EQ(r.err, "Error: " + c.genes + ": " + c.reason + "\n");
    EXPECT_FALSE(fileExists(out));
  }
}

// A gene of the annotation costs a few dozen bytes beyond its name: a
// million genes of short names, their chromosomes mixed in file order (so
// that the index sorts them), add at most 64 bytes each and the bytes of
// their names to the run's peak memory.
TEST(GenesRun, AGeneCostsLittleBeyondItsName) {
#if defined(PEAKLOOM_SANITIZED)
  GTEST_SKIP() << "the sanitizer's own memory hides the run's";
#endif
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  constexpr long kGenes = 1000000;
  std::string bed;
  long nameBytes = 0;
  for (long i = 0; i < kGenes; ++i) {
    const std::string name = "g" + std::to_string(i);
    nameBytes += static_cast<long>(name.size());
    const long start = 1 + i / 22 * 20;
    bed += "chr" + std::to_string(1 + i % 22) + "\t" + std::to_string(start) + "\t" +
           std::to_string(start + 1) + "\t" + name + "\n";
  }
  writeFile(dir.file("g.bed"), bed);
  const RunResult without = runPeakloom(
      withColumns({"-file", dir.file("in.tsv"), "-out", dir.file("a.out"), "-threads", "1"}));
  const RunResult with =
      runPeakloom(withColumns({"-file", dir.file("in.tsv"), "-out", dir.file("b.out"), "-genes",
                               dir.file("g.bed"), "-threads", "1"}));
  ASSERT_EQ(without.status, 0) << without.out;
  ASSERT_EQ(with.status, 0) << with.out;
  const long added = (with.maxRssKib - without.maxRssKib) * 1024;
  EXPECT_LE(added, 64 * kGenes + nameBytes)
      << "bytes per gene beyond its name: " << (added - nameBytes) / kGenes;
}

TEST(GenesRun, Warnings) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  writeFile(dir.file("mouse.tsv"), towerRows("chr19", 10000) + towerRows("chr18", 10000));
  // -gene-types without -genes.
  RunResult r = runPeakloom(
      withColumns({"-file", dir.file("in.tsv"), "-out", dir.file("a.out"), "-gene-types", "all"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(withoutSummaries(r.err), "Warning: -gene-types is ignored without -genes\n");
  EXPECT_EQ(tabFields(splitLines(readFile(dir.file("a.out")))[0]).size(), 20u);

  // Lines that do not fit, and an input none of whose labels the annotation knows;
  // in a list, the genes line comes once, before the first summary line.
  std::string bed = readFile(kGenes + "genes.bed");
  bed += "chr1\tnot-a-number\t5\n";
  bed += "chr1\t1\n";
  writeFile(dir.file("g.bed"), bed);
  writeFile(dir.file("list.txt"), dir.file("in.tsv") + "\n" + dir.file("mouse.tsv") + "\n");
  r = runPeakloom(
      withColumns({"-list", dir.file("list.txt"), "-genes", dir.file("g.bed"), "-threads", "2"}));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> err = splitLines(r.err);
  ASSERT_EQ(err.size(), 5u) << r.err;
  EXPECT_EQ(err[0], "genes_file=" + dir.file("g.bed") + "\tgenes=10\tskipped_lines=2");
  EXPECT_EQ(err[1], "Warning: 2 lines of " + dir.file("g.bed") +
                        " do not fit the BED layout and were skipped; the first is line 13: "
                        "chr1\tnot-a-number\t5");
  EXPECT_EQ(err[2].rfind("input=" + dir.file("in.tsv") + "\t", 0), 0u);
  EXPECT_EQ(err[3], "Warning: no chromosome label of " + dir.file("mouse.tsv") +
                        " is in the genes file " + dir.file("g.bed") +
                        "; its gene columns are all \".\"");
  EXPECT_EQ(err[4].rfind("input=" + dir.file("mouse.tsv") + "\t", 0), 0u);
  for (const std::string& row : splitLines(readFile(dir.file("mouse.tsv") + ".out")))
    if (row.rfind("filename", 0) != 0) {
      EXPECT_EQ(row.substr(row.size() - 6), "\t.\t.\t.") << row;
    }
}

TEST(GenesRun, PictureNamesTheGenes) {
  TempDir dir;
  writeFile(dir.file("in.tsv"), towersInput());
  const std::string out = dir.file("in.out");
  const RunResult r = runPeakloom(withColumns(
      {"-file", dir.file("in.tsv"), "-out", out, "-genes", kGenes + "genes.gff3", "-plot", "yes"}));
  ASSERT_EQ(r.status, 0) << r.out;
  const XmlDoc doc = parseXml(readFile(out + ".svg"));
  ASSERT_TRUE(doc.ok) << doc.error;
  // Beside the numbers: the nearest gene of each peak that has one.
  std::vector<std::string> named;
  for (const XmlElement* e : doc.find("text", "peak-gene")) named.push_back(e->text);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"AGRN", "NOC2L", "PLCXD1"}));
  // A track under each of the four panels, the genes of its window in it.
  const std::vector<const XmlElement*> tracks = doc.find("g", "gene-track");
  ASSERT_EQ(tracks.size(), 4u);
  std::multiset<std::string> names;
  for (const XmlElement* e : doc.find("text", "gene-name")) names.insert(e->text);
  EXPECT_EQ(names, (std::multiset<std::string>{"ISG15 \u2192", "AGRN \u2192", "SAMD11 \u2192",
                                               "\u2190 NOC2L", "PLCXD1 \u2192", "\u2190 GTPBP6"}));
  EXPECT_EQ(doc.count("line", "gene-line"), 6u);
  std::vector<std::string> notes;
  for (const XmlElement* e : doc.find("text", "gene-note")) notes.push_back(e->text);
  EXPECT_EQ(notes, std::vector<std::string>{"no gene in this window"});

  // Without -genes none of it.
  const RunResult plain =
      runPeakloom(withColumns({"-file", dir.file("in.tsv"), "-out", out, "-plot", "yes"}));
  ASSERT_EQ(plain.status, 0);
  const XmlDoc without = parseXml(readFile(out + ".svg"));
  EXPECT_EQ(without.count("g", "gene-track"), 0u);
  EXPECT_EQ(without.count("g", "peak-genes"), 0u);
}
