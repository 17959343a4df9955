#include "app/driver.h"

#include <iostream>

#include "analysis/scan.h"
#include "app/settings.h"
#include "io/reader.h"
#include "stats/tables.h"

int peakloom(const std::vector<std::string>& Switches) {
  RefTables tables;
  kolmogorov005(tables);
  setZ(tables);

  Settings settings;
  if (fixSettings(Switches, settings, std::cout) != 0) return 1;

  // The reader owns the files; the scan only sees batches and hands back rows.
  auto analyze = [&](const std::string&, const ChromBatch& batch, const RowWriter& write) {
    Analyze(batch, settings.scan, tables, write);
  };
  return runInputLoop(settings.read, analyze);
}
