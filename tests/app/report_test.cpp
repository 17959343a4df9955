// The run's report (-report DIR) through the binary: its tables, the same
// files at any -threads and from finished results, and its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/results.h"
#include "support/run_binary.h"

namespace {

const char* const kReportFiles[] = {"peaks.tsv", "hotspots.tsv", "index.html"};

// Three inputs: a and b peak at the same place of chromosome 1, b also on 2,
// c has no peak at all.
void writeInputs(const TempDir& dir) {
  writeFile(dir.file("a.tsv"), towerRows("1", 10000));
  writeFile(dir.file("b.tsv"), towerRows("1", 10000) + towerRows("2", 50000));
  writeFile(dir.file("c.tsv"), "1\t100\t0.5\n");
  writeFile(dir.file("list"), "a.tsv\nb.tsv\nc.tsv\n");
}

std::string bodyOf(const std::string& results) {
  const std::string text = readFile(results);
  return text.substr(text.find('\n') + 1);
}

}  // namespace

TEST(RunReport, TablesOfAListRun) {
  TempDir dir;
  writeInputs(dir);
  const RunResult r =
      runPeakloom(withColumns({"-list", "list", "-report", "rep", "-threads", "1"}), dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The header once, then every input's rows unchanged, in list order.
  EXPECT_EQ(readFile(dir.file("rep/peaks.tsv")),
            std::string(kResultsHeader) + bodyOf(dir.file("a.tsv.out")) +
                bodyOf(dir.file("b.tsv.out")) + bodyOf(dir.file("c.tsv.out")));
  const std::vector<std::string> spots = splitLines(readFile(dir.file("rep/hotspots.tsv")));
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[0],
            "chrom\tstart\tend\tinputs\tpeaks\tinput_names\tstrongest_input\tstrongest_max");
  EXPECT_EQ(spots[1].rfind("1\t", 0), 0u) << spots[1];
  EXPECT_NE(spots[1].find("\t2\t2\ta.tsv;b.tsv\ta.tsv\t"), std::string::npos) << spots[1];

  const std::string page = readFile(dir.file("rep/index.html"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // Nothing fetched from elsewhere, nothing of the machine or the run's folder.
  for (const char* absent : {"http://", "https://", "src=\"", "<link", dir.path.c_str()})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
  // Links relative to the report folder.
  EXPECT_NE(page.find("\"./../a.tsv.out\""), std::string::npos);
}

TEST(RunReport, SameFilesAtAnyThreadsAndFromFinishedResults) {
  TempDir dir;
  writeInputs(dir);
  const std::vector<std::string> sides = {"-summary", "yes",   "-bed", "yes",     "-loci",
                                          "yes",      "-lead", "yes",  "-outdir", "out"};
  std::vector<std::string> one = withColumns({"-list", "list", "-report", "r1", "-threads", "1"});
  std::vector<std::string> two = withColumns({"-list", "list", "-report", "r2", "-threads", "2"});
  one.insert(one.end(), sides.begin(), sides.end());
  two.insert(two.end(), sides.begin(), sides.end());
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
  const RunResult a = runPeakloom(one, dir.path);
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  EXPECT_NE(readFile(dir.file("out/a.tsv.out.summary.tsv")).find("input=a.tsv\t"),
            std::string::npos);
  const RunResult b = runPeakloom(two, dir.path);
  ASSERT_EQ(b.status, 0) << b.out << b.err;
  writeFile(dir.file("results.list"), "out/a.tsv.out\nout/b.tsv.out\nout/c.tsv.out\n");
  const RunResult c = runPeakloom({"-report", "r3", "-results", "results.list"}, dir.path);
  ASSERT_EQ(c.status, 0) << c.out << c.err;
  for (const char* name : kReportFiles) {
    const std::string first = readFile(dir.file(std::string("r1/") + name));
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_EQ(readFile(dir.file(std::string("r2/") + name)), first) << name;
    EXPECT_EQ(readFile(dir.file(std::string("r3/") + name)), first) << name;
  }
  EXPECT_NE(readFile(dir.file("r1/index.html")).find("\"./../out/b.tsv.out.loci.tsv\""),
            std::string::npos);
}

TEST(RunReport, SingleRunAndFailedInputs) {
  TempDir dir;
  writeInputs(dir);
  const RunResult one = runPeakloom(withColumns({"-file", "b.tsv", "-report", "single"}), dir.path);
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_EQ(readFile(dir.file("single/peaks.tsv")), readFile(dir.file("b.tsv.out")));
  EXPECT_EQ(readFile(dir.file("single/hotspots.tsv")),
            "chrom\tstart\tend\tinputs\tpeaks\tinput_names\tstrongest_input\tstrongest_max\n");

  writeFile(dir.file("list2"), "a.tsv\nmissing.tsv\nb.tsv\n");
  const RunResult r = runPeakloom(
      withColumns({"-list", "list2", "-report", "rep", "-keep-going", "yes"}), dir.path);
  EXPECT_EQ(r.status, 1);
  const std::string page = readFile(dir.file("rep/index.html"));
  EXPECT_NE(page.find("<tr><th>failed inputs</th><td>1</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("[\"missing.tsv.out\",1,"), std::string::npos);
  EXPECT_EQ(
      readFile(dir.file("rep/peaks.tsv")),
      std::string(kResultsHeader) + bodyOf(dir.file("a.tsv.out")) + bodyOf(dir.file("b.tsv.out")));
}

TEST(RunReport, Errors) {
  TempDir dir;
  writeInputs(dir);
  writeFile(dir.file("plainfile"), "x");
  // A folder that cannot be made: nothing runs.
  const RunResult r =
      runPeakloom(withColumns({"-list", "list", "-report", "plainfile/rep"}), dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Cannot write report folder plainfile/rep\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(dir.file("a.tsv.out")));

  // A report file that is an input of the run.
  ASSERT_EQ(::mkdir(dir.file("rep").c_str(), 0755), 0);
  writeFile(dir.file("rep/peaks.tsv"), towerRows("1", 10000));
  writeFile(dir.file("list3"), "rep/peaks.tsv\n");
  const RunResult over = runPeakloom(withColumns({"-list", "list3", "-report", "rep"}), dir.path);
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.out.find("Results file rep/peaks.tsv would overwrite an input file\n"),
            std::string::npos)
      << over.out;
  EXPECT_EQ(readFile(dir.file("rep/peaks.tsv")), towerRows("1", 10000));

  const RunResult noReport = runPeakloom({"-results", "list"}, dir.path);
  EXPECT_EQ(noReport.status, 1);
  EXPECT_NE(noReport.out.find("Give -report with -results\n"), std::string::npos);

  const RunResult badSwitch =
      runPeakloom(withColumns({"-file", "a.tsv", "-summary", "maybe"}), dir.path);
  EXPECT_EQ(badSwitch.status, 1);
  EXPECT_NE(badSwitch.out.find("Incorrect summary: give yes or no\n"), std::string::npos);
}

TEST(RunReport, LinksAreRelativePathsThatReadAsNoScheme) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("javascript:alert(2)").c_str(), 0755), 0);
  const struct {
    const char* input;
    const char* link;  // of its results file, from the report folder (the same folder)
  } cases[] = {
      {"javascript:alert(1)", "./javascript%3Aalert%281%29.out"},
      {"javascript:alert(2)/in.tsv", "./javascript%3Aalert%282%29/in.tsv.out"},
      {"a#b?c%d.tsv", "./a%23b%3Fc%25d.tsv.out"},
      {"\"q'&<x>.tsv", "./%22q%27%26%3Cx%3E.tsv.out"},
      {"tab\there.tsv", "./tab%09here.tsv.out"},
  };
  std::string list;
  for (const auto& c : cases) {
    writeFile(dir.file(c.input), towerRows("1", 10000));
    list += std::string(c.input) + "\n";
  }
  writeFile(dir.file("list"), list);
  const RunResult r =
      runPeakloom(withColumns({"-list", "list", "-report", ".", "-bed", "yes"}), dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string page = readFile(dir.file("index.html"));
  for (const auto& c : cases) {
    EXPECT_NE(page.find(std::string("[\"results\",\"") + c.link + "\"]"), std::string::npos)
        << c.input;
    EXPECT_NE(page.find(std::string("[\"bed\",\"") + c.link + ".bed\"]"), std::string::npos)
        << c.input;
  }
  // No link of any input begins otherwise.
  size_t links = 0;
  for (const char* label : {"[\"results\",\"", "[\"bed\",\""}) {
    for (size_t at = page.find(label); at != std::string::npos; at = page.find(label, at + 1)) {
      ++links;
      EXPECT_EQ(page.compare(at + std::strlen(label), 2, "./"), 0) << page.substr(at, 60);
    }
  }
  EXPECT_EQ(links, 2 * std::size(cases));
  // The script is allowed by its digest alone.
  EXPECT_NE(page.find("script-src 'sha256-"), std::string::npos);
  EXPECT_EQ(page.find("unsafe-inline"), std::string::npos);

  // Every peak of the five at one place: one hotspot whose names are cells
  // as column 1 writes them, under the eight columns of the header.
  const std::vector<std::string> spots = splitLines(readFile(dir.file("hotspots.tsv")));
  ASSERT_EQ(spots.size(), 2u);
  for (const std::string& line : spots) EXPECT_EQ(tabFields(line).size(), 8u) << line;
  EXPECT_NE(spots[1].find("tab\\there.tsv"), std::string::npos) << spots[1];
}
