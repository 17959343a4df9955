// A real annotation: the human gene locations (GRCh38, from UCSC) that
// Debian's r-bioc-org.hs.eg.db keeps in SQLite, turned into BED by the sqlite3
// tool and read like any user's file. Skipped where the package or sqlite3 is
// missing; PEAKLOOM_ORGHS_SQLITE may name the database elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/gene_index.h"
#include "io/genes_file.h"
#include "support/run_binary.h"

namespace {

std::string onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return dir + "/" + tool;
  return {};
}

std::string database() {
  const char* given = std::getenv("PEAKLOOM_ORGHS_SQLITE");
  const std::string path = given && *given ? given
                                           : "/usr/lib/R/site-library/org.Hs.eg.db/extdata/"
                                             "org.Hs.eg.sqlite";
  return fileExists(path) ? path : std::string();
}

// One BED line per gene and chromosome (the span of its transcripts), on the
// assembled chromosomes only. Positions are negative on the minus strand and
// start 0-based, as in BED.
const char* const kQuery =
    "select c.seqname, min(abs(c.start_location)), max(abs(c.end_location)), i.symbol, 0, "
    "case when c.start_location < 0 then '-' else '+' end "
    "from chromosome_locations c join gene_info i on i._id = c._id "
    "where c.seqname not like '%\\_%' escape '\\' group by c._id, c.seqname";

TEST(RealGenes, HumanGeneLocations) {
  const std::string sqlite = onPath("sqlite3");
  const std::string db = database();
  if (sqlite.empty() || db.empty())
    GTEST_SKIP() << "needs sqlite3 and the Debian package r-bioc-org.hs.eg.db";
  const RunResult bed = runBinary(sqlite, {"-readonly", "-separator", "\t", db, kQuery});
  ASSERT_EQ(bed.status, 0) << bed.err;
  TempDir dir;
  writeFile(dir.file("genes.bed"), bed.out);
  GenesFile file = readGenesFile(dir.file("genes.bed"), "genes.bed", defaultGeneTypes());
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.layout, GeneLayout::Bed);
  EXPECT_EQ(file.skippedLines, 0);
  EXPECT_GT(file.genes.size(), 20000u);
  const GeneIndex index(std::move(file.genes));

  struct Case {
    const char* label;
    int64_t lead, from, to;
    const char* nearest;  // "name distance"
    const char* inRange;
  } cases[] = {
      // Inside TP53 (minus strand) only; then where WRAP53 overlaps its end.
      {"17", 7670000, 7670000, 7670000, "TP53 0", "TP53"},
      {"chr17", 7687000, 7680000, 7690000, "TP53 0", "TP53,WRAP53"},
      {"19", 58350000, 58350000, 58350000, "A1BG 0", "A1BG"},
      // PLINK's 23 is X.
      {"23", 32000000, 32000000, 32000000, "DMD 0", "DMD"},
      {"chrX", 32000000, 32000000, 32000000, "DMD 0", "DMD"},
  };
  for (const Case& c : cases) {
    const int chrom = index.chromosome(c.label);
    const PeakGenes p = peakGenes(index, chrom, c.lead, c.from, c.to);
    ASSERT_TRUE(p.known) << c.label;
    EXPECT_EQ(p.nearest + " " + std::to_string(p.distance), c.nearest) << c.label << ":" << c.lead;
    EXPECT_EQ(p.inRange, c.inRange) << c.label << ":" << c.lead;
  }
  // Between BRCA1 (minus strand, ends at 43125364) and NBR2 (starts at 43125557).
  const GeneIndex::Nearest gap = index.nearest(index.chromosome("17"), 43125450);
  ASSERT_TRUE(gap.gene.has_value());
  EXPECT_EQ(gap.gene->name, "BRCA1");
  EXPECT_EQ(gap.distance, 86);
  EXPECT_EQ(index.chromosome("26"), index.chromosome("M"));
  EXPECT_NE(index.chromosome("MT"), GeneIndex::kNoChromosome);
}

}  // namespace
