#include "app/outputs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "analysis/detail.h"
#include "analysis/gene_index.h"
#include "analysis/lead.h"
#include "analysis/loci.h"
#include "app/run_report.h"
#include "app/settings.h"
#include "app/summary.h"
#include "io/results.h"
#include "plot/plot_writer.h"
#include "plot/qq_svg.h"
#include "stats/inflation.h"
#include "stats/qq_points.h"

bool Output::open(TempFiles* temps) {
  if (!file_.open(path_, temps)) return false;
  writeHead();
  return file_.flush();
}

bool Output::finish() {
  writeEnd();
  return file_.flush();
}

void reportWriteFailure(const Output& output, std::ostream& out, std::ostream& err) {
  out << "Cannot write results file " << output.path() << "\n";
  err << "Error: " << output.path() << ": " << output.reason() << "\n";
}

namespace {

GeneColumns geneColumns(const PeakGenes& g) {
  return GeneColumns{g.known, g.nearest, g.distance, g.inRange};
}

// The genes of each row of a batch: nearest its lead marker, and in its range.
std::vector<PeakGenes> rowGenes(const GeneIndex& genes, const ScannedBatch& s,
                                const std::vector<size_t>& leads) {
  std::vector<PeakGenes> out;
  const int chrom = genes.chromosome(s.batch.label);
  for (size_t k = 0; k < s.rows.size(); ++k) {
    const PeakRow& r = s.rows[k];
    out.push_back(peakGenes(genes, chrom, s.batch.Lvec[leads[k]], std::min(r.from, r.to),
                            std::max(r.from, r.to)));
  }
  return out;
}

// The peaks as BED lines, named by their place in the results table.
class BedOutput : public Output {
 public:
  explicit BedOutput(const std::string& path) : Output(path) {}

  void add(const ScannedBatch& s) override {
    lines_.clear();
    for (size_t k = 0; k < s.rows.size(); ++k)
      appendBedLine(lines_, s.batch.label, s.rows[k], s.firstRow + static_cast<int64_t>(k));
    file_.write(lines_);
  }

 private:
  std::string lines_;
};

// The genome-wide significant loci, written once the input is read: only
// the loci are held meanwhile, and the table goes out a piece at a time.
class LociOutput : public Output {
 public:
  LociOutput(const std::string& path, const Settings& s, LabelTable* labels)
      : Output(path),
        finder_(-std::log10(s.lociP), s.lociWindow, labels),
        log10p_(s.read.log10p),
        genes_(s.geneIndex) {}

  void add(const ScannedBatch& s) override { finder_.add(s.batch, s.rows, s.firstRow); }
  void addSummary(std::string& line) const override { appendLociFields(line, summary_, log10p_); }
  // The picture that marks the loci: it is finished after this output, which
  // hands it each locus as it writes the table and then lets the loci go.
  void markOn(PlotWriter* plot) { plot_ = plot; }

 private:
  void writeEnd() override {
    const std::string_view header = log10p_ ? kLociHeaderLog10 : kLociHeader;
    std::string text = genes_ ? lociHeaderWithGenes(header) : std::string(header);
    LociFinder::Walk walk = finder_.walk();
    for (Locus l; walk.next(l);) {
      summary_.add(l);
      PeakGenes genes;
      GeneColumns columns;
      if (genes_) {
        genes = peakGenes(*genes_, genes_->chromosome(l.chrom), l.leadPos, l.start, l.end);
        columns = geneColumns(genes);
      }
      appendLocusRow(text,
                     LocusColumns{l.chrom, l.start, l.end, l.markers, l.leadPos, l.leadP, l.leadId,
                                  &l.peaks, l.maxPeak, genes_ ? &columns : nullptr});
      if (plot_) plot_->addLocus(l.chrom, l.start, l.end, !l.peaks.empty(), l.leadStrength);
      if (text.size() >= kPiece) {
        file_.write(text);
        text.clear();
      }
    }
    file_.write(text);
    finder_.clear();
  }

  static constexpr size_t kPiece = size_t{1} << 20;
  LociFinder finder_;
  bool log10p_;
  const GeneIndex* genes_;
  LociSummary summary_;
  PlotWriter* plot_ = nullptr;
};

}  // namespace

// The results table: a header row, then one row per reported peak, with the
// lead marker's columns and the gene columns when asked for.
class ResultsOutput : public Output {
 public:
  ResultsOutput(const std::string& path, const std::string& input, bool lead, bool log10p,
                const GeneIndex* genes, bool keepText)
      : Output(path),
        input_(input),
        lead_(lead),
        log10p_(log10p),
        genes_(genes),
        keepText_(keepText) {}

