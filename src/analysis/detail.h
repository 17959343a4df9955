// What a picture shows of a reported peak: the working series it was found
// on and where its steepest slope lies, read from the scan after the fact.
#pragma once

#include <cstddef>

#include "analysis/scan.h"
#include "base/peak_detail.h"

// The detail of row k of the scanner's last scan.
PeakDetail peakDetail(const Scanner& scanner, size_t k);
