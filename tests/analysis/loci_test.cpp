// Loci: significant markers merged per chromosome while closer than the
// window, each with its lead marker and the peaks that overlap it.
#include "analysis/loci.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

struct Row {
  int32_t pos;
  const char* p;  // text; its strength is -log10 of it (400 for 1e-400)
};

// Each row becomes a position, a strength, the p text kept verbatim for lead_p, and an id "rs"
// plus the position.
ChromBatch batchOf(const std::string& label, const std::vector<Row>& rows) {
  ChromBatch b;
  b.label = label;
  for (const Row& r : rows) {
    b.Lvec.push_back(r.pos);
    const std::string t = r.p;
    // 1e-400 is below the smallest double, so std::stod cannot parse it to a usable value; its
    // strength is set directly.
    b.Svec.push_back(t == "1e-400" ? 400.0 : -std::log10(std::stod(t)));
    b.ptext.push(t);
    b.ids.push("rs" + std::to_string(r.pos));
  }
  return b;
}

// "chrom:start-end/markers/lead_pos/lead_p/peaks/max"
std::vector<std::string> describe(const std::vector<Locus>& loci) {
  std::vector<std::string> out;
  for (const Locus& l : loci) {
    std::string peaks;
    // Peaks are listed by the row number given to add() for each batch's first peak, counting up
    // from there.
    for (int64_t p : l.peaks) peaks += (peaks.empty() ? "" : ",") + std::to_string(p);
    out.push_back(l.chrom + ":" + std::to_string(l.start) + "-" + std::to_string(l.end) + "/" +
                  std::to_string(l.markers) + "/" + std::to_string(l.leadPos) + "/" + l.leadP +
                  "/" + (peaks.empty() ? "-" : peaks) + "/" +
                  (peaks.empty() ? "-" : std::to_string(static_cast<int>(l.maxPeak))));
  }
  return out;
}

PeakRow peak(int32_t from, int32_t to, double max) {
  PeakRow r;
  r.from = from;
  r.to = to;
  r.max = max;
  return r;
}

// This is about 7.30, and a marker must be strictly stronger to count. So 1e-7 (7.0) drops out,
// while 3e-8 (about 7.52) stays.
const double kSignificant = -std::log10(5e-8);

}  // namespace

TEST(Loci, WindowBoundariesLeadsAndPeaks) {
  // Window 1000: a gap of 999 merges, and a gap of 1000 starts a new locus.
  LociFinder f(kSignificant, 1000);
  // Chromosome 1: a gap of window - 1 merges, a gap of the window starts a new
  // locus; 1e-7 is not significant; a tie keeps the first in file order.
  f.add(batchOf("1",
                {{100, "1e-9"}, {1099, "1e-12"}, {2099, "1e-12"}, {2500, "1e-7"}, {5000, "3e-8"}}),
        {peak(90, 1200, 11.5)}, 1);
  // Chromosome 2: a lone marker below the double range, without a peak.
  f.add(batchOf("2", {{7, "1e-400"}}), {}, 2);
  // Chromosome 1 again (unsorted input): its markers join the first ones by
  // position; a peak of this batch overlaps the third locus.
  f.add(batchOf("1", {{4800, "1e-20"}, {300, "2e-9"}}), {peak(4700, 6000, 19.9)}, 2);
  // Trace of chromosome 1 after all batches: 100, 300 and 1099 merge (gaps 200 and 799). 2099
  // stands alone, because the gap is 1000 and 2500 is not significant. 4800 and 5000 merge (gap
  // 200) with 4800 as lead. Peak row 1 (90..1200) overlaps the first locus; peak row 2
  // (4700..6000) overlaps the third.
  EXPECT_EQ(describe(f.loci()), (std::vector<std::string>{
                                    "1:100-1099/3/1099/1e-12/1/11",
                                    "1:2099-2099/1/2099/1e-12/-/-",
                                    "1:4800-5000/2/4800/1e-20/2/19",
                                    "2:7-7/1/7/1e-400/-/-",
                                }));
}

TEST(Loci, EveryMarkerItsOwnLocusWithWindowZero) {
  // With window 0 every gap is at least the window, so even the two markers at 10 stay apart.
  LociFinder f(kSignificant, 0);
  f.add(batchOf("X", {{10, "1e-9"}, {10, "1e-10"}, {11, "1e-9"}}), {}, 1);
  EXPECT_EQ(f.loci().size(), 3u);
}

