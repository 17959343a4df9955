// Writes a sample picture from made-up data, to try the SVG writer and its
// rendering check: peakloom_plot_sample OUT.svg [MARKERS_PER_150MB [EXTRA_PEAKS]]
// EXTRA_PEAKS random peaks more show crowded labels and the cap on panels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "io/plot_svg.h"

namespace {

// One simulated peak: markers within halfWidth of centre get a bell-shaped rise up to height;
// reported decides whether it becomes a peak and panel or only a locus.
struct Tower {
  int chrom;       // index into the chromosome list
  int32_t centre;  // bp
  int32_t halfWidth;
  double height;  // -log10 p at the top
  bool reported;  // found as a peak
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.svg [MARKERS_PER_150MB [EXTRA_PEAKS]]\n", argv[0]);
    return 2;
  }
  // Markers per 150 Mb, at least 1; 4000 by default.
  const int perChrom = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4000;
  std::mt19937_64 rng(20240601);
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  // Chromosome lengths in Mb, roughly human; an unplaced contig with a single
  // marker, and a label that needs escaping.
  const std::vector<std::pair<std::string, double>> lengths = {
      {"1", 249},  {"2", 242},  {"3", 198},  {"4", 190},  {"5", 181},  {"6", 171},
      {"7", 159},  {"8", 145},  {"9", 138},  {"10", 134}, {"11", 135}, {"12", 133},
      {"13", 114}, {"14", 107}, {"15", 102}, {"16", 90},  {"17", 83},  {"18", 80},
      {"19", 59},  {"20", 64},  {"21", 47},  {"22", 51},  {"X", 156},  {"Un<&>", 0}};
  std::vector<Tower> towers = {
      {0, 62000000, 300000, 11.5, true},  {1, 120500000, 150000, 24.0, true},
      {2, 45000000, 80000, 6.3, true},    {5, 32600000, 900000, 320.0, true},
      {5, 150000000, 200000, 7.9, false}, {9, 80000000, 400000, 14.2, true},
      {11, 60000000, 50000, 9.1, true},   {15, 53800000, 250000, 42.0, true},
      {18, 45400000, 120000, 8.4, false}, {21, 30000000, 300000, 5.8, true},
      {22, 70000000, 200000, 12.7, true}};
  const int extra = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  for (int i = 0; i < extra; ++i) {
    // Extra towers go on the first 23 chromosomes only, centred at least 2 Mb from either end;
    // heights 5.5 + 35·u·u lean low, and about nine in ten are reported.
    const int c = static_cast<int>(unit(rng) * 23);
    towers.push_back({c, static_cast<int32_t>(2e6 + unit(rng) * (lengths[c].second - 4) * 1e6),
                      static_cast<int32_t>(50000 + unit(rng) * 350000),
                      5.5 + 35 * unit(rng) * unit(rng), unit(rng) < 0.9});
  }
  // Table order: by chromosome, then position.
  std::stable_sort(towers.begin(), towers.end(), [](const Tower& a, const Tower& b) {
    // Within a chromosome by centre; the stable sort keeps equal keys in input order.
    return a.chrom != b.chrom ? a.chrom < b.chrom : a.centre < b.centre;
  });

  std::vector<PlotChromosome> chroms;
  for (size_t c = 0; c < lengths.size(); ++c) {
    PlotChromosome pc;
    pc.label = lengths[c].first;
    const double len = lengths[c].second * 1e6;
    // Marker count scales with length: chromosome 1 at 249 Mb with the default gives 4000·249/150
    // = 6640; the zero-length contig gets one marker at 1000.
    const int n = len > 0 ? perChrom * static_cast<int>(lengths[c].second) / 150 : 1;
    for (int i = 0; i < n; ++i) {
      const auto pos = static_cast<int32_t>(1000 + unit(rng) * len);
      // Null markers below p = 1e-3: strength 3 + exponential tail.
      double strength = 3.0 - std::log10(std::max(unit(rng), 1e-300));
      pc.points.push_back({pos, static_cast<float>(strength)});
    }
    for (const Tower& t : towers) {
      if (t.chrom != static_cast<int>(c)) continue;
      for (int i = 0; i < 160; ++i) {
        const double off = (unit(rng) * 2 - 1) * t.halfWidth;
        // Gaussian in the offset with sigma halfWidth/2.5, so the range ends sit 2.5 sigma out at
        // about 0.04 of the centre's rise.
        const double shape =
            std::exp(-0.5 * (off / (t.halfWidth / 2.5)) * (off / (t.halfWidth / 2.5)));
        // Above the floor of 3, each marker reaches 75 to 100 percent of the shape-scaled height.
        const double strength = 3.0 + (t.height - 3.0) * shape * (0.75 + 0.25 * unit(rng));
        pc.points.push_back({static_cast<int32_t>(t.centre + off), static_cast<float>(strength)});
      }
    }
    chroms.push_back(std::move(pc));
  }