  // What was written, when kept (for the run's report, which would otherwise
  // read each table back).
  std::string takeText() { return std::move(kept_); }

  void add(const ScannedBatch& s) override {
    // The gene columns are measured from the lead marker, with or without its columns.
    const std::vector<size_t> leads =
        lead_ || genes_ ? leadMarkers(s.batch, s.rows) : std::vector<size_t>();
    const std::vector<PeakGenes> genes =
        genes_ ? rowGenes(*genes_, s, leads) : std::vector<PeakGenes>();
    for (size_t k = 0; k < s.rows.size(); ++k) {
      text_.clear();
      LeadColumns lead;
      if (lead_) {
        const size_t i = leads[k];
        lead = LeadColumns{s.batch.Lvec[i], s.batch.ptext.at(i),
                           s.batch.ids.size() ? s.batch.ids.at(i) : std::string_view()};
      }
      GeneColumns gene;
      if (genes_) gene = geneColumns(genes[k]);
      appendPeakRow(text_, input_, s.batch.label, s.rows[k], lead_ ? &lead : nullptr,
                    genes_ ? &gene : nullptr);
      file_.write(text_);
      if (keepText_) kept_ += text_;
    }
  }

 private:
  void writeHead() override {
    text_.clear();
    const std::string_view lead = !lead_ ? "" : log10p_ ? kLeadHeaderLog10 : kLeadHeader;
    appendResultsHeader(text_, lead, genes_ ? kGenesHeader : "");
    file_.write(text_);
    if (keepText_) kept_ = text_;
  }

  std::string input_;
  bool lead_, log10p_;
  const GeneIndex* genes_;
  bool keepText_;
  std::string text_, kept_;
};

// The genomic inflation factor and the QQ plot: it takes the strengths of the
// counted rows from the reader (they are not in the batches, which hold the
// kept rows alone).
class QqOutput : public Output, public StrengthSink {
 public:
  QqOutput(const std::string& path, const std::string& input) : Output(path), input_(input) {}

