/*
 * Builds the outputs of one input from plannedOutputs and drives them together: each step calls
 * the outputs in list order and returns the first one that failed. The QQ output is made ahead of
 * the others, so the picture can be handed a pointer to it. labels_ is made only when the loci or
 * the picture need it. Commit hands every file to OutputFile::commitAll at once.
 */
#include "outputs/output_list.h"

#include "io/results_contract.h"
#include "outputs/loci_output.h"
#include "outputs/picture_output.h"
#include "outputs/qq_output.h"
#include "outputs/results_output.h"
#include "outputs/summary_output.h"

std::vector<PlannedOutput> plannedOutputs(const OutputSettings& s, const std::string& results) {
  // The results table always comes first and uses the path as given; every other path is results
  // plus a suffix.
  std::vector<PlannedOutput> planned{{OutputKind::Results, results}};
  const auto beside = [&](OutputKind kind, std::string_view suffix) {
    planned.push_back({kind, results + std::string(suffix)});
  };
  if (s.bed) beside(OutputKind::Bed, kBedSuffix);
  if (s.loci) beside(OutputKind::Loci, kLociSuffix);
  if (s.plot) beside(OutputKind::Picture, kPictureSuffix);
  if (s.summary) beside(OutputKind::Summary, kSummarySuffix);
  // Fed last, so that its fields end the summary line.
  if (s.qq) beside(OutputKind::Qq, kQqSuffix);
  return planned;
}

OutputList::OutputList(const OutputSettings& s, const std::string& input,
                       const std::string& results, TempFiles* temps)
    : temps_(temps) {
  if (s.loci || s.plot) labels_ = std::make_unique<LabelTable>();
  const std::vector<PlannedOutput> planned = plannedOutputs(s, results);
  // Made before the picture, which shows its lambda.
  std::unique_ptr<QqOutput> qq;
  // Made ahead of the picture, which sits before it in the list, so the picture gets a pointer to
  // it.
  for (const PlannedOutput& p : planned)
    if (p.kind == OutputKind::Qq) qq = std::make_unique<QqOutput>(p.path, input);
  // The pointer stays valid after qq is moved into outputs_, which then owns the object.
  qq_ = qq.get();
  for (const PlannedOutput& p : planned) {
    switch (p.kind) {
      case OutputKind::Results: {
        auto made = std::make_unique<ResultsOutput>(p.path, input, s.lead, s.log10p, s.genes,
                                                    s.keepResultsText);
        results_ = made.get();
        outputs_.push_back(std::move(made));
        break;
      }
      case OutputKind::Bed:
        outputs_.push_back(std::make_unique<BedOutput>(p.path));
        break;
      case OutputKind::Loci:
        outputs_.push_back(std::make_unique<LociOutput>(p.path, s.log10p, s.genes));
        break;
      case OutputKind::Picture: {
        PlotSettings ps;
        ps.minStrength = s.plotMinStrength;
        ps.peakLimit = s.plotPeakLimit;
        ps.title = input;
        ps.genes = s.genes;
        outputs_.push_back(std::make_unique<PictureOutput>(p.path, ps, labels_.get(), qq_));
        break;
      }
      case OutputKind::Summary:
        outputs_.push_back(std::make_unique<SummaryOutput>(p.path));
        break;
      case OutputKind::Qq:
        // Moved into its planned place, so it is fed last.
        outputs_.push_back(std::move(qq));
        break;
    }
  }
}

RecordNeeds OutputList::needs() const {
  RecordNeeds needs;
  for (const auto& o : outputs_) o->addNeeds(needs);
  return needs;
}

std::optional<uint64_t> OutputList::strengthsInOrder() const {
  if (!qq_) return std::nullopt;
  return QqOutput::kInOrder;
}

void OutputList::count(const CountedStrengths& strengths) {
  if (qq_) qq_->count(strengths);
}

// results_ is always set, because plannedOutputs always lists the results table.
std::string OutputList::takeResultsText() { return results_->takeText(); }

Output* OutputList::open() {
  for (const auto& o : outputs_)
    if (!o->open(temps_)) return o.get();
  return nullptr;
}

Output* OutputList::add(const BatchRecord& record) {
  // Every output takes the record before any flush, so one failure does not keep the others from
  // seeing it.
  for (const auto& o : outputs_) o->add(record);
  for (const auto& o : outputs_)
    if (!o->flush()) return o.get();
  return nullptr;
}

void OutputList::addLocus(const LocusRecord& locus) {
  for (const auto& o : outputs_) o->addLocus(locus);
}

Output* OutputList::finish() {
  for (const auto& o : outputs_)
    if (!o->finish()) return o.get();
  return nullptr;
}

Output* OutputList::commit(bool failed) {
  if (failed) {
    // A failed input removes every file and reports no output as failed.
    discard();
    return nullptr;
  }
  // All or nothing: a file is put in place only when every file of the input
  // was written whole.
  std::vector<OutputFile*> files;
  for (const auto& o : outputs_) files.push_back(&o->file());
  const OutputFile* bad = OutputFile::commitAll(files);
  // Maps the file that failed back to its output; when commitAll returns null, so does this.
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
    // Each output flushes right after taking the line, so the first one that cannot write it is
    // returned.
    o->takeSummary(line);
    if (!o->flush()) return o.get();
  }
  return nullptr;
}
