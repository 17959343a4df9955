// peakloom_gen --gtf: the synthetic annotation is deterministic, has the
// shape promised (gene lines followed by their transcripts, sorted by start
// within a chromosome, GENCODE's attributes) and reads back as genes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "io/genes_file.h"
#include "support/run_binary.h"

namespace {

// Runs the generator binary at the path the build gives as PEAKLOOM_GEN_BIN and returns its
// status, standard output and standard error.
RunResult gen(const std::vector<std::string>& args) { return runBinary(PEAKLOOM_GEN_BIN, args); }

TEST(GeneratorGtf, DeterministicAndReadBackAsGenes) {
  const RunResult first = gen({"--gtf", "--genes", "300", "--seed", "3"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  // The same seed must give the same bytes and another seed different ones, so the checks below
  // rely on one fixed annotation.
  EXPECT_EQ(gen({"--gtf", "--genes", "300", "--seed", "3"}).out, first.out);
  EXPECT_NE(gen({"--gtf", "--genes", "300", "--seed", "4"}).out, first.out);

  std::map<std::string, int> features;
  std::map<std::string, long long> lastGeneStart;
  long long geneStart = 0, geneEnd = 0;
  for (const std::string& line : splitLines(first.out)) {
    // Lines starting with ## are skipped. Every other line must have nine tab-separated columns:
    // f[2] feature, f[3] and f[4] the bounds, f[6] the strand, f[8] the attributes.
    if (line.rfind("##", 0) == 0) continue;
    const std::vector<std::string> f = tabFields(line);
    ASSERT_EQ(f.size(), 9u) << line;
    const long long start = std::stoll(f[3]), end = std::stoll(f[4]);
    EXPECT_LE(start, end) << line;
    EXPECT_TRUE(f[6] == "+" || f[6] == "-") << line;
    ++features[f[2]];
    // Gene starts must not fall within a chromosome, tracked in lastGeneStart by f[0] from 0.
    // geneStart and geneEnd keep the latest gene so the following lines are checked against it,
    // which requires each gene to precede its own features.
    if (f[2] == "gene") {
      EXPECT_GE(start, lastGeneStart[f[0]]) << line;
      lastGeneStart[f[0]] = start;
      geneStart = start;
      geneEnd = end;
      EXPECT_EQ(f[8].rfind("gene_id \"ENSG", 0), 0u) << line;
      EXPECT_NE(f[8].find("; gene_type \""), std::string::npos) << line;
      EXPECT_NE(f[8].find("; gene_name \""), std::string::npos) << line;
    } else {
      // Every other line lies within its gene.
      EXPECT_GE(start, geneStart) << line;
      EXPECT_LE(end, geneEnd) << line;
      EXPECT_NE(f[8].find("; transcript_id \"ENST"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(features["gene"], 300);
  for (const char* feature : {"transcript", "exon", "CDS", "UTR", "start_codon", "stop_codon"})
    EXPECT_GT(features[feature], 0) << feature;
  // On average there are more than four exons per transcript. Since only gene lines fill
  // lastGeneStart, the count shows a gene placed on chrM.
  EXPECT_GT(features["exon"], 4 * features["transcript"]);
  EXPECT_EQ(lastGeneStart.count("chrM"), 1u);

  TempDir dir;
  writeFile(dir.file("g.gtf"), first.out);
  GeneTypes all;
  // With all set, every gene type is kept, so all 300 genes read back with no skipped line.
  // defaultGeneTypes keeps fewer, expected between 60 and 140.
  all.all = true;
  const GenesFile every = readGenesFile(dir.file("g.gtf"), "g.gtf", all);
  EXPECT_EQ(every.error, "");
  EXPECT_EQ(every.layout, GeneLayout::Gtf);
  EXPECT_EQ(every.genes.size(), 300u);
  EXPECT_EQ(every.skippedLines, 0);
  const GenesFile coding = readGenesFile(dir.file("g.gtf"), "g.gtf", defaultGeneTypes());
  EXPECT_GT(coding.genes.size(), 60u);
  EXPECT_LT(coding.genes.size(), 140u);
}

TEST(GeneratorGtf, BadArgumentsStopWithUsage) {
  // A zero or non-numeric --genes, a switch --gtf does not take, or --genes without its value must
  // each end with status 2 and the usage on standard error.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--gtf", "--genes", "0"},
                                             {"--gtf", "--genes", "x"},
                                             {"--gtf", "--rows", "5"},
                                             {"--gtf", "--genes"}}) {
    const RunResult r = gen(args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.err.find("usage: peakloom_gen --gtf"), std::string::npos) << args[1];
  }
  // --help instead succeeds and prints the usage to standard output.
  const RunResult help = gen({"--gtf", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--genes N"), std::string::npos);
}

}  // namespace
