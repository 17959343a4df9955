// -qq yes through the tool: lambda GC in the summary line against a direct
// computation, the QQ picture beside the results, the same outputs at every
// thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/bgzf_writer.h"
#include "support/qq_trials.h"
#include "support/run_binary.h"
#include "support/xml_check.h"

namespace {

constexpr int kRows = 150000;  // more than the tally keeps as they come, over a MB of text
// Trial inputs: many rows after those the tally keeps as they come, 1.8 MB of text.
constexpr int kTrialRows = 100000;

// Uniform p-values from a fixed generator, the same on every platform.
std::vector<double> uniformP(int n) {
  std::vector<double> p;
  uint64_t x = 20261216;
  for (int i = 0; i < n; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    p.push_back(static_cast<double>((x >> 11) + 1) * 0x1p-53);
  }
  return p;
}

const boost::math::chi_squared_distribution<double> kChi(1);

double chiSquare(double p) { return boost::math::quantile(boost::math::complement(kChi, p)); }

// Every chi-square value times factor.
std::vector<double> inflated(const std::vector<double>& p, double factor) {
  std::vector<double> out;
  for (double v : p)
    out.push_back(boost::math::cdf(boost::math::complement(kChi, factor * chiSquare(v))));
  return out;
}

// Rows "chrom<TAB>position<TAB>value" over three chromosomes, each value
// written exactly.
std::string rowsOf(const std::vector<double>& values) {
  std::string text;
  char buf[64];
  const size_t third = values.size() / 3 + 1;
  for (size_t i = 0; i < values.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%zu\t%zu\t%.17g\n", 1 + i / third, 1000 + 10 * (i % third),
                  values[i]);
    text += buf;
  }
  return text;
}

struct QqRun {
  RunResult r;
  std::string summary, lambda, rows, qqSvg;
};

// A run on input with -qq yes, its outputs beside it; on standard input, the
// input given there and the outputs named after it all the same.
QqRun runQq(const TempDir& dir, const std::string& input, std::vector<std::string> extra = {},
            bool standardInput = false) {
  std::vector<std::string> args = withColumns({"-file", standardInput ? "-" : dir.file(input),
                                               "-out", dir.file(input + ".out"), "-qq", "yes"});
  args.insert(args.end(), extra.begin(), extra.end());
  QqRun q;
  if (standardInput) {
    std::string command = PEAKLOOM_BIN;
    for (const std::string& a : args) command += " '" + a + "'";
    q.r = runBinary("/bin/bash", {"-c", command + " < '" + dir.file(input) + "'"});
  } else {
    q.r = runPeakloom(args);
  }
  const std::vector<std::string> lines = summaryLines(q.r.err);
  if (!lines.empty()) q.summary = lines.front();
  q.lambda = summaryField(q.summary, "lambda_gc");
  q.rows = summaryField(q.summary, "qq_rows");
  q.qqSvg = readFile(dir.file(input + ".out.qq.svg"));
  return q;
}

}  // namespace

// Uniform p-values give about 1, the same p-values with every chi-square
// value times 1.2 about 1.2, and -log10 p input the lambda of its p-values;
// each is the value of the definition to its 4 decimals. A filtered input
// (every p-value below 0.5) has none, and its picture says why.
TEST(QqRun, LambdaOfUniformInflatedLog10AndFilteredInputs) {
  const std::vector<double> p = uniformP(kRows);
  std::vector<double> log10p;
  for (double v : p) log10p.push_back(-std::log10(v));
  std::vector<double> filtered;
  for (double v : p) filtered.push_back(v * 0.4);
  const std::vector<double> high = inflated(p, 1.2);

  struct Case {
    const char* name;
    const std::vector<double>* values;
    bool log10p;
    double near;  // NaN: not computed
  };
  const Case cases[] = {
      {"uniform", &p, false, 1.0},
      {"inflated", &high, false, 1.2},
      {"log10", &log10p, true, 1.0},
      {"filtered", &filtered, false, std::nan("")},
  };
  // The spread of the median of 150000 values: about 0.006 on lambda.
  constexpr double kSpread = 0.02;
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir.file(c.name), rowsOf(*c.values));
    std::vector<std::string> extra;
    if (c.log10p) extra = {"-log10p", "yes"};
    const QqRun q = runQq(dir, c.name, extra);
    ASSERT_EQ(q.r.status, 0) << c.name << q.r.out << q.r.err;
    EXPECT_EQ(q.rows, std::to_string(kRows)) << c.name;
    const XmlDoc doc = parseXml(q.qqSvg);
    ASSERT_TRUE(doc.ok) << c.name << ": " << doc.error;
    if (std::isnan(c.near)) {
      EXPECT_EQ(q.lambda, ".") << c.name;
      EXPECT_NE(q.qqSvg.find("filtered input, largest p-value below 0.5"), std::string::npos);
      continue;
    }
    EXPECT_NEAR(std::stod(q.lambda), c.near, c.near * kSpread) << c.name;
    EXPECT_EQ(q.lambda, exactLambda(c.log10p ? p : *c.values)) << c.name;
    // The heading names the input and its lambda; the points and the band are drawn.
    const std::vector<const XmlElement*> title = doc.find("text", "title");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NE(title[0]->text.find(c.name), std::string::npos) << title[0]->text;
    EXPECT_NE(title[0]->text.find("\xCE\xBBGC = " + q.lambda), std::string::npos) << title[0]->text;
    EXPECT_EQ(doc.count("path", "points"), 1u);
    EXPECT_EQ(doc.count("path", "band"), 1u);
    EXPECT_EQ(doc.count("path", "diagonal"), 1u);
  }
}

