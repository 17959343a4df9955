// The defaults of the run settings, each defined once: the settings, their
// records and the usage text all read these.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr double kDefaultPeakLimit = 5.0;       // -peak-limit, in -log10 p
inline constexpr double kDefaultShrink = 2.0;          // -shrink
inline constexpr int32_t kDefaultDots = 5;             // -dots
inline constexpr double kDefaultInlimit = 0.001;       // -inlimit
inline constexpr int32_t kDefaultHeaderSize = 1;       // -header-size
inline constexpr const char* kDefaultMissing = "NA";   // -missing
inline constexpr const char* kDefaultDelim = "tab";    // -delim
inline constexpr const char* kDefaultTest = "ADD";     // -test: the additive model's rows
inline constexpr double kDefaultLociP = 5e-8;          // -loci-p: genome-wide significance
inline constexpr int64_t kDefaultLociWindow = 500000;  // -loci-window, in base pairs
inline constexpr const char* kDefaultGeneTypes = "protein_coding";  // -gene-types
// The picture draws a panel for each of the strongest peaks up to this many.
inline constexpr size_t kDefaultMaxPanels = 60;
