#include "outputs/picture_output.h"

#include "outputs/qq_output.h"

namespace {

// What the picture asks about the peaks of one batch, answered from its
// record: the genes of a window are viewed where the annotation holds them.
class RecordPlotGenes : public PlotGenes {
 public:
  explicit RecordPlotGenes(const BatchRecord& r) : r_(r) {}

  std::string nearest(size_t k) const override { return r_.genes[k].nearest; }
  std::string chrom() const override { return std::string(r_.chromGenes->label()); }
  size_t count(int64_t from, int64_t to) const override { return r_.chromGenes->count(from, to); }
  void visit(int64_t from, int64_t to,
             const std::function<int64_t(const GeneView&)>& offer) const override {
    r_.chromGenes->visit(from, to, [&](const GeneView& g) {
      const int64_t least = offer(g);
      return least == kNoMoreGenes ? ChromGenes::kNoMore : least;
    });
  }

 private:
  const BatchRecord& r_;
};

}  // namespace

PictureOutput::PictureOutput(const std::string& path, const PlotSettings& settings,
                             LabelTable* labels, const QqOutput* qq)
    : Output(path),
      genes_(settings.genes),
      qq_(qq),
      plot_(std::make_unique<PlotWriter>(settings, labels)) {}

void PictureOutput::addNeeds(RecordNeeds& needs) const {
  needs.details = true;
  // The peaks are named by their nearest gene; the panels kept draw the
  // genes of their window.
  needs.genes |= genes_;
  needs.windowGenes |= genes_;
}

void PictureOutput::add(const BatchRecord& r) {
  if (!genes_) {
    plot_->add(*r.batch, *r.rows, r.details, r.firstRow);
    return;
  }
  const RecordPlotGenes genes(r);
  plot_->add(*r.batch, *r.rows, r.details, r.firstRow, &genes);
}

void PictureOutput::addLocus(const LocusRecord& r) {
  const Locus& l = r.locus;
  plot_->addLocus(l.chrom, l.start, l.end, !l.peaks.empty(), l.leadStrength);
}

void PictureOutput::writeEnd() {
  if (qq_) plot_->setLambdaText(qq_->lambda().text());
  file_.write(plot_->svg());
  plot_.reset();  // what it gathered is no longer needed
}
