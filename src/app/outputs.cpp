#include "app/outputs.h"

#include <cmath>
#include <optional>
#include <utility>

#include "analysis/detail.h"
#include "analysis/lead.h"
#include "analysis/loci.h"
#include "app/settings.h"
#include "app/summary.h"
#include "io/results.h"
#include "plot/plot_writer.h"
#include "plot/qq_svg.h"
#include "stats/inflation.h"
#include "stats/qq_points.h"

bool Output::open() {
  if (!file_.open(path_)) return false;
  writeHead();
  return file_.flush();
}

bool Output::finish() {
  writeEnd();
  finished_ = true;
  return file_.flush();
}

bool Output::keptOnFailure(bool inputOpened) const {
  switch (kept_) {
    case KeptOnFailure::AsWritten:
      return true;
    case KeptOnFailure::OnceInputOpened:
      return inputOpened;
    case KeptOnFailure::OnlyWhenFinished:
      break;
  }
  return finished_;
}

void reportWriteFailure(const Output& output, std::ostream& out, std::ostream& err) {
  out << "Cannot write results file " << output.path() << "\n";
  err << "Error: " << output.path() << ": " << output.reason() << "\n";
}

namespace {

// The results table: a header row, then one row per reported peak, with the
// lead marker's columns when asked for.
class ResultsOutput : public Output {
 public:
  ResultsOutput(const std::string& path, const std::string& input, bool lead, bool log10p)
      : Output(path, KeptOnFailure::AsWritten), input_(input), lead_(lead), log10p_(log10p) {}

  void add(const ScannedBatch& s) override {
    const std::vector<size_t> leads = lead_ ? leadMarkers(s.batch, s.rows) : std::vector<size_t>();
    for (size_t k = 0; k < s.rows.size(); ++k) {
      text_.clear();
      if (lead_) {
        const size_t i = leads[k];
        const LeadColumns lead{s.batch.Lvec[i], s.batch.ptext.at(i),
                               s.batch.ids.size() ? s.batch.ids.at(i) : std::string_view()};
        appendPeakRow(text_, input_, s.batch.label, s.rows[k], &lead);
      } else {
        appendPeakRow(text_, input_, s.batch.label, s.rows[k]);
      }
      file_.write(text_);
    }
  }

 private:
  void writeHead() override {
    text_.clear();
    if (lead_)
      appendResultsHeader(text_, log10p_ ? kLeadHeaderLog10 : kLeadHeader);
    else
      appendResultsHeader(text_);
    file_.write(text_);
  }

  std::string input_;
  bool lead_, log10p_;
  std::string text_;
};

// The peaks as BED lines, named by their place in the results table.
class BedOutput : public Output {
 public:
  explicit BedOutput(const std::string& path) : Output(path, KeptOnFailure::OnceInputOpened) {}

  void add(const ScannedBatch& s) override {
    lines_.clear();
    for (size_t k = 0; k < s.rows.size(); ++k)
      appendBedLine(lines_, s.batch.label, s.rows[k], s.firstRow + static_cast<int64_t>(k));
    file_.write(lines_);
  }

 private:
  std::string lines_;
};

// The genome-wide significant loci, written once the input is read.
class LociOutput : public Output {
 public:
  LociOutput(const std::string& path, const Settings& s)
      : Output(path, KeptOnFailure::OnlyWhenFinished),
        finder_(-std::log10(s.lociP), s.lociWindow),
        log10p_(s.read.log10p) {}

  void add(const ScannedBatch& s) override { finder_.add(s.batch, s.rows, s.firstRow); }
  void addSummary(std::string& line) const override { appendLociFields(line, found_); }
  // Every locus, once finished.
  const std::vector<Locus>& found() const { return found_; }

 private:
  void writeEnd() override {
    found_ = finder_.loci();
    std::string text(log10p_ ? kLociHeaderLog10 : kLociHeader);
    for (const Locus& l : found_)
      appendLocusRow(text, LocusColumns{l.chrom, l.start, l.end, l.markers, l.leadPos, l.leadP,
                                        l.leadId, &l.peaks, l.maxPeak});
    file_.write(text);
  }

  LociFinder finder_;
  bool log10p_;
  std::vector<Locus> found_;
};

}  // namespace

// The genomic inflation factor and the QQ plot: it takes the strengths of the
// counted rows from the reader (they are not in the batches, which hold the
// kept rows alone).
class QqOutput : public Output, public StrengthSink {
 public:
  QqOutput(const std::string& path, const std::string& input)
      : Output(path, KeptOnFailure::OnlyWhenFinished), input_(input) {}

