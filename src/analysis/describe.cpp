/*
 * Turns each scanned batch into one reused BatchRecord, filling only the pieces that the settings'
 * needs ask for: lead markers, the genes of each row, a view of the chromosome's genes, and each
 * row's detail from the scanner. The record, the lead list and the window view are members
 * overwritten by every call, so a record holds only until the next describe. Batches are also
 * added to the loci finder as they come, and nextLocus walks it once they are all in.
 */
#include "analysis/describe.h"

#include <algorithm>

#include "analysis/detail.h"
#include "analysis/gene_index.h"
#include "analysis/lead.h"

// The annotation's genes of one chromosome, viewed where the index holds
// them, never copied here.
class PeakDescriber::WindowGenes : public ChromGenes {
 public:
  explicit WindowGenes(const GeneIndex& index) : index_(index) {}
  void setChromosome(int chrom) { chrom_ = chrom; }

  std::string_view label() const override {
    return chrom_ == GeneIndex::kNoChromosome ? std::string_view() : index_.label(chrom_);
  }
  size_t count(int64_t from, int64_t to) const override { return index_.countIn(chrom_, from, to); }
  // Offers each gene in the range to offer and maps this interface's kNoMore onto the index's own
  // stop value; any other returned position passes through unchanged.
  void visit(int64_t from, int64_t to,
             const std::function<int64_t(const GeneView&)>& offer) const override {
    index_.visitIn(chrom_, from, to, [&](const GeneView& g) {
      const int64_t least = offer(g);
      return least == kNoMore ? GeneIndex::kNoMore : least;
    });
  }

 private:
  const GeneIndex& index_;
  int chrom_ = GeneIndex::kNoChromosome;
};

PeakDescriber::PeakDescriber(const DescribeSettings& settings) : s_(settings) {
  // With no annotation every gene need is switched off, so describe and nextLocus never reach the
  // null index.
  if (!s_.genes) {
    s_.needs.genes = s_.needs.windowGenes = s_.needs.lociGenes = false;
  } else if (s_.needs.windowGenes) {
    window_ = std::make_unique<WindowGenes>(*s_.genes);
  }
  if (s_.needs.loci)
    loci_ = std::make_unique<LociFinder>(s_.lociMinStrength, s_.lociWindow, s_.labels);
}

PeakDescriber::~PeakDescriber() = default;

const BatchRecord& PeakDescriber::describe(const ChromBatch& batch,
                                           const std::vector<PeakRow>& rows, const Scanner& scanner,
                                           int64_t firstRow) {
  const RecordNeeds& needs = s_.needs;
  BatchRecord& r = record_;
  r.batch = &batch;
  r.rows = &rows;
  r.firstRow = firstRow;
  r.leads.clear();
  r.genes.clear();
  r.details.clear();
  r.chromGenes = nullptr;
  // The gene columns are measured from the lead marker, with or without its columns.
  if (needs.leads || needs.genes) {
    // The gene loop below reads r.leads[k] for each row k, so leads are built whenever genes are
    // needed, even if leads themselves are not.
    leads_ = leadMarkers(batch, rows);
    for (const size_t i : leads_)
      r.leads.push_back(LeadMarker{i, batch.Lvec[i], batch.ptext.at(i),
                                   batch.ids.size() ? batch.ids.at(i) : std::string_view()});
  }
  if (needs.genes || needs.windowGenes) {
    const int chrom = s_.genes->chromosome(batch.label);
    if (needs.genes) {
      for (size_t k = 0; k < rows.size(); ++k) {
        const PeakRow& row = rows[k];
        // The row's ends go through min and max, so from and to may come in either order.
        r.genes.push_back(peakGenes(*s_.genes, chrom, r.leads[k].pos, std::min(row.from, row.to),
                                    std::max(row.from, row.to)));
      }
    }
    if (window_) {
      window_->setChromosome(chrom);
      r.chromGenes = window_.get();
    }
  }
  if (needs.details)
    for (size_t k = 0; k < rows.size(); ++k) r.details.push_back(peakDetail(scanner, k));
  if (loci_) loci_->add(batch, rows, firstRow);
  return r;
}

bool PeakDescriber::nextLocus(LocusRecord& l) {
  if (!loci_) return false;
  // The walk begins on the first call, after every batch has been added.
  if (!walk_) walk_.emplace(*loci_);
  if (!walk_->next(l.locus)) {
    // Every locus is out: the room they took goes back before the outputs finish.
    walk_.reset();
    loci_.reset();
    return false;
  }
  if (s_.needs.lociGenes) {
    const Locus& c = l.locus;
    l.genes = peakGenes(*s_.genes, s_.genes->chromosome(c.chrom), c.leadPos, c.start, c.end);
  }
  return true;
}
