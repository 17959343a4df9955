// The run's report (-report DIR) through the binary: its tables, the same
// files at any -threads and from finished results, and its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_report.h"
#include "io/results.h"
#include "io/temp_files.h"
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

// The files of a folder whose names hold text.
std::vector<std::string> filesNamed(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().find(text) != std::string::npos)
      found.push_back(e.path().filename().string());
  return found;
}

// A results table as a run with these columns on writes it: a header and
// one row for each label.
std::string resultsTable(const std::string& input, std::string_view lead, bool genes,
                         const std::vector<std::string>& labels) {
  std::string text;
  appendResultsHeader(text, lead, genes ? kGenesHeader : std::string_view());
  for (size_t k = 0; k < labels.size(); ++k) {
    PeakRow row;
    row.from = 1000 * static_cast<int32_t>(k + 1);
    row.to = row.from + 500;
    row.max = 8.5;
    const LeadColumns leadColumns{row.from + 250, "3e-9", "rs1"};
    GeneColumns geneColumns;
    geneColumns.known = true;
    geneColumns.nearest = "GENE1";
    geneColumns.distance = 12;
    geneColumns.inRange = "GENE1,GENE2";
    appendPeakRow(text, input, labels[k], row, lead.empty() ? nullptr : &leadColumns,
                  genes ? &geneColumns : nullptr);
  }
  return text;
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

// One input written with chr1, chr2 and the same with 1, 2: one chromosome
// each on the map and the hotspots found across both, named as written.
TEST(RunReport, LabelsWithAndWithoutChrNameOneChromosome) {
  TempDir dir;
  writeFile(dir.file("chr.tsv"), towerRows("chr1", 10000) + towerRows("chr2", 50000));
  writeFile(dir.file("bare.tsv"), towerRows("1", 10000) + towerRows("2", 50000));
  writeFile(dir.file("list"), "chr.tsv\nbare.tsv\n");
  const RunResult r = runPeakloom(withColumns({"-list", "list", "-report", "rep"}), dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(readFile(dir.file("rep/hotspots.tsv")),
            "chrom\tstart\tend\tinputs\tpeaks\tinput_names\tstrongest_input\tstrongest_max\n"
            "chr1\t20500\t39500\t2\t2\tchr.tsv;bare.tsv\tchr.tsv\t30\n"
            "chr2\t60500\t79500\t2\t2\tchr.tsv;bare.tsv\tchr.tsv\t30\n");
  // The map: each chromosome once, by its first label and on the axis
  // without "chr"; the peaks (chr1, chr2, 1, 2) in their chromosomes' columns.
  const std::string page = readFile(dir.file("rep/index.html"));
  EXPECT_NE(page.find("\"chroms\":[[\"chr1\",39500,\"1\"],[\"chr2\",79500,\"2\"]],"
                      "\"peakChroms\":[0,1,0,1]}"),
            std::string::npos);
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

// A report that cannot be written whole replaces none of the earlier one's
// files: every file is written before any is put in place.
TEST(RunReport, AFailedWriteLeavesTheEarlierReport) {
  const struct {
    const char* what;
    bool sizeLimit;    // writes beyond 8 KiB fail (the page is larger, the tables are not)
    bool folderInWay;  // a folder in the place of the page
  } cases[] = {{"a write fails", true, false}, {"a folder where the page goes", false, true}};
  for (const auto& c : cases) {
    TempDir dir;
    writeInputs(dir);
    ASSERT_EQ(runPeakloom(withColumns({"-list", "list", "-report", "new"}), dir.path).status, 0);
    writeFile(dir.file("one.list"), "a.tsv.out\n");
    writeFile(dir.file("all.list"), "a.tsv.out\nb.tsv.out\nc.tsv.out\n");
    ASSERT_EQ(runPeakloom({"-report", "rep", "-results", "one.list"}, dir.path).status, 0);
    std::vector<std::string> earlier;
    for (const char* name : kReportFiles) earlier.push_back(readFile(dir.file("rep/") + name));
    if (c.folderInWay) {
      ASSERT_EQ(::rename(dir.file("rep/index.html").c_str(), dir.file("page").c_str()), 0);
      ASSERT_EQ(::mkdir(dir.file("rep/index.html").c_str(), 0755), 0);
      writeFile(dir.file("rep/index.html/kept"), "x");
    }
    RunResult r;
    if (c.sizeLimit) {
      ASSERT_LT(readFile(dir.file("new/peaks.tsv")).size(), 8192u);
      ASSERT_GT(readFile(dir.file("new/index.html")).size(), 8192u);
      r = runBinary("/bin/bash",
                    {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", PEAKLOOM_BIN, "-report",
                     "rep", "-results", "all.list"},
                    dir.path);
    } else {
      r = runPeakloom({"-report", "rep", "-results", "all.list"}, dir.path);
    }
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find("Cannot write report folder rep\n"), std::string::npos) << c.what << r.out;
    EXPECT_EQ(readFile(dir.file("rep/peaks.tsv")), earlier[0]) << c.what;
    EXPECT_EQ(readFile(dir.file("rep/hotspots.tsv")), earlier[1]) << c.what;
    if (!c.folderInWay) {
      EXPECT_EQ(readFile(dir.file("rep/index.html")), earlier[2]) << c.what;
    }
    EXPECT_EQ(filesNamed(dir.file("rep"), ".part"), std::vector<std::string>()) << c.what;
  }
}

// After a signal the run's temporary files are closed to new ones: a report
// written then starts no file and leaves the earlier one as it was.
TEST(RunReport, NoReportFileAfterTheTemporariesAreClosed) {
  TempDir dir;
  writeInputs(dir);
  ASSERT_EQ(runPeakloom(withColumns({"-list", "list"}), dir.path).status, 0);
  std::ostringstream out, err;
  {
    ReportSink earlier(dir.file("rep"));
    earlier.addFinished(dir.file("a.tsv.out"));
    ASSERT_TRUE(earlier.write(out, err)) << out.str() << err.str();
  }
  std::vector<std::string> before;
  for (const char* name : kReportFiles) before.push_back(readFile(dir.file("rep/") + name));

  TempFiles temps;
  temps.removeAll();
  ReportSink sink(dir.file("rep"), &temps);
  for (const char* r : {"a.tsv.out", "b.tsv.out", "c.tsv.out"}) sink.addFinished(dir.file(r));
  EXPECT_FALSE(sink.write(out, err));
  for (size_t k = 0; k < before.size(); ++k)
    EXPECT_EQ(readFile(dir.file("rep/") + kReportFiles[k]), before[k]) << kReportFiles[k];
  EXPECT_EQ(filesNamed(dir.file("rep"), ".part"), std::vector<std::string>());
  EXPECT_EQ(filesNamed(dir.file("rep"), ".peakloom-report"), std::vector<std::string>());
}

// A listed file that holds no results table is listed as failed with the
// reason, and none of it is counted.
TEST(RunReport, ListedFilesThatAreNoResultsTables) {
  std::string random;
  for (int i = 0; i < 64; ++i) random += static_cast<char>((i * 73 + 11) % 256);
  std::string extraColumn(kResultsHeader.substr(0, kResultsHeader.size() - 1));
  extraColumn += "\tmore\n";
  std::string shortRow(kResultsHeader);
  shortRow += "a.tsv\t1\t100-200\t8\n";
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"an association table", "SNP\tCHR\tBP\tP\nrs1\t1\t100\t1e-9\nrs2\t1\t200\t1e-9\n",
       "line 1 is not the header of a results table"},
      {"random bytes", random, "line 1 is not the header of a results table"},
      {"an empty file", "", "line 1 is not the header of a results table"},
      {"a column of no results table", extraColumn, "line 1 is not the header of a results table"},
      {"a loci table", std::string(kLociHeader), "line 1 is not the header of a results table"},
      {"a row of four columns", shortRow, "line 2 has 4 columns where the header has 20"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeInputs(dir);
    ASSERT_EQ(runPeakloom(withColumns({"-list", "list"}), dir.path).status, 0);
    writeFile(dir.file("other.tsv"), c.text);
    writeFile(dir.file("results.list"), "other.tsv\na.tsv.out\n");
    const RunResult r = runPeakloom({"-report", "rep", "-results", "results.list"}, dir.path);
    ASSERT_EQ(r.status, 0) << c.what << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("Warning: other.tsv: ") + c.reason), std::string::npos)
        << c.what << r.err;
    EXPECT_NE(r.err.find("; listed as failed\n"), std::string::npos) << c.what << r.err;
    EXPECT_EQ(readFile(dir.file("rep/peaks.tsv")),
              std::string(kResultsHeader) + bodyOf(dir.file("a.tsv.out")))
        << c.what;
    const std::string page = readFile(dir.file("rep/index.html"));
    EXPECT_NE(page.find("<tr><th>failed inputs</th><td>1</td></tr>"), std::string::npos) << c.what;
    EXPECT_NE(
        page.find(std::string("<tr><th>peaks</th><td>") +
                  std::to_string(splitLines(bodyOf(dir.file("a.tsv.out"))).size()) + "</td></tr>"),
        std::string::npos)
        << c.what;
    // Its row on the page, with the reason.
    const size_t row = page.find("[\"other.tsv\",1,");
    ASSERT_NE(row, std::string::npos) << c.what;
    EXPECT_NE(page.find(c.reason, row), std::string::npos) << c.what;
  }
}

