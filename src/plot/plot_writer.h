// Gathers what the picture of one input shows, batch by batch, and writes it
// as one SVG document at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/batch.h"
#include "base/label_table.h"
#include "base/peak_detail.h"
#include "base/peak_row.h"
#include "plot/document.h"
#include "plot/layout.h"

class PlotWriter {
 public:
  // The chromosomes are numbered in labels when given (a table other outputs
  // of the input share, which must outlive the writer), else in a table of
  // the writer's own.
  explicit PlotWriter(PlotSettings settings, LabelTable* labels = nullptr);
  PlotWriter(const PlotWriter&) = delete;
  PlotWriter& operator=(const PlotWriter&) = delete;

  // A batch with the rows of its reported peaks, the first of them being row
  // firstRow of the results table, and their working series; with genes,
  // what the annotation says about them (asked only while the batch is
  // added: each panel kept keeps the genes it draws).
  void add(const ChromBatch& batch, const std::vector<PeakRow>& rows,
           const std::vector<PeakDetail>& details, int64_t firstRow,
           const PlotGenes* genes = nullptr);
  // A locus to mark (a genome-wide significant one; those without a peak
  // stand out), once every batch is in.
  void addLocus(std::string_view chrom, int32_t start, int32_t end, bool hasPeak,
                double leadStrength);
  // The genomic inflation factor as written, for the heading.
  void setLambdaText(std::string text) { settings_.lambdaText = std::move(text); }

  // The whole document; nothing can be added after it.
  std::string svg();

 private:
  void compact();
  LabelTable& labels() { return shared_ ? *shared_ : own_; }

  PlotSettings settings_;
  LabelTable* shared_;
  LabelTable own_;
  std::vector<PlotChromosome> chroms_;  // numbered as their labels
  size_t points_ = 0;
  size_t compactAt_;
  std::vector<PlotPeak> peaks_;
  std::vector<PlotPanel> panels_;  // those that can still be drawn, in table order
  size_t droppedPanels_ = 0;       // the others
  // The loci merged by kind and pixel column as they come (their labels view
  // chroms_), with the blocks that place them.
  std::vector<PlotLocus> loci_;
  std::vector<ChromBlock> blocks_;
  std::unordered_map<int64_t, size_t> lociAt_;
};