// The summary line ends with the two fields only with -qq; the Manhattan
// plot's heading shows lambda with -plot yes too; a missing input leaves no
// picture; anything but yes or no (in any case) is refused.
TEST(QqRun, SwitchSummaryFieldsAndHeading) {
  TempDir dir;
  writeFile(dir.file("in"), rowsOf(uniformP(3000)) + towerRows("4", 1000));
  const QqRun q = runQq(dir, "in", {"-plot", "yes"});
  ASSERT_EQ(q.r.status, 0) << q.r.out << q.r.err;
  const std::string ending = "\tlambda_gc=" + q.lambda + "\tqq_rows=" + q.rows;
  ASSERT_GE(q.summary.size(), ending.size());
  EXPECT_EQ(q.summary.substr(q.summary.size() - ending.size()), ending);
  EXPECT_EQ(q.lambda.size(), 6u) << q.lambda;  // d.dddd
  const XmlDoc plot = parseXml(readFile(dir.file("in.out.svg")));
  ASSERT_TRUE(plot.ok) << plot.error;
  bool shown = false;
  for (const XmlElement* t : plot.find("text"))
    shown = shown || t->text.find("\xCE\xBBGC = " + q.lambda) != std::string::npos;
  EXPECT_TRUE(shown);

  for (const char* answer : {"no", "NO", ""}) {
    std::vector<std::string> args =
        withColumns({"-file", dir.file("in"), "-out", dir.file("plain.out"), "-plot", "yes"});
    if (*answer) args.insert(args.end(), {"-qq", answer});
    const RunResult r = runPeakloom(args);
    ASSERT_EQ(r.status, 0) << answer << r.out;
    EXPECT_EQ(summaryField(summaryLines(r.err).at(0), "lambda_gc"), "") << answer;
    EXPECT_FALSE(fileExists(dir.file("plain.out.qq.svg"))) << answer;
    EXPECT_EQ(readFile(dir.file("plain.out.svg")).find("\xCE\xBBGC"), std::string::npos);
  }
  const RunResult upper = runPeakloom(
      withColumns({"-file", dir.file("in"), "-out", dir.file("upper.out"), "-qq", "Yes"}));
  EXPECT_EQ(upper.status, 0);
  EXPECT_TRUE(fileExists(dir.file("upper.out.qq.svg")));

  const RunResult missing = runPeakloom(
      withColumns({"-file", dir.file("none"), "-out", dir.file("none.out"), "-qq", "yes"}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(fileExists(dir.file("none.out.qq.svg")));

  for (const char* bad : {"maybe", "y", "1"}) {
    const RunResult r = runPeakloom(
        withColumns({"-file", dir.file("in"), "-out", dir.file("bad.out"), "-qq", bad}));
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.out.find("Incorrect qq: give yes or no\n"), std::string::npos) << bad << r.out;
    EXPECT_FALSE(fileExists(dir.file("bad.out.qq.svg")));
  }
  // Checked after the other switches: their message comes first.
  const RunResult both = runPeakloom(withColumns(
      {"-file", dir.file("in"), "-out", dir.file("bad.out"), "-qq", "maybe", "-threads", "0"}));
  EXPECT_NE(both.out.find("Incorrect threads"), std::string::npos) << both.out;
  EXPECT_EQ(both.out.find("Incorrect qq"), std::string::npos) << both.out;
}

// A plain input parsed in chunks and a BGZF input inflated side by side give
// the outputs of one thread, byte for byte.
TEST(QqRun, SameOutputsAtEveryThreadCount) {
  TempDir dir;
  const std::string text = rowsOf(inflated(uniformP(kRows), 1.05)) + towerRows("4", 1000);
  writeFile(dir.file("plain"), text);
  writeFile(dir.file("bgz"), bgzfOf(text, 65536));
  for (const char* input : {"plain", "bgz"}) {
    std::string first;
    for (const char* threads : {"1", "2", "3"}) {
      const QqRun q = runQq(dir, input, {"-threads", threads, "-plot", "yes"});
      ASSERT_EQ(q.r.status, 0) << input << q.r.out << q.r.err;
      const std::string all = q.summary + "\n" + q.qqSvg +
                              readFile(dir.file(std::string(input) + ".out")) +
                              readFile(dir.file(std::string(input) + ".out.svg"));
      if (first.empty())
        first = all;
      else
        EXPECT_EQ(all, first) << input << " threads " << threads;
    }
  }
}

// qq_rows and lambda_gc of the summary line against a count and a median of
// the test's own, for every form of the input, standard input too, at 1, 2
// and 6 threads: also when the last batch keeps no row, when the last rows
// are all above the limit, when no row is kept and when the rows come in
// random order.
class QqRunForms : public ::testing::TestWithParam<QqShape> {};

TEST_P(QqRunForms, RowsAndLambdaOfEveryFormAtEveryThreadCount) {
  const QqTrial trial = qqTrial(GetParam(), kTrialRows);
  const std::string rows = std::to_string(trial.counted.size());
  const std::string lambda = exactLambda(trial.counted);
  TempDir dir;
  struct Form {
    const char* name;
    std::string bytes;
    bool standardInput = false;
  };
  std::vector<Form> forms = {{"plain", trial.text},
                             {"gzip", gzipMemberOf(trial.text)},
                             {"bgzip", bgzfOf(trial.text, 65536)},
                             {"stdin", trial.text, true}};
#if defined(PEAKLOOM_HAVE_ZSTD)
  forms.push_back({"zstd", zstdFrameOf(trial.text)});
#endif
  for (const Form& f : forms) {
    writeFile(dir.file(f.name), f.bytes);
    for (const char* threads : {"1", "2", "6"}) {
      const QqRun q = runQq(dir, f.name, {"-threads", threads}, f.standardInput);
      ASSERT_EQ(q.r.status, 0) << f.name << q.r.out << q.r.err;
      EXPECT_EQ(q.rows, rows) << f.name << " threads " << threads;
      EXPECT_EQ(q.lambda, lambda) << f.name << " threads " << threads;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, QqRunForms,
                         ::testing::Values(QqShape::WeakTail, QqShape::WeakLastLabel,
                                           QqShape::Shuffled, QqShape::AllAbove),
                         [](const ::testing::TestParamInfo<QqShape>& info) {
                           return qqTrial(info.param, 10).name;
                         });

// Copies of one input in a list, read side by side at -threads 4: each has
// the rows and lambda of the input.
TEST(QqRun, EveryInputOfAListCountsEveryRow) {
  const QqTrial trial = qqTrial(QqShape::WeakLastLabel, kTrialRows);
  TempDir dir;
  std::string list;
  for (const char* name : {"a", "b", "c"}) {
    writeFile(dir.file(name), trial.text);
    list += dir.file(name) + "\n";
  }
  writeFile(dir.file("list"), list);
  const RunResult r =
      runPeakloom(withColumns({"-list", dir.file("list"), "-qq", "yes", "-threads", "4"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = summaryLines(r.err);
  ASSERT_EQ(lines.size(), 3u) << r.err;
  for (const std::string& line : lines) {
    EXPECT_EQ(summaryField(line, "qq_rows"), std::to_string(trial.counted.size())) << line;
    EXPECT_EQ(summaryField(line, "lambda_gc"), exactLambda(trial.counted)) << line;
  }
}