  // Peaks, panels and loci from the towers, in table order.
  std::vector<PlotPeak> peaks;
  std::vector<PlotPanel> panels;
  std::vector<PlotLocus> loci;
  int64_t row = 0;
  for (const Tower& t : towers) {
    // The tower's own 160 markers all lie within halfWidth, so near holds at least 160 entries and
    // near[2] and near[size - 3] below are in range.
    const auto& pts = chroms[t.chrom].points;
    std::vector<PlotPoint> near;
    for (const PlotPoint& p : pts)
      if (std::abs(p.pos - t.centre) <= t.halfWidth) near.push_back(p);
    std::sort(near.begin(), near.end(),
              [](const PlotPoint& a, const PlotPoint& b) { return a.pos < b.pos; });
    double top = 0;
    for (const PlotPoint& p : near) top = std::max(top, static_cast<double>(p.strength));
    loci.push_back({chroms[t.chrom].label, near.front().pos, near.back().pos, t.reported, top});
    if (!t.reported) continue;
    // Rows number reported peaks only, from 1; unreported towers still add a locus above.
    ++row;
    // The range runs from the third to the third-last nearby marker; the last field is 1 +
    // 4·min(1, top/50), so top 24 gives 2.92 and any top from 50 up gives 5.
    PlotPeak pk{row, chroms[t.chrom].label,          near[2].pos, near[near.size() - 3].pos,
                top, 1 + 4 * std::min(1.0, top / 50)};
    peaks.push_back(pk);
    PlotPanel pn;
    pn.row = row;
    pn.chrom = pk.chrom;
    pn.from = pk.from;
    pn.to = pk.to;
    pn.max = top;
    for (const PlotPoint& p : near) {
      pn.pos.push_back(p.pos);
      pn.raw.push_back(p.strength);
    }
    // A moving average of five as the smoothed profile.
    const size_t n = pn.raw.size();
    for (size_t i = 0; i < n; ++i) {
      // The window of up to five is clipped at the ends: i = 0 averages raw[0..2].
      const size_t a = i >= 2 ? i - 2 : 0, b = std::min(n - 1, i + 2);
      double sum = 0;
      for (size_t k = a; k <= b; ++k) sum += pn.raw[k];
      pn.smooth.push_back(sum / static_cast<double>(b - a + 1));
    }
    // The third reported panel gets a NaN background, the others 3.4.
    pn.background = row == 3 ? std::nan("") : 3.4;
    // Steepest slope of the smoothed profile: straight-line fits over five
    // neighbouring markers.
    pn.hasSlope = false;
    double best = 0;
    // Each fit needs two markers either side, so centres run from 2 to n - 3; positions are taken
    // relative to pos[i].
    for (size_t i = 2; i + 2 < n; ++i) {
      double mx = 0, my = 0;
      for (size_t k = i - 2; k <= i + 2; ++k) {
        mx += pn.pos[k] - pn.pos[i];
        my += pn.smooth[k];
      }
      mx /= 5;
      my /= 5;
      double sxy = 0, sxx = 0;
      for (size_t k = i - 2; k <= i + 2; ++k) {
        const double dx = pn.pos[k] - pn.pos[i] - mx;
        sxy += dx * (pn.smooth[k] - my);
        sxx += dx * dx;
      }
      // Five equal positions leave no spread and give no slope.
      if (sxx <= 0) continue;
      const double sl = sxy / sxx;
      // Keeps the largest absolute slope; the strict comparison keeps the first on ties and leaves
      // hasSlope false when every slope is zero.
      if (std::fabs(sl) > std::fabs(best)) {
        best = sl;
        pn.hasSlope = true;
        pn.slopePos = pn.pos[i];
        pn.slopeValue = pn.smooth[i];
        pn.slope = sl;
      }
    }
    panels.push_back(std::move(pn));
  }

  PlotSettings s;
  s.minStrength = 3;
  s.peakLimit = 5;
  s.title = "sample_gwas.tsv.gz \xC2\xB7 made-up data";
  std::string svg;
  appendPlotSvg(svg, s, chroms, peaks, panels, loci);
  FILE* f = std::fopen(argv[1], "wb");
  // Returns 1 if the file cannot be opened, fully written or closed; a missing argument returned 2
  // above.
  if (!f || std::fwrite(svg.data(), 1, svg.size(), f) != svg.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[1], svg.size());
  return 0;
}
