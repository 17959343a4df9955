// Files as association programs write them, read with -format NAME and with
// -format auto, give the results of the explicit switches on the same rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

// Directory of the fixture files under the source tree; the trailing slash lets callers add a bare
// file name such as "ssf.tsv".
const std::string kFormats = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/formats/";

// The results table without column 1 (the input's name).
std::string withoutNames(const std::string& table) {
  // Keeps each line from its first tab onward, so the leading tab stays and only column 1 goes:
  // "in.tsv\t1\t100" becomes "\t1\t100\n". Every line must hold a tab, since find returning npos
  // would make substr throw std::out_of_range.
  std::string out;
  for (const std::string& line : splitLines(table)) out += line.substr(line.find('\t')) + "\n";
  return out;
}

// Runs the binary on a fixture with the given switches after -file and -out, and returns the
// results table it wrote. It fails the test on an unexpected exit status or on any "Warning"
// outside the summary lines.
std::string run(const TempDir& dir, const std::string& input, std::vector<std::string> args,
                int status = 0) {
  // The output name depends only on the argument count. Two runs in one dir with equal counts,
  // such as "-format NAME" and "-format auto" (two arguments each), write the same r2.out. This
  // works only because each table is read before the next run.
  const std::string out = dir.file("r" + std::to_string(args.size()) + ".out");
  // The input is always looked up in the fixture directory, so callers pass file names, not paths.
  std::vector<std::string> all = {"-file", kFormats + input, "-out", out};
  all.insert(all.end(), args.begin(), args.end());
  const RunResult r = runPeakloom(all);
  EXPECT_EQ(r.status, status) << input << "\n" << r.out;
  EXPECT_EQ(withoutSummaries(r.err).find("Warning"), std::string::npos) << r.err;
  return readFile(out);
}

// One fixture per program layout: the file, the preset that should read it, and the explicit
// switches that must give the same rows.
struct Fixture {
  const char* file;
  const char* format;
  // When plain is set, the explicit run reads a different input, so its table differs from the
  // preset's only in the name column.
  const char* plain;  // the explicit run reads this file instead, when given
  std::vector<std::string> explicitArgs;
};

// Built once, on the first call, as a function-local static; both list tests walk it in this
// order.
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

// For each fixture, the explicit switches set the baseline, and the preset and auto results must
// both match it.
TEST(Formats, PresetAndAutoGiveTheExplicitResults) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.file);
    TempDir dir;
    std::vector<std::string> args = f.explicitArgs;
    // The explicit switches name columns by header text such as "CHROM", so the header line must
    // be read as names.
    args.insert(args.end(), {"-header", "yes"});
    const std::string want = run(dir, f.plain ? f.plain : f.file, args);
    // Without a data row the three runs could agree trivially on an empty table.
    ASSERT_GE(splitLines(want).size(), 2u);  // the rows hold at least one peak
    const std::string preset = run(dir, f.file, {"-format", f.format});
    const std::string recognised = run(dir, f.file, {"-format", "auto"});
    // A different input file gives a different name in column 1, so only the other columns are
    // compared.
    if (f.plain) {
      EXPECT_EQ(withoutNames(preset), withoutNames(want));
    } else {
      EXPECT_EQ(preset, want);
    }
    // Auto on the same file must choose the same preset, down to the name column.
    EXPECT_EQ(recognised, preset);
  }
}

