// Files as association programs write them, read with -format NAME and with
// -format auto, give the results of the explicit switches on the same rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

const std::string kFormats = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/formats/";

// The results table without column 1 (the input's name).
std::string withoutNames(const std::string& table) {
  std::string out;
  for (const std::string& line : splitLines(table)) out += line.substr(line.find('\t')) + "\n";
  return out;
}

std::string run(const TempDir& dir, const std::string& input, std::vector<std::string> args,
                int status = 0) {
  const std::string out = dir.file("r" + std::to_string(args.size()) + ".out");
  std::vector<std::string> all = {"-file", kFormats + input, "-out", out};
  all.insert(all.end(), args.begin(), args.end());
  const RunResult r = runPeakloom(all);
  EXPECT_EQ(r.status, status) << input << "\n" << r.out;
  EXPECT_EQ(withoutSummaries(r.err).find("Warning"), std::string::npos) << r.err;
  return readFile(out);
}

struct Fixture {
  const char* file;
  const char* format;
  const char* plain;  // the explicit run reads this file instead, when given
  std::vector<std::string> explicitArgs;
};

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> f = {
      {"step2_Y1.regenie",
       "regenie",
       nullptr,
       {"-delim", "space", "-chrcolumn", "CHROM", "-lcolumn", "GENPOS", "-pcolumn", "LOG10P",
        "-log10p", "yes"}},
      {"plink2.PHENO1.glm.linear",
       "plink2",
       "plink2.PHENO1.glm.linear.plain.tsv",
       {"-chrcolumn", "CHR", "-lcolumn", "POS", "-pcolumn", "P"}},
      {"plink2.PHENO2.glm.logistic.hybrid",
       "plink2",
       nullptr,
       {"-chrcolumn", "CHROM", "-lcolumn", "POS", "-pcolumn", "NEG_LOG10_P", "-log10p", "yes"}},
      {"plink1.assoc",
       "plink1",
       nullptr,
       {"-delim", "whitespace", "-chrcolumn", "CHR", "-lcolumn", "BP", "-pcolumn", "P"}},
      {"plink1.qassoc",
       "plink1",
       nullptr,
       {"-delim", "whitespace", "-chrcolumn", "CHR", "-lcolumn", "BP", "-pcolumn", "P"}},
      {"plink1.assoc.linear",
       "plink1",
       "plink1.assoc.linear.plain.tsv",
       {"-chrcolumn", "CHR", "-lcolumn", "POS", "-pcolumn", "P"}},
      {"plink1.assoc.logistic",
       "plink1",
       nullptr,
       {"-delim", "whitespace", "-chrcolumn", "CHR", "-lcolumn", "BP", "-pcolumn", "P"}},
      {"saige_step2.txt",
       "saige",
       nullptr,
       {"-chrcolumn", "CHR", "-lcolumn", "POS", "-pcolumn", "p.value"}},
      {"saige_v0_step2.txt",
       "saige",
       nullptr,
       {"-delim", "space", "-chrcolumn", "CHR", "-lcolumn", "POS", "-pcolumn", "p.value"}},
      {"bolt.stats",
       "bolt",
       nullptr,
       {"-chrcolumn", "CHR", "-lcolumn", "BP", "-pcolumn", "P_BOLT_LMM"}},
      {"bolt_lmmInfOnly.stats",
       "bolt",
       nullptr,
       {"-chrcolumn", "CHR", "-lcolumn", "BP", "-pcolumn", "P_BOLT_LMM_INF"}},
      {"fastgwa.fastGWA",
       "fastgwa",
       nullptr,
       {"-chrcolumn", "CHR", "-lcolumn", "POS", "-pcolumn", "P"}},
      {"ssf.tsv",
       "ssf",
       nullptr,
       {"-chrcolumn", "chromosome", "-lcolumn", "base_pair_location", "-pcolumn", "p_value",
        "-missing", "#NA"}},
      {"ssf_neglog10.tsv",
       "ssf",
       nullptr,
       {"-chrcolumn", "chromosome", "-lcolumn", "base_pair_location", "-pcolumn",
        "neg_log_10_p_value", "-log10p", "yes", "-missing", "#NA"}},
      {"gwas.vcf",
       "vcf",
       "gwas.vcf.plain.tsv",
       {"-chrcolumn", "CHR", "-lcolumn", "POS", "-pcolumn", "LP", "-log10p", "yes"}},
  };
  return f;
}

}  // namespace

