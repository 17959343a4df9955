// The page of the picture: its geometry (pixels) and its colours, shared by
// the Manhattan plot, the panels and the document around them.
#pragma once

#include <string_view>

namespace plot {

inline constexpr double kWidth = 1200;
inline constexpr double kLeft = 74;            // room for tick labels and the axis title
inline constexpr double kRight = kWidth - 64;  // room for the peak limit label
inline constexpr double kTitleY = 26;
inline constexpr double kSubY = 45;
inline constexpr double kLegendY = 66;
inline constexpr double kLociY = 88;  // tips of the locus marks
inline constexpr double kDataTop = 104;
inline constexpr double kDataBottom = 424;
inline constexpr double kPanelCols = 4;
inline constexpr double kPanelMargin = 20;
inline constexpr double kPanelH = 178;

inline constexpr std::string_view kMiddot = " \xC2\xB7 ";
inline constexpr const char* kPointColour[2] = {"#1f3b73", "#6f9bd1"};
inline constexpr const char* kBand = "#f39c12";
inline constexpr const char* kLabelColour = "#7a3e00";
inline constexpr const char* kNoPeakColour = "#d62728";
inline constexpr const char* kSmoothColour = "#e67e22";
inline constexpr const char* kBackgroundColour = "#2e8b57";
inline constexpr const char* kSlopeColour = "#8e44ad";
inline constexpr const char* kAxisColour = "#444";
inline constexpr const char* kGridColour = "#e4e4e4";
inline constexpr const char* kNoteColour = "#555";

}  // namespace plot
