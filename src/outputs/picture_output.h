// The picture (-plot yes): every marker, the peaks with a panel each, the
// loci when they are asked for, and lambda GC in its heading with -qq yes.
#pragma once

#include <memory>
#include <string>

#include "base/label_table.h"
#include "outputs/output.h"
#include "plot/plot_writer.h"

class QqOutput;

class PictureOutput : public Output {
 public:
  // The chromosomes are numbered in labels (shared with the loci, which must
  // outlive the output); lambda is shown from qq when given.
  PictureOutput(const std::string& path, const PlotSettings& settings, LabelTable* labels,
                const QqOutput* qq);

  void addNeeds(RecordNeeds& needs) const override;
  void add(const BatchRecord& record) override;
  void addLocus(const LocusRecord& locus) override;

 private:
  void writeEnd() override;

  bool genes_;
  const QqOutput* qq_;
  std::unique_ptr<PlotWriter> plot_;
};