TEST(Formats, PresetAndAutoGiveTheExplicitResults) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.file);
    TempDir dir;
    std::vector<std::string> args = f.explicitArgs;
    args.insert(args.end(), {"-header", "yes"});
    const std::string want = run(dir, f.plain ? f.plain : f.file, args);
    ASSERT_GE(splitLines(want).size(), 2u);  // the rows hold at least one peak
    const std::string preset = run(dir, f.file, {"-format", f.format});
    const std::string recognised = run(dir, f.file, {"-format", "auto"});
    if (f.plain) {
      EXPECT_EQ(withoutNames(preset), withoutNames(want));
    } else {
      EXPECT_EQ(preset, want);
    }
    EXPECT_EQ(recognised, preset);
  }
}

TEST(Formats, AutoOnAMixedListAndItsFailure) {
  TempDir dir;
  std::string list;
  for (const Fixture& f : fixtures()) list += kFormats + f.file + "\n";
  writeFile(dir.file("list"), list);
  const RunResult r = runPeakloom(
      {"-list", dir.file("list"), "-format", "auto", "-outdir", dir.path, "-threads", "2"});
  ASSERT_EQ(r.status, 0) << r.out;
  for (const Fixture& f : fixtures()) {
    TempDir one;
    const std::string single = run(one, f.file, {"-format", f.format});
    EXPECT_EQ(readFile(dir.file(std::string(f.file) + ".out")), single) << f.file;
  }
  // A layout it does not know stops the run; earlier results are complete.
  writeFile(dir.file("odd.txt"), "marker,where,pvalue\nrs1,100,0.001\n");
  writeFile(dir.file("list"), kFormats + "ssf.tsv\n" + dir.file("odd.txt") + "\n");
  const RunResult odd =
      runPeakloom({"-list", dir.file("list"), "-format", "auto", "-outdir", dir.path});
  EXPECT_EQ(odd.status, 1);
  EXPECT_NE(odd.out.find("Cannot recognise the columns of " + dir.file("odd.txt") +
                         "; give -chrcolumn, -lcolumn and -pcolumn\n"),
            std::string::npos)
      << odd.out;
  EXPECT_EQ(readFile(dir.file("ssf.tsv.out")), run(dir, "ssf.tsv", {"-format", "ssf"}));
}

TEST(Formats, SwitchesNextToAFormatReplaceItsParts) {
  TempDir dir;
  // -test chooses the rows of another test: here the covariate's, whose
  // p-values the fixture writes as 0 (not usable); the ADD rows are skipped.
  const RunResult age = runPeakloom({"-file", kFormats + "plink2.PHENO1.glm.linear", "-out",
                                     dir.file("age.out"), "-format", "plink2", "-test", "AGE"});
  ASSERT_EQ(age.status, 0);
  ASSERT_EQ(summaryLines(age.err).size(), 1u);
  EXPECT_EQ(summaryField(summaryLines(age.err)[0], "missing_value"), "191");
  EXPECT_EQ(summaryField(summaryLines(age.err)[0], "p_not_usable"), "191");
  // The p-value of another column by -pcolumn.
  const std::string inf = run(dir, "bolt.stats", {"-format", "bolt", "-pcolumn", "P_BOLT_LMM_INF"});
  EXPECT_EQ(inf, run(dir, "bolt.stats",
                     {"-header", "yes", "-chrcolumn", "CHR", "-lcolumn", "BP", "-pcolumn",
                      "P_BOLT_LMM_INF"}));
  // Unknown names.
  const RunResult r = runPeakloom({"-file", kFormats + "ssf.tsv", "-format", "gwas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("inlimit = 0.001\nUnknown format gwas\n"), std::string::npos) << r.out;
}
