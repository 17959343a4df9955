/*
 * Runs one input from start to finish. It builds the input's outputs from the run settings and
 * keeps them in the outcome, so the caller can later put them in place or drop them. It opens the
 * outputs before the reader, reads the input batch by batch, scans each batch and hands the
 * described batch to every output. After the last batch it adds the loci, finishes the outputs and
 * writes the summary line. Every failure goes through failed(), which prints the reader's or the
 * output's message and returns status 1.
 */
#include "app/input_run.h"

#include <cstdint>
#include <optional>

#include "analysis/describe.h"
#include "analysis/gene_index.h"
#include "analysis/scan.h"
#include "app/summary.h"
#include "io/line_reader.h"
#include "io/reader.h"

int InputRun::run(const StopCheck& stopped) {
  // The outputs live in the outcome, not in this object, because they are only written here;
  // whether they are put in place is decided when the input is published.
  o_.outputs = std::make_unique<OutputList>(outputSettings(s_), job_.input, job_.results, temps_);
  OutputList& outputs = *o_.outputs;
  ReadSettings read = s_.read;
  // The read thread count this input was given replaces the one in the settings.
  read.readThreads = readThreads_;
  read.threadStarter = s_.threadStarter;
  AssocReader reader(read, con_.err);
  if (const std::optional<uint64_t> inOrder = outputs.strengthsInOrder())
    reader.countStrengths(*inOrder);
  // The outputs are opened first, so that a results file that cannot be
  // written is told before the input is read; they are put in place only
  // when the input succeeds.
  if (const Output* bad = outputs.open()) return failed(reader, bad);
  const bool opened = reader.open(job_.input);
  // The header notice comes before the open result is checked, so it is printed even when the open
  // then fails.
  if (reader.headerSkipped()) con_.out << "extract header of size " << s_.read.header_size << "\n";
  if (!opened) return failed(reader, nullptr);

  Scanner scanner(s_.scan, tables_);
  PeakDescriber describer(describeSettings(s_, outputs));
  StrongestOutside outside;
  int64_t peaks = 0;
  ChromBatch batch;
  CountedStrengths strengths;
  // Whether any label of the input names a chromosome of the annotation.
  bool batches = false, labelKnown = false;
  while (reader.next(batch, strengths)) {
    // Status 0 is returned, but the caller discards this input's work because it was stopped.
    if (stopped()) return 0;  // dropped unpublished
    outputs.count(strengths);
    if (batch.empty()) continue;  // strengths alone
    // Lookups stop once one label is found in the annotation. batches records that at least one
    // non-empty batch was checked, so the warning below needs a genes file and at least one batch.
    if (s_.geneIndex && !labelKnown) {
      batches = true;
      labelKnown = s_.geneIndex->chromosome(batch.label) != GeneIndex::kNoChromosome;
    }
    const std::vector<PeakRow>& rows = scanner.scan(batch);
    // peaks + 1 is the number of the first peak in this batch: after 7 peaks so far, this batch's
    // rows start at 8.
    if (const Output* bad = outputs.add(describer.describe(batch, rows, scanner, peaks + 1)))
      return failed(reader, bad);
    peaks += static_cast<int64_t>(rows.size());
    outside.add(batch, rows);
  }
  if (reader.error() != ReadError::None) return failed(reader, nullptr);
  // The strengths from the final next() call, which returned false, have not been counted yet.
  outputs.count(strengths);  // the last ones
  for (LocusRecord locus; describer.nextLocus(locus);) outputs.addLocus(locus);
  if (const Output* bad = outputs.finish()) return failed(reader, bad);

  if (batches && !labelKnown)
    con_.err << "Warning: no chromosome label of " << job_.input << " is in the genes file "
             << s_.genesFile << "; its gene columns are all \".\"\n";
  std::string summary = summaryLine(job_.input, reader.counts(), peaks, outside, s_.read.log10p);
  outputs.addSummary(summary);
  if (const Output* bad = outputs.takeSummary(summary)) return failed(reader, bad);
  o_.summary = summary;
  con_.err << noRowsWarning(job_.input, reader.counts(), s_.read) << summary << "\n";
  return 0;
}

int InputRun::failed(const AssocReader& reader, const Output* output) {
  if (!output) return readFailed(reader);
  reportWriteFailure(*output, con_.out, con_.err);
  return 1;
}

int InputRun::readFailed(const AssocReader& reader) {
  const std::string& name = job_.input;
  // A null output with no read error recorded also falls through to the generic cannot-read
  // message.
  switch (reader.error()) {
    case ReadError::NotFound:
      con_.out << "Input file not found\n";
      con_.err << "Error: " << name << ": " << reader.errorReason() << "\n";
      break;
    case ReadError::NoDecoder: {
      const std::string format = reader.compression();
      con_.out << name << " is " << format << "-compressed, and this build reads no " << format
               << " (rebuild with " << (format == "zstd" ? "libzstd" : "zlib") << ")\n";
      break;
    }
    case ReadError::ColumnNotFound:
      con_.out << "Column " << reader.missingColumn() << " not found in " << name << "\n";
      break;
    case ReadError::LineTooLong:
      con_.out << "Line " << reader.longLine() << " of " << name << " is "
               << longerThanText(s_.read.maxLineBytes) << "\n";
      break;
    case ReadError::Unrecognised:
      if (!reader.errorReason().empty())
        con_.out << "Cannot recognise the columns of " << name << ": " << reader.errorReason()
                 << "\n";
      else
        con_.out << "Cannot recognise the columns of " << name
                 << "; give -chrcolumn, -lcolumn and -pcolumn\n";
      break;
    case ReadError::CannotRead:
    case ReadError::None:
      con_.out << "Cannot read input file " << name << "\n";
      con_.err << "Error: " << name << ": " << reader.errorReason() << "\n";
      break;
  }
  return 1;
}
