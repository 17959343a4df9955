#include "app/driver.h"

#include <iostream>

#include "analysis/scan.h"
#include "app/settings.h"
#include "io/list_file.h"
#include "io/reader.h"
#include "io/results.h"
#include "stats/tables.h"

namespace {

int cannotWrite(ResultsFile& out, const std::string& outname) {
  out.close();
  std::cout << "Cannot write results file " << outname << "\n";
  return 1;
}

// One input and its results file: the header row, then the rows of every
// batch's reported peaks. Returns the exit status.
int runInput(const Settings& settings, const RefTables& tables, const std::string& filename,
             const std::string& outname) {
  ResultsFile out;
  if (!out.open(outname)) return 1;
  out.writeHeader();
  // The header row reaches the file before the input is looked at, so it is
  // there even when the input turns out to be missing.
  if (!out.flush()) return cannotWrite(out, outname);

  AssocReader reader(settings.read, std::cerr);
  const bool opened = reader.open(filename);
  if (reader.headerSkipped())
    std::cout << "extract header of size " << settings.read.header_size << "\n";
  if (!opened) {
    out.close();
    if (reader.error() == ReadError::NotFound) std::cout << "Input file not found\n";
    if (reader.error() == ReadError::ColumnNotFound)
      std::cout << "Column " << reader.missingColumn() << " not found in " << filename << "\n";
    return 1;
  }

  Scanner scanner(settings.scan, tables);
  ChromBatch batch;
  while (reader.next(batch)) {
    for (const PeakRow& row : scanner.scan(batch)) out.writeRow(filename, batch.label, row);
    if (out.failed()) return cannotWrite(out, outname);
  }
  if (reader.error() == ReadError::CannotRead) {
    out.close();
    std::cout << "Cannot read input file " << filename << "\n";
    return 1;
  }
  if (!out.close()) return cannotWrite(out, outname);
  return 0;
}

}  // namespace

int peakloom(const std::vector<std::string>& Switches) {
  RefTables tables;
  kolmogorov005(tables);
  setZ(tables);

  Settings settings;
  if (fixSettings(Switches, settings, std::cout) != 0) return 1;
  if (!settings.listrun) return runInput(settings, tables, settings.Filename, settings.outname);

  ListFile list;
  if (!list.open(settings.listname)) {
    std::cout << "List file not found\n";
    return 1;
  }
  std::string filename;
  while (list.next(filename))
    if (int status = runInput(settings, tables, filename, filename + ".out")) return status;
  if (list.failed()) {
    std::cout << "Cannot read list file " << settings.listname << "\n";
    return 1;
  }
  return 0;
}