// Auto across a list of all fixtures in one run, each to its own output, then a list whose second
// file no name fits.
TEST(Formats, AutoOnAMixedListAndItsFailure) {
  TempDir dir;
  std::string list;
  // The list holds absolute fixture paths, one per line, in the fixtures() order.
  for (const Fixture& f : fixtures()) list += kFormats + f.file + "\n";
  writeFile(dir.file("list"), list);
  // With -outdir, each result is written as the input's file name plus ".out" in that directory,
  // as the loop below reads them; two threads work through the list.
  const RunResult r = runPeakloom(
      {"-list", dir.file("list"), "-format", "auto", "-outdir", dir.path, "-threads", "2"});
  ASSERT_EQ(r.status, 0) << r.out;
  for (const Fixture& f : fixtures()) {
    TempDir one;
    // A fresh directory per single run keeps its r2.out apart from the list run's outputs.
    const std::string single = run(one, f.file, {"-format", f.format});
    EXPECT_EQ(readFile(dir.file(std::string(f.file) + ".out")), single) << f.file;
  }
  // A layout it does not know stops the run; earlier results are complete.
  writeFile(dir.file("odd.txt"), "marker,where,pvalue\nrs1,100,0.001\n");
  // ssf.tsv comes first, so its result is written before the unrecognised file stops the run.
  writeFile(dir.file("list"), kFormats + "ssf.tsv\n" + dir.file("odd.txt") + "\n");
  const RunResult odd =
      runPeakloom({"-list", dir.file("list"), "-format", "auto", "-outdir", dir.path});
  EXPECT_EQ(odd.status, 1);
  // The recognition error goes to standard output, not standard error, and names the first role it
  // could not fill.
  EXPECT_NE(odd.out.find("Cannot recognise the columns of " + dir.file("odd.txt") +
                         ": no chromosome column (names accepted: CHR, CHROM, CHROMOSOME, "
                         "CHR_NAME); give -chrcolumn\n"),
            std::string::npos)
      << odd.out;
  // The ssf result from the failed run must equal a fresh single run. The fresh run writes r2.out,
  // so it cannot overwrite ssf.tsv.out.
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
  EXPECT_EQ(summaryField(summaryLines(age.err)[0], "other_test"), "191");
  EXPECT_EQ(summaryField(summaryLines(age.err)[0], "other_test_first_line"), "2");
  EXPECT_EQ(summaryField(summaryLines(age.err)[0], "missing_value"), "0");
  EXPECT_EQ(summaryField(summaryLines(age.err)[0], "p_not_usable"), "191");
  // The p-value of another column by -pcolumn.
  const std::string inf = run(dir, "bolt.stats", {"-format", "bolt", "-pcolumn", "P_BOLT_LMM_INF"});
  EXPECT_EQ(inf, run(dir, "bolt.stats",
                     {"-header", "yes", "-chrcolumn", "CHR", "-lcolumn", "BP", "-pcolumn",
                      "P_BOLT_LMM_INF"}));
  // Unknown names.
  const RunResult r = runPeakloom({"-file", kFormats + "ssf.tsv", "-format", "gwas"});
  EXPECT_EQ(r.status, 1);
  // The unknown-name message follows the echoed inlimit setting on standard output.
  EXPECT_NE(r.out.find("inlimit = 0.001\nUnknown format gwas\n"), std::string::npos) << r.out;
  // The list on standard error names the presets in their table order, followed by auto.
  EXPECT_NE(r.err.find("-format must be one of regenie, plink2, plink1, saige, bolt, fastgwa, "
                       "ssf, vcf, auto\n"),
            std::string::npos)
      << r.err;
}