  void take(const double* strengths, size_t count) override {
    for (size_t i = 0; i < count; ++i) tally_.add(strengths[i]);
  }
  bool orderFree() const override { return tally_.orderFree(); }
  void takeRepeated(double strength, uint64_t count) override {
    tally_.addRepeated(strength, count);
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

// The annotation as the picture asks it about the peaks of one batch: genes
// are viewed where the index holds them, never copied here.
class IndexPlotGenes : public PlotGenes {
 public:
  IndexPlotGenes(const GeneIndex& index, const ScannedBatch& s)
      : index_(index), chrom_(index.chromosome(s.batch.label)) {
    for (size_t i : leadMarkers(s.batch, s.rows)) leads_.push_back(s.batch.Lvec[i]);
  }

  std::string nearest(size_t k) const override {
    const GeneIndex::Nearest near = index_.nearest(chrom_, leads_[k]);
    return near.gene ? std::string(near.gene->name) : std::string();
  }
  std::string chrom() const override {
    return chrom_ == GeneIndex::kNoChromosome ? std::string() : std::string(index_.label(chrom_));
  }
  size_t count(int64_t from, int64_t to) const override { return index_.countIn(chrom_, from, to); }
  void visit(int64_t from, int64_t to,
             const std::function<int64_t(const GeneView&)>& offer) const override {
    index_.visitIn(chrom_, from, to, [&](const GeneView& g) {
      const int64_t least = offer(g);
      return least == kNoMoreGenes ? GeneIndex::kNoMore : least;
    });
  }

 private:
  const GeneIndex& index_;
  int chrom_;
  std::vector<int32_t> leads_;  // of each row
};

// The picture: every marker, the peaks with a panel each, and the loci when
// they are asked for; lambda GC in its heading when -qq asks for it.
class PictureOutput : public Output {
 public:
  PictureOutput(const std::string& path, const Settings& s, const std::string& input,
                LabelTable* labels, LociOutput* loci, const QqOutput* qq)
      : Output(path), genes_(s.geneIndex), qq_(qq) {
    PlotSettings ps;
    ps.minStrength = -std::log10(s.read.inlimit);
    ps.peakLimit = s.scan.PeakThreshold;
    ps.title = input;
    ps.genes = genes_ != nullptr;
    plot_ = std::make_unique<PlotWriter>(ps, labels);
    if (loci) loci->markOn(plot_.get());
  }

  void add(const ScannedBatch& s) override {
    details_.clear();
    for (size_t k = 0; k < s.rows.size(); ++k) details_.push_back(peakDetail(s.scan, k));
    if (!genes_) {
      plot_->add(s.batch, s.rows, details_, s.firstRow);
      return;
    }
    // The peaks are named by their nearest gene; the panels kept draw the
    // genes of their window.
    const IndexPlotGenes genes(*genes_, s);
    plot_->add(s.batch, s.rows, details_, s.firstRow, &genes);
  }

 private:
  void writeEnd() override {
    if (qq_) plot_->setLambdaText(qq_->lambda().text());
    file_.write(plot_->svg());
    plot_.reset();  // what it gathered is no longer needed
  }

  const GeneIndex* genes_;
  const QqOutput* qq_;
  std::unique_ptr<PlotWriter> plot_;
  std::vector<PeakDetail> details_;
};

// The input's summary line as a file of its own (-summary yes), so that a
// report can be made later from the finished results.
class SummaryOutput : public Output {
 public:
  explicit SummaryOutput(const std::string& path) : Output(path) {}
  void add(const ScannedBatch&) override {}
  void takeSummary(const std::string& line) override { file_.write(line + "\n"); }
};

}  // namespace

std::vector<PlannedOutput> plannedOutputs(const Settings& s, const std::string& results) {
  std::vector<PlannedOutput> planned{{OutputKind::Results, results}};
  if (s.bed) planned.push_back({OutputKind::Bed, results + ".bed"});
  if (s.loci) planned.push_back({OutputKind::Loci, results + ".loci.tsv"});
  if (s.plot) planned.push_back({OutputKind::Picture, results + ".svg"});
  if (s.summary) planned.push_back({OutputKind::Summary, results + ".summary.tsv"});
  // Fed last, so that its fields end the summary line.
  if (s.qq) planned.push_back({OutputKind::Qq, results + ".qq.svg"});
  return planned;
}

std::vector<std::string> plannedRunOutputs(const Settings& s) {
  return s.report.empty() ? std::vector<std::string>() : reportFiles(s.report);
}

OutputList::OutputList(const Settings& s, const std::string& input, const std::string& results,
                       TempFiles* temps)
    : temps_(temps) {
  if (s.loci || s.plot) labels_ = std::make_unique<LabelTable>();
  LociOutput* loci = nullptr;
  // Made before the picture, which shows its lambda.
  std::unique_ptr<QqOutput> qq;
  if (s.qq) qq = std::make_unique<QqOutput>(results + ".qq.svg", input);
  qq_ = qq.get();
  for (const PlannedOutput& p : plannedOutputs(s, results)) {
    switch (p.kind) {
      case OutputKind::Results: {
        auto made = std::make_unique<ResultsOutput>(p.path, input, s.lead, s.read.log10p,
                                                    s.geneIndex, !s.report.empty());
        results_ = made.get();
        outputs_.push_back(std::move(made));
        break;
      }
      case OutputKind::Bed:
        outputs_.push_back(std::make_unique<BedOutput>(p.path));
        break;
      case OutputKind::Loci: {
        auto made = std::make_unique<LociOutput>(p.path, s, labels_.get());
        loci = made.get();
        outputs_.push_back(std::move(made));
        break;
      }
      case OutputKind::Picture:
        outputs_.push_back(
            std::make_unique<PictureOutput>(p.path, s, input, labels_.get(), loci, qq_));
        break;
      case OutputKind::Summary:
        outputs_.push_back(std::make_unique<SummaryOutput>(p.path));
        break;
      case OutputKind::Qq:
        outputs_.push_back(std::move(qq));
        break;
    }
  }
}

StrengthSink* OutputList::strengthSink() const { return qq_; }

std::string OutputList::takeResultsText() { return results_->takeText(); }

Output* OutputList::open() {
  for (const auto& o : outputs_)
    if (!o->open(temps_)) return o.get();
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

Output* OutputList::commit(bool failed) {
  if (failed) {
    discard();
    return nullptr;
  }
  // All or nothing: a file is put in place only when every file of the input
  // was written whole.
  std::vector<OutputFile*> files;
  for (const auto& o : outputs_) files.push_back(&o->file());
  const OutputFile* bad = OutputFile::commitAll(files);
  for (const auto& o : outputs_)
    if (&o->file() == bad) return o.get();
  return nullptr;
}

void OutputList::discard() {
  for (const auto& o : outputs_) o->discard();
}

void OutputList::addSummary(std::string& line) const {
  for (const auto& o : outputs_) o->addSummary(line);
}

Output* OutputList::takeSummary(const std::string& line) {
  for (const auto& o : outputs_) {
    o->takeSummary(line);
    if (!o->flush()) return o.get();
  }
  return nullptr;
}