// The loci of every marker at once, as a plain reference: by position
// (equal ones in file order), joined while the gap is under the window.
std::vector<std::string> lociAtOnce(const std::vector<ChromBatch>& batches, int64_t window) {
  struct M {
    std::string label;
    int32_t pos;
    double strength;
    size_t order;
    std::string p;
  };
  std::vector<std::string> labels;
  std::vector<M> all;
  // The order counter runs over every marker, significant or not, across batches; it decides tied
  // leads.
  size_t order = 0;
  for (const ChromBatch& b : batches) {
    // Labels keep their first-seen order, so the output groups loci per label in that order, each
    // sorted by position.
    if (std::find(labels.begin(), labels.end(), b.label) == labels.end()) labels.push_back(b.label);
    for (size_t i = 0; i < b.size(); ++i, ++order)
      if (b.Svec[i] > kSignificant)
        all.push_back({b.label, b.Lvec[i], b.Svec[i], order, std::string(b.ptext.at(i))});
  }
  std::vector<std::string> out;
  for (const std::string& label : labels) {
    std::vector<M> m;
    for (const M& x : all)
      if (x.label == label) m.push_back(x);
    // A stable sort keeps file order among equal positions, which window 0 then keeps as separate
    // loci.
    std::stable_sort(m.begin(), m.end(), [](const M& a, const M& b) { return a.pos < b.pos; });
    for (size_t i = 0; i < m.size();) {
      size_t j = i, lead = i;
      for (; j < m.size(); ++j) {
        // The difference is taken in 64 bits, so positions near the ends of int32 do not overflow.
        if (j > i && int64_t{m[j].pos} - m[j - 1].pos >= window) break;
        // A stronger marker takes the lead; on equal strength the earlier marker in file order
        // keeps it.
        if (m[j].strength > m[lead].strength ||
            (m[j].strength == m[lead].strength && m[j].order < m[lead].order))
          lead = j;
      }
      out.push_back(label + ":" + std::to_string(m[i].pos) + "-" + std::to_string(m[j - 1].pos) +
                    "/" + std::to_string(j - i) + "/" + std::to_string(m[lead].pos) + "/" +
                    m[lead].p + "/-/-");
      i = j;
    }
  }
  return out;
}

