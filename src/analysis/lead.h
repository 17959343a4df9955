// The lead marker of a reported peak: the strongest kept marker within the
// peak's range of positions (column 3).
#pragma once

#include <cstddef>
#include <vector>

#include "base/batch.h"
#include "base/peak_row.h"

// For each row, the index in the batch of the marker with the largest
// strength among those whose position lies in the row's range; the first in
// file order on ties. Near a chromosome end that set can hold a marker above
// the row's max, which is taken over the measured markers only.
std::vector<size_t> leadMarkers(const ChromBatch& batch, const std::vector<PeakRow>& rows);