// A test no row has: its rows are counted as other_test and the warning names
// the tests there are.
TEST(Formats, ATestNoRowHasIsNamed) {
  // A -test value matching no row keeps nothing, yet the run still exits with status 0.
  TempDir dir;
  const RunResult r = runPeakloom({"-file", kFormats + "plink2.PHENO1.glm.linear", "-out",
                                   dir.file("r.out"), "-format", "plink2", "-test", "ADDD"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(summaryLines(r.err).size(), 1u);
  const std::string s = summaryLines(r.err)[0];
  // 382 is every data row, the 191 ADD and 191 AGE rows together, since none carries ADDD.
  EXPECT_EQ(summaryField(s, "other_test"), "382");
  EXPECT_EQ(summaryField(s, "other_test_first_line"), "2");
  EXPECT_EQ(summaryField(s, "missing_value"), "0");
  EXPECT_EQ(summaryField(s, "kept"), "0");
  // The warning is the only standard-error line besides the summary, and it lists the TEST values
  // seen.
  EXPECT_EQ(withoutSummaries(r.err), "Warning: no row of test ADDD in " + kFormats +
                                         "plink2.PHENO1.glm.linear (tests seen: ADD, AGE)\n");
  // The other keys keep their places; other_test comes after above_inlimit.
  EXPECT_NE(s.find("above_inlimit_first_line=.\tother_test=382\tother_test_first_line=2\t"),
            std::string::npos)
      << s;
}

// -format auto on files of no program: the usual names of each role.
TEST(Formats, AutoReadsTheUsualColumnNames) {
  // The tower's p-values, and the same as -log10 p.
  const std::string tower = towerRows("5", 10000);
  // The last field "1e-N" becomes N, its exact -log10 p. Any other p-value becomes the fixed text
  // 3.04576, so both versions feed the same rows.
  std::string log10Tower;
  for (const std::string& line : splitLines(tower)) {
    // The p-value is the last tab-separated field of each tower line.
    const size_t tab = line.rfind('\t');
    const std::string p = line.substr(tab + 1);
    log10Tower += line.substr(0, tab + 1) +
                  (p.starts_with("1e-") ? p.substr(3) : std::string("3.04576")) + "\n";
  }
  // One header per case: each accepted name of each role, in several letter cases and with a
  // leading "#", with log10 marking the -log10 p names.
  const struct {
    std::string chr, pos, p;
    bool log10;
  } sets[] = {
      {"CHR", "BP", "P", false},
      {"chrom", "pos", "pval", false},
      {"#CHROM", "POSITION", "P_VALUE", false},
      {"Chromosome", "Base_Pair_Location", "PVALUE", false},
      {"CHR_NAME", "GENPOS", "P.value", false},
      {"chr", "PS", "P-VALUE", false},
      {"CHR", "BP", "P_BOLT_LMM", false},
      {"CHR", "BP", "P_LINREG", false},
      {"CHR", "BP", "LOG10P", true},
      {"CHR", "BP", "LOG10_P", true},
      {"CHR", "BP", "NEG_LOG10_P", true},
      {"CHR", "BP", "MLOG10P", true},
      {"CHR", "BP", "LP", true},
  };
  for (const auto& set : sets) {
    SCOPED_TRACE(set.p);
    TempDir dir;
    const std::string input = dir.file("in.tsv");
    // A leading SNP column puts the three roles in columns 2 to 4, the numbers the explicit run
    // gives.
    std::string text = "SNP\t" + set.chr + "\t" + set.pos + "\t" + set.p + "\n";
    int n = 0;
    // Each tower line gets an "rsN" identifier in front, to fill the SNP column.
    for (const std::string& line : splitLines(set.log10 ? log10Tower : tower))
      text += "rs" + std::to_string(++n) + "\t" + line + "\n";
    writeFile(input, text);
    // The baseline names columns by number, with -header yes so the header line is skipped rather
    // than read as data.
    std::vector<std::string> explicitArgs = {"-file",    input, "-out",       dir.file("want"),
                                             "-header",  "yes", "-chrcolumn", "2",
                                             "-lcolumn", "3",   "-pcolumn",   "4"};
    // The -log10 p headers need the explicit run told the same, or the values would be read as
    // p-values.
    if (set.log10) explicitArgs.insert(explicitArgs.end(), {"-log10p", "yes"});
    ASSERT_EQ(runPeakloom(explicitArgs).status, 0);
    const RunResult got = runPeakloom({"-file", input, "-out", dir.file("got"), "-format", "auto"});
    ASSERT_EQ(got.status, 0) << got.out;
    // The tower rows give one peak, so the table holds one line besides the header.
    EXPECT_EQ(splitLines(readFile(dir.file("got"))).size(), 2u);  // one peak
    EXPECT_EQ(readFile(dir.file("got")), readFile(dir.file("want")));
  }
}

// Each header leaves one role unfillable by name, and the run must stop with exactly the message
// for that role.
TEST(Formats, AutoSaysWhichRoleItCouldNotFill) {
  TempDir dir;
  const std::string rows = towerRows("5", 10000);
  // With twice set, each row gets a copy of its p-value as an extra last field, so a four-name
  // header has four fields per row.
  const auto write = [&](const std::string& name, const std::string& header, bool twice) {
    std::string text = header + "\n";
    for (const std::string& line : splitLines(rows))
      text += line + (twice ? "\t" + line.substr(line.rfind('\t') + 1) : "") + "\n";
    writeFile(dir.file(name), text);
    return dir.file(name);
  };
  const struct {
    std::string file, message;
  } cases[] = {
      {write("two.tsv", "CHR\tBP\tP\tPVAL", true),
       ": two p-value columns, P and PVAL; give -pcolumn"},
      {write("traits.tsv", "Chromosome\tPosition\ttrait1\ttrait2", true),
       ": no p-value column (names accepted: P, PVAL, P_VALUE, PVALUE, P.VALUE, P-VALUE, "
       "P_BOLT_LMM, P_LINREG, LOG10P, LOG10_P, NEG_LOG10_P, MLOG10P, LP); give -pcolumn"},
      {write("where.tsv", "CHR\tlocation\tP", false),
       ": no position column (names accepted: BP, POS, POSITION, BASE_PAIR_LOCATION, GENPOS, "
       "PS); give -lcolumn"},
  };
  for (const auto& c : cases) {
    const RunResult r = runPeakloom({"-file", c.file, "-out", dir.file("r"), "-format", "auto"});
    EXPECT_EQ(r.status, 1);
    // loopOutput of standard output must be the message and nothing else.
    EXPECT_EQ(loopOutput(r.out), "Cannot recognise the columns of " + c.file + c.message + "\n");
  }
  // The switches fill the roles the names do not: a file of several traits.
  const RunResult trait = runPeakloom({"-file", dir.file("traits.tsv"), "-out", dir.file("t2"),
                                       "-format", "auto", "-pcolumn", "trait2"});
  // "Chromosome" and "Position" fill their roles by name; only the p-value column comes from the
  // switch.
  ASSERT_EQ(trait.status, 0) << trait.out;
  // The same table named wholly by numbers: trait2 is column 4.
  ASSERT_EQ(runPeakloom({"-file", dir.file("traits.tsv"), "-out", dir.file("w2"), "-header", "yes",
                         "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "4"})
                .status,
            0);
  EXPECT_EQ(readFile(dir.file("t2")), readFile(dir.file("w2")));
  // One peak, as from the tower rows behind the file.
  EXPECT_EQ(splitLines(readFile(dir.file("t2"))).size(), 2u);
  // Naming column 4 settles the tie between P and PVAL; only the exit status is checked.
  const RunResult two = runPeakloom(
      {"-file", dir.file("two.tsv"), "-out", dir.file("p4"), "-format", "auto", "-pcolumn", "4"});
  EXPECT_EQ(two.status, 0) << two.out;
}
