// Regression guard: the bundled examples and the format fixtures keep giving
// exactly the files they give today, every output on.
//
// Each case runs the tool from the source folder and compares every file the
// run writes (results, .bed, .loci.tsv, .svg, .qq.svg, .summary.tsv and the
// report folder) byte for byte with tests/fixtures/golden/CASE/. A change
// that is meant to alter them is made with PEAKLOOM_UPDATE_GOLDEN=1 set,
// which writes the files anew, in a commit that says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = PEAKLOOM_SOURCE_DIR;

// Every regular file under folder, by its path relative to folder.
std::map<std::string, std::string> filesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files[fs::relative(e.path(), folder).generic_string()] = readFile(e.path().string());
  return files;
}

// Runs args (from the source folder) with every output under dir/run, and
// compares what it wrote with the golden files of name.
void expectGolden(const std::string& name, std::vector<std::string> args, const TempDir& dir) {
  const std::string run = dir.file("run");
  for (std::string& a : args) {
    if (a.rfind("RUN/", 0) == 0) a = run + a.substr(3);
  }
  fs::create_directories(run + "/out");
  const RunResult r = runPeakloom(args, kSource);
  ASSERT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
  const std::map<std::string, std::string> written = filesUnder(run);
  ASSERT_FALSE(written.empty()) << name;
  const std::string golden = kSource + "/tests/fixtures/golden/" + name;
  if (std::getenv("PEAKLOOM_UPDATE_GOLDEN")) {
    fs::remove_all(golden);
    for (const auto& [path, bytes] : written) {
      fs::create_directories(fs::path(golden + "/" + path).parent_path());
      writeFile(golden + "/" + path, bytes);
    }
    GTEST_SKIP() << "golden files of " << name << " written anew";
  }
  const std::map<std::string, std::string> expected = filesUnder(golden);
  std::vector<std::string> writtenNames, expectedNames;
  for (const auto& f : written) writtenNames.push_back(f.first);
  for (const auto& f : expected) expectedNames.push_back(f.first);
  EXPECT_EQ(writtenNames, expectedNames) << name;
  for (const auto& [path, bytes] : expected) {
    const auto at = written.find(path);
    if (at == written.end()) continue;
    // Compared as a whole, reported by name: a diff of a picture is no help.
    EXPECT_TRUE(at->second == bytes)
        << name << ": " << path << " differs from " << golden << "/" << path;
  }
}

// Every output, the report included.
std::vector<std::string> everyOutput(std::vector<std::string> args) {
  for (const char* a : {"-lead",       "yes",
                        "-bed",        "yes",
                        "-loci",       "yes",
                        "-plot",       "yes",
                        "-qq",         "yes",
                        "-summary",    "yes",
                        "-genes",      "tests/fixtures/golden/genes.gtf",
                        "-gene-types", "all",
                        "-report",     "RUN/report",
                        "-threads",    "2"})
    args.push_back(a);
  return args;
}

}  // namespace

TEST(GoldenOutput, BundledExamples) {
  for (const char* name : {"example.tsv", "dense_p001.tsv"}) {
    TempDir dir;
    const std::string out = dir.file(std::string(name) + ".out");
    RunResult r = runPeakloom({"-file", std::string("examples/") + name, "-out", out, "-header",
                               "yes", "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "8"},
                              kSource);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(withoutSummaries(r.err), "");
    EXPECT_EQ(readFile(out), readFile(kSource + "/tests/fixtures/golden/" + name + ".out")) << name;
  }
}

// The bundled examples as a list, every output and the report.
TEST(GoldenOutput, ExamplesWithEveryOutput) {
  TempDir dir;
  expectGolden("examples",
               everyOutput({"-list", "examples/inputs.txt", "-outdir", "RUN/out", "-header", "yes",
                            "-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "8", "-idcolumn", "3"}),
               dir);
}

// Every format fixture recognised by -format auto in one list.
TEST(GoldenOutput, FormatsWithEveryOutput) {
  TempDir dir;
  std::string list;
  for (const char* name :
       {"bolt.stats", "bolt_lmmInfOnly.stats", "fastgwa.fastGWA", "gwas.vcf", "plink1.assoc",
        "plink1.assoc.linear", "plink1.assoc.logistic", "plink1.qassoc", "plink2.PHENO1.glm.linear",
        "plink2.PHENO2.glm.logistic.hybrid", "saige_step2.txt", "saige_v0_step2.txt", "ssf.tsv",
        "ssf_neglog10.tsv", "step2_Y1.regenie", "subset.tsv"})
    list += std::string("tests/fixtures/formats/") + name + "\n";
  writeFile(dir.file("formats.list"), list);
  expectGolden("formats",
               everyOutput({"-list", dir.file("formats.list"), "-outdir", "RUN/out", "-format",
                            "auto", "-dots", "2", "-peak-limit", "3"}),
               dir);
}

// -log10p yes: the -log10 p names of the columns and of the summary fields.
TEST(GoldenOutput, Log10pWithEveryOutput) {
  TempDir dir;
  expectGolden("log10p",
               everyOutput({"-file", "tests/fixtures/formats/step2_Y1.regenie", "-out",
                            "RUN/out/step2_Y1.regenie.out", "-format", "regenie", "-log10p", "yes",
                            "-idcolumn", "ID", "-dots", "2", "-peak-limit", "3"}),
               dir);
}