// Tables with and without the lead and gene columns under one header: the
// union of their columns, "." where a table has none.
TEST(RunReport, TablesWithAndWithoutOptionalColumnsMerged) {
  TempDir dir;
  const struct {
    const char* file;
    std::string_view lead;
    bool genes;
  } tables[] = {
      {"plain.out", {}, false},
      {"lead.out", kLeadHeader, false},
      {"both.out", kLeadHeader, true},
      {"genes.out", {}, true},
      {"log10.out", kLeadHeaderLog10, true},
  };
  std::string list;
  for (const auto& t : tables) {
    writeFile(dir.file(t.file), resultsTable(t.file, t.lead, t.genes, {"1", "2"}));
    list += std::string(t.file) + "\n";
  }
  writeFile(dir.file("results.list"), list);
  const RunResult r = runPeakloom({"-report", "rep", "-results", "results.list"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(withoutSummaries(r.err), "");

  const std::vector<std::string> lines = splitLines(readFile(dir.file("rep/peaks.tsv")));
  ASSERT_EQ(lines.size(), 1 + 2 * std::size(tables));
  const std::vector<std::string> header = tabFields(lines[0]);
  // The twenty, then every optional column once.
  const std::vector<std::string> base = tabFields(splitLines(std::string(kResultsHeader))[0]);
  ASSERT_EQ(header.size(), base.size() + 7);
  EXPECT_TRUE(std::equal(base.begin(), base.end(), header.begin()));
  std::vector<std::string> optional;
  for (std::string_view more : {kLeadHeader, kLeadHeaderLog10, kGenesHeader})
    for (const std::string& name : tabFields(std::string(more)))
      if (std::find(optional.begin(), optional.end(), name) == optional.end())
        optional.push_back(name);
  std::vector<std::string> got(header.begin() + static_cast<std::ptrdiff_t>(base.size()),
                               header.end());
  std::vector<std::string> sortedGot = got, sortedWant = optional;
  std::sort(sortedGot.begin(), sortedGot.end());
  std::sort(sortedWant.begin(), sortedWant.end());
  EXPECT_EQ(sortedGot, sortedWant);

  // Every row under the header: its own values by column name, "." where
  // its table has no such column.
  for (size_t t = 0; t < std::size(tables); ++t) {
    const std::vector<std::string> source =
        splitLines(resultsTable(tables[t].file, tables[t].lead, tables[t].genes, {"1", "2"}));
    const std::vector<std::string> names = tabFields(source[0]);
    for (size_t k = 1; k <= 2; ++k) {
      const std::vector<std::string> want = tabFields(source[k]);
      const std::vector<std::string> row = tabFields(lines[1 + 2 * t + (k - 1)]);
      ASSERT_EQ(row.size(), header.size()) << tables[t].file;
      for (size_t c = 0; c < base.size(); ++c) EXPECT_EQ(row[c], want[c]) << tables[t].file;
      for (size_t c = base.size(); c < header.size(); ++c) {
        const auto at = std::find(names.begin() + static_cast<std::ptrdiff_t>(base.size()),
                                  names.end(), header[c]);
        EXPECT_EQ(row[c], at == names.end() ? "." : want[static_cast<size_t>(at - names.begin())])
            << tables[t].file << " " << header[c];
      }
    }
  }
  // The page's peaks table has the same columns.
  std::string columns = "\"columns\":[";
  for (size_t c = 0; c < header.size(); ++c) columns += (c ? ",\"" : "\"") + header[c] + "\"";
  EXPECT_NE(readFile(dir.file("rep/index.html")).find(columns + "]"), std::string::npos);
}

// Only regular files are opened: a FIFO would wait for a writer forever, a
// device might never end. Run under timeout, so that a wait fails the test.
TEST(RunReport, ListedFilesThatAreNotRegularAreRefusedUnopened) {
  TempDir dir;
  writeInputs(dir);
  ASSERT_EQ(runPeakloom(withColumns({"-list", "list", "-summary", "yes"}), dir.path).status, 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo.out").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(dir.file("folder.out").c_str(), 0755), 0);
  // A results file whose summary file is a FIFO: listed, named by its rows.
  ASSERT_EQ(::unlink(dir.file("b.tsv.out.summary.tsv").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("b.tsv.out.summary.tsv").c_str(), 0644), 0);
  writeFile(dir.file("results.list"), "fifo.out\nfolder.out\n/dev/zero\na.tsv.out\nb.tsv.out\n");
  const RunResult r =
      runBinary("/usr/bin/timeout",
                {"30", PEAKLOOM_BIN, "-report", "rep", "-results", "results.list"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* warning : {"Warning: fifo.out: not a regular file (a FIFO); listed as failed\n",
                              "Warning: folder.out: not a regular file (a folder); listed as "
                              "failed\n",
                              "Warning: /dev/zero: not a regular file (a device); listed as "
                              "failed\n"})
    EXPECT_NE(r.err.find(warning), std::string::npos) << warning << r.err;
  EXPECT_EQ(
      readFile(dir.file("rep/peaks.tsv")),
      std::string(kResultsHeader) + bodyOf(dir.file("a.tsv.out")) + bodyOf(dir.file("b.tsv.out")));
  const std::string page = readFile(dir.file("rep/index.html"));
  EXPECT_NE(page.find("<tr><th>failed inputs</th><td>3</td></tr>"), std::string::npos);
  EXPECT_NE(page.find("[\"b.tsv\",0,"), std::string::npos);
}