  void take(const double* strengths, size_t count) override {
    for (size_t i = 0; i < count; ++i) tally_.add(strengths[i]);
  }
  void add(const ScannedBatch& /*scanned*/) override {}
  // Once the input is read.
  const LambdaGC& lambda() const {
    if (!lambda_) lambda_ = tally_.lambda();
    return *lambda_;
  }
  void addSummary(std::string& line) const override {
    appendSummaryField(line, "lambda_gc", lambda().text());
    appendSummaryField(line, "qq_rows", std::to_string(tally_.rows()));
  }

 private:
  void writeEnd() override {
    QqPicture p;
    p.title = input_;
    p.rows = tally_.rows();
    p.lambdaText = lambda().text();
    p.note = lambda().reason();
    if (p.rows > 0) {
      p.grid = qqPictureGrid(qqExpected(1, p.rows), tally_.maxStrength());
      p.cells = qqCells(tally_.descendingRuns(), p.grid);
      p.band = qqBand(p.rows);
    } else {
      p.grid = qqPictureGrid(0, 0);
    }
    std::string svg;
    appendQqSvg(svg, p);
    file_.write(svg);
  }

  std::string input_;
  StrengthTally tally_;
  mutable std::optional<LambdaGC> lambda_;
};

namespace {

// The picture: every marker, the peaks with a panel each, and the loci when
// they are asked for; lambda GC in its heading when -qq asks for it.
class PictureOutput : public Output {
 public:
  PictureOutput(const std::string& path, const Settings& s, const std::string& input,
                const LociOutput* loci, const QqOutput* qq)
      : Output(path, KeptOnFailure::OnlyWhenFinished), loci_(loci), qq_(qq) {
    PlotSettings ps;
    ps.minStrength = -std::log10(s.read.inlimit);
    ps.peakLimit = s.scan.PeakThreshold;
    ps.title = input;
    plot_ = std::make_unique<PlotWriter>(ps);
  }

  void add(const ScannedBatch& s) override {
    details_.clear();
    for (size_t k = 0; k < s.rows.size(); ++k) details_.push_back(peakDetail(s.scan, k));
    plot_->add(s.batch, s.rows, details_, s.firstRow);
  }

 private:
  void writeEnd() override {
    if (qq_) plot_->setLambdaText(qq_->lambda().text());
    if (loci_) {
      std::vector<PlotLocus> marks;
      for (const Locus& l : loci_->found())
        marks.push_back(PlotLocus{l.chrom, l.start, l.end, !l.peaks.empty(), l.leadStrength});
      plot_->addLoci(std::move(marks));
    }
    file_.write(plot_->svg());
    plot_.reset();  // what it gathered is no longer needed
  }

  const LociOutput* loci_;
  const QqOutput* qq_;
  std::unique_ptr<PlotWriter> plot_;
  std::vector<PeakDetail> details_;
};

}  // namespace

OutputList::OutputList(const Settings& s, const std::string& input, const std::string& results) {
  outputs_.push_back(std::make_unique<ResultsOutput>(results, input, s.lead, s.read.log10p));
  if (s.bed) outputs_.push_back(std::make_unique<BedOutput>(results + ".bed"));
  LociOutput* loci = nullptr;
  if (s.loci) {
    auto made = std::make_unique<LociOutput>(results + ".loci.tsv", s);
    loci = made.get();
    outputs_.push_back(std::move(made));
  }
  // Made before the picture, which shows its lambda; fed last, so that its
  // fields end the summary line.
  std::unique_ptr<QqOutput> qq;
  if (s.qq) qq = std::make_unique<QqOutput>(results + ".qq.svg", input);
  qq_ = qq.get();
  if (s.plot)
    outputs_.push_back(std::make_unique<PictureOutput>(results + ".svg", s, input, loci, qq_));
  if (qq) outputs_.push_back(std::move(qq));
}

StrengthSink* OutputList::strengthSink() const { return qq_; }

Output* OutputList::open() {
  for (const auto& o : outputs_)
    if (!o->open()) return o.get();
  return nullptr;
}

Output* OutputList::add(const ScannedBatch& scanned) {
  for (const auto& o : outputs_) o->add(scanned);
  for (const auto& o : outputs_)
    if (!o->flush()) return o.get();
  return nullptr;
}

Output* OutputList::finish() {
  for (const auto& o : outputs_)
    if (!o->finish()) return o.get();
  return nullptr;
}

Output* OutputList::commit(bool failed, bool inputOpened) {
  Output* first = nullptr;
  for (const auto& o : outputs_) {
    if (failed && !o->keptOnFailure(inputOpened)) {
      o->discard();
    } else if (!o->commit() && !first) {
      first = o.get();
    }
  }
  return first;
}

void OutputList::discard() {
  for (const auto& o : outputs_) o->discard();
}

void OutputList::addSummary(std::string& line) const {
  for (const auto& o : outputs_) o->addSummary(line);
}