TEST(Loci, LabelsSeenAgainGiveTheLociOfAllTheirMarksAtOnce) {
  struct Case {
    const char* name;
    int64_t window;
    std::vector<ChromBatch> batches;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"merge across reappearance",
       1000,
       {batchOf("1", {{100, "1e-9"}}), batchOf("2", {{5, "1e-9"}}), batchOf("1", {{600, "1e-10"}})},
       {"1:100-600/2/600/1e-10/-/-", "2:5-5/1/5/1e-9/-/-"}},
      {"a marker bridging two loci",
       1000,
       {batchOf("1", {{100, "1e-9"}, {2000, "1e-11"}}), batchOf("2", {{5, "1e-9"}}),
        batchOf("1", {{1050, "1e-10"}})},
       {"1:100-2000/3/2000/1e-11/-/-", "2:5-5/1/5/1e-9/-/-"}},
      {"a marker inside a locus",
       1000,
       {batchOf("1", {{100, "1e-9"}, {900, "1e-9"}}), batchOf("2", {{5, "1e-9"}}),
        batchOf("1", {{500, "1e-12"}})},
       {"1:100-900/3/500/1e-12/-/-", "2:5-5/1/5/1e-9/-/-"}},
      {"lead ties: the first in file order, not by position",
       1000,
       {batchOf("1", {{300, "1e-9"}}), batchOf("2", {{5, "1e-9"}}), batchOf("1", {{100, "1e-9"}})},
       {"1:100-300/2/300/1e-9/-/-", "2:5-5/1/5/1e-9/-/-"}},
      {"tied leads of two bridged loci",
       1000,
       {batchOf("1", {{3000, "1e-9"}, {100, "1e-9"}}), batchOf("2", {{5, "1e-9"}}),
        batchOf("1", {{1900, "1e-8"}, {1000, "1e-8"}, {2800, "1e-8"}})},
       {"1:100-3000/5/3000/1e-9/-/-", "2:5-5/1/5/1e-9/-/-"}},
      {"a new locus before the old ones",
       1000,
       {batchOf("1", {{5000, "1e-9"}}), batchOf("1", {{100, "1e-9"}})},
       {"1:100-100/1/100/1e-9/-/-", "1:5000-5000/1/5000/1e-9/-/-"}},
      {"window zero keeps equal positions apart",
       0,
       {batchOf("1", {{10, "1e-9"}}), batchOf("2", {{5, "1e-9"}}), batchOf("1", {{10, "1e-10"}})},
       {"1:10-10/1/10/1e-9/-/-", "1:10-10/1/10/1e-10/-/-", "2:5-5/1/5/1e-9/-/-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LociFinder f(kSignificant, c.window);
    for (const ChromBatch& b : c.batches) f.add(b, {}, 1);
    EXPECT_EQ(describe(f.loci()), c.want);
    EXPECT_EQ(lociAtOnce(c.batches, c.window), c.want);
    // size() counts loci, so it must agree with the number of described loci.
    EXPECT_EQ(f.size(), c.want.size());
  }
}

TEST(Loci, ShuffledBatchesGiveTheSameLociAsAllMarkersAtOnce) {
  // Two labels taking turns in small batches of random positions, so that
  // each batch merges into many loci and the spans left behind are dropped
  // now and then.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> pos(0, 3000000);
  const char* ps[] = {"1e-9", "2e-9", "1e-12", "1e-7", "3e-8"};
  std::vector<ChromBatch> batches;
  for (int k = 0; k < 400; ++k) {
    std::vector<Row> rows;
    for (int i = 0; i < 25; ++i) rows.push_back({pos(rng), ps[rng() % 5]});
    // Labels rotate: every third batch is Y, the rest alternate between 1 and 2, so loci stay open
    // across many batches.
    batches.push_back(batchOf(k % 3 == 2 ? "Y" : k % 2 ? "2" : "1", rows));
  }
  for (const int64_t window : {int64_t{0}, int64_t{500}, int64_t{20000}}) {
    LociFinder f(kSignificant, window);
    for (const ChromBatch& b : batches) f.add(b, {}, 1);
    const std::vector<std::string> want = lociAtOnce(batches, window);
    EXPECT_EQ(describe(f.loci()), want) << "window " << window;
    EXPECT_EQ(f.size(), want.size());
  }
}

// The loci and the picture of an input number its labels in one table: each
// finder sharing it gives the loci of one of its own, and letting one go
// leaves the table and the other as they were.
TEST(Loci, LabelsSharedWithOtherOutputs) {
  const std::vector<ChromBatch> batches = {batchOf("1", {{100, "1e-9"}, {2000, "1e-11"}}),
                                           batchOf("2", {{5, "1e-9"}}),
                                           batchOf("X", {{70, "1e-7"}}),
                                           batchOf("1", {{1050, "1e-10"}, {9000, "2e-9"}}),
                                           batchOf("3", {{400, "1e-12"}}),
                                           batchOf("2", {{8000, "1e-20"}})};
  const std::vector<std::vector<PeakRow>> peaks = {{peak(90, 2100, 11)},  {}, {peak(60, 80, 6)},
                                                   {peak(8000, 9500, 8)}, {}, {peak(1, 10, 7)}};
  LabelTable shared;
  LociFinder own(kSignificant, 1000), first(kSignificant, 1000, &shared),
      second(kSignificant, 1000, &shared);
  int64_t row = 1;
  for (size_t k = 0; k < batches.size(); ++k) {
    own.add(batches[k], peaks[k], row);
    first.add(batches[k], peaks[k], row);
    second.add(batches[k], peaks[k], row);
    // The row counter advances by each batch's peak count, so peak rows are numbered across all
    // batches. X's peak row 2 finds no locus, because its only marker is not significant.
    // Chromosome 2's first locus takes peak row 4, which arrives three batches later.
    row += static_cast<int64_t>(peaks[k].size());
  }
  const std::vector<std::string> want = {
      "1:100-2000/3/2000/1e-11/1/11", "1:9000-9000/1/9000/2e-9/3/8", "2:5-5/1/5/1e-9/4/7",
      "2:8000-8000/1/8000/1e-20/-/-", "3:400-400/1/400/1e-12/-/-",
  };
  EXPECT_EQ(describe(own.loci()), want);
  EXPECT_EQ(describe(first.loci()), want);
  // Clearing one finder must leave the shared table's four labels (1, 2, X, 3) and the other
  // finder intact.
  first.clear();
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(shared.size(), 4u);
  EXPECT_EQ(describe(second.loci()), want);
  EXPECT_EQ(second.size(), want.size());
}

TEST(Loci, TableAndSummaryThroughTheBinary) {
  TempDir dir;
  // A tower (a peak) and, far away, two strong markers without one.
  std::string text = "CHR\tBP\tSNP\tP\n";
  // 81 markers from 10000 to 50000, every 500. Those within 19 of i = 40 get 1e-(30 - d), so i =
  // 21..59 (20500..39500, 39 markers) are significant, with rs40 at 30000 leading at 1e-30.
  for (int i = 0; i < 81; ++i) {
    const int d = std::abs(i - 40);
    text += "5\t" + std::to_string(10000 + 500 * i) + "\trs" + std::to_string(i) + "\t" +
            (d < 20 ? "1e-" + std::to_string(30 - d) : std::string("0.0009")) + "\n";
  }
  // Two strong markers 100 apart form one locus, and no peak lies near it.
  text += "5\t9000000\trsA\t1e-15\n5\t9000100\trsB\t3e-9\n";
  writeFile(dir.file("t.tsv"), text);
  const std::vector<std::string> base = {"-file",      "t.tsv", "-header",   "yes",
                                         "-chrcolumn", "1",     "-lcolumn",  "2",
                                         "-pcolumn",   "4",     "-idcolumn", "SNP"};
  std::vector<std::string> args = base;
  args.insert(args.end(), {"-loci", "yes", "-plot", "yes"});
  const RunResult r = runPeakloom(args, dir.path);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> loci = splitLines(readFile(dir.file("t.tsv.out.loci.tsv")));
  ASSERT_EQ(loci.size(), 3u);
  EXPECT_EQ(loci[0], "chrom\tstart\tend\tmarkers\tlead_pos\tlead_p\tlead_id\tpeaks\tmax_peak");
  // The max_peak column is cut off before comparing.
  EXPECT_EQ(loci[1].substr(0, loci[1].rfind('\t')), "5\t20500\t39500\t39\t30000\t1e-30\trs40\t1");
  EXPECT_EQ(loci[2], "5\t9000000\t9000100\t2\t9000000\t1e-15\trsA\t-\t-");
  const std::string summary = summaryLines(r.err).at(0);
  EXPECT_EQ(summaryField(summary, "loci"), "2");
  EXPECT_EQ(summaryField(summary, "strongest_locus_without_peak"), "5:9000000-9000100");
  EXPECT_EQ(summaryField(summary, "strongest_locus_without_peak_p"), "1e-15");
  // The picture marks the locus without a peak.
  const std::string svg = readFile(dir.file("t.tsv.out.svg"));
  EXPECT_NE(svg.find("locus-nopeak"), std::string::npos);

  // Checks, only with -loci yes.
  const struct {
    std::vector<std::string> extra;
    const char* message;
  } bad[] = {
      {{"-loci", "yes", "-loci-p", "0.01"}, "Incorrect loci-p\n"},
      {{"-loci", "yes", "-loci-p", "x"}, "Incorrect loci-p\n"},
      {{"-loci", "yes", "-loci-window", "-1"}, "Incorrect loci-window\n"},
      {{"-loci", "yes", "-loci-window", "1.5"}, "Incorrect loci-window\n"},
  };
  // Each bad setting must exit with status 1 and print its message.
  for (const auto& c : bad) {
    std::vector<std::string> a = base;
    a.insert(a.end(), c.extra.begin(), c.extra.end());
    const RunResult e = runPeakloom(a, dir.path);
    EXPECT_EQ(e.status, 1) << c.message;
    EXPECT_NE(e.out.find(c.message), std::string::npos) << e.out;
  }
  std::vector<std::string> off = base;
  off.insert(off.end(), {"-loci-p", "0.01", "-loci-window", "-1"});
  // The same bad values pass when -loci is not turned on.
  EXPECT_EQ(runPeakloom(off, dir.path).status, 0);
}
