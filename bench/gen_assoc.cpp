// Writes synthetic GWAS summary statistics for the benchmarks and tests: a
// genome of null markers with association towers at chosen loci, optionally a
// polygenic background and loci whose best p-values fall below the double
// range. Deterministic (own random generator, no std distributions), so the
// same arguments give the same bytes. Target peakloom_gen; `--help` for usage.
#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "gen_genes.h"

namespace {

// GRCh37 autosome lengths, chromosomes 1..22.
constexpr std::array<int64_t, 22> kChromLength = {
    249250621, 243199373, 198022430, 191154276, 180915260, 171115067, 159138663, 146364022,
    141213431, 135534747, 135006516, 133851895, 115169878, 107349540, 102531392, 90354753,
    81195210,  78077248,  59128983,  63025520,  48129895,  51304566};

constexpr double kSampleSize = 100000;  // SE = 1 / sqrt(2 f (1 - f) N)
constexpr double kPi = 3.14159265358979323846;

const char* const kUsage =
    "usage: peakloom_gen [--rows N] [--loci K] [--polygenic F] [--tiny N] [--seed S]\n"
    "                    [--shuffle] [--out FILE]\n"
    "       peakloom_gen --gtf --help   (a synthetic gene annotation)\n"
    "\n"
    "Writes synthetic GWAS summary statistics, tab-separated, with the header\n"
    "CHR BP SNP A1 A2 BETA SE P and one row per marker on autosomes 1..22 (markers in\n"
    "proportion to GRCh37 chromosome lengths, positions strictly ascending within a\n"
    "chromosome, chromosomes in numeric order). Null markers have p uniform on (0, 1];\n"
    "BETA / SE is the z-score of P, SE from a random allele frequency and 100000 samples.\n"
    "P has 4 significant digits (0.5609, 3.2e-07).\n"
    "\n"
    "  --rows N        number of marker rows (default 1000000, at most 1000000000)\n"
    "  --loci K        causal loci: a lead marker of strength p 1e-6 .. 1e-60 and\n"
    "                  neighbours whose association decays with distance; about one\n"
    "                  in five has a weaker second signal nearby (default 25)\n"
    "  --polygenic F   share of the null markers, in short runs, with p between 1e-4\n"
    "                  and 1e-1 (default 0)\n"
    "  --tiny N        N of the K loci so strong that their best p-values fall below\n"
    "                  the double range, written as text such as 3.141e-412 (default 0)\n"
    "  --seed S        random seed (default 1); the same arguments give the same bytes\n"
    "  --shuffle       rows in a random order after the header (unsorted input)\n"
    "  --out FILE      output file (default standard output)\n";

// xoshiro256** seeded through splitmix64.
class Rng {
 public:
  explicit Rng(uint64_t seed) {
    for (uint64_t& word : s_) word = splitmix(seed);
  }
  uint64_t next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }       // [0, 1)
  double open01() { return static_cast<double>((next() >> 11) + 1) * 0x1.0p-53; }  // (0, 1]
  uint64_t below(uint64_t n) { return static_cast<uint64_t>(uniform() * static_cast<double>(n)); }
  double normal() { return std::sqrt(-2 * std::log(open01())) * std::cos(2 * kPi * uniform()); }

  static uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

struct Options {
  int64_t rows = 1000000;
  int64_t loci = 25;
  double polygenic = 0;
  int64_t tiny = 0;
  uint64_t seed = 1;
  bool shuffle = false;
  std::string out;
};

// One signal of a locus: where its top marker lies (base pairs from the
// locus's lead marker), the expected -log10 p there, and how fast the
// association decays with distance (base pairs).
struct Signal {
  int64_t offset = 0;
  double strength = 0;
  double decay = 0;
};

// A causal locus as drawn before the positions exist: the chromosome, the
// lead marker's index within it, and its signals (the lead's first).
struct Locus {
  int chrom = 0;
  int64_t lead = 0;
  std::vector<Signal> signals;
};

// |z| whose two-sided p-value is p (Abramowitz & Stegun 26.2.23, |error| <
// 4.5e-4): BETA and SE need only match P roughly.
double zOfP(double p) {
  const double t = std::sqrt(-2 * std::log(p / 2));
  const double z = t - (2.515517 + t * (0.802853 + t * 0.010328)) /
                           (1 + t * (1.432788 + t * (0.189269 + t * 0.001308)));
  return z > 0 ? z : 0;
}

long double twoSidedP(long double z) { return std::erfc(z / std::sqrt(2.0L)); }

// |z| whose two-sided p-value has the given -log10, by bisection in long
// double (which reaches far below the double range).
double zOfStrength(double strength) {
  long double lo = 0, hi = 150;
  for (int i = 0; i < 200; ++i) {
    const long double mid = (lo + hi) / 2;
    if (-std::log10(twoSidedP(mid)) < strength)
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<double>(lo);
}

class Writer {
 public:
  void text(std::string_view s) { buf_.append(s); }
  void ch(char c) { buf_.push_back(c); }
  void integer(int64_t v) {
    char tmp[24];
    buf_.append(tmp, static_cast<size_t>(std::to_chars(tmp, tmp + sizeof tmp, v).ptr - tmp));
  }
  // Four significant digits, the way %.4g writes them (0.5609, 3.2e-07).
  void real(double v) {
    char tmp[32];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 4);
    buf_.append(tmp, static_cast<size_t>(r.ptr - tmp));
  }
  // A p-value below the smallest normal double, as mantissa and exponent text.
  void tinyP(long double p) {
    int64_t e = static_cast<int64_t>(std::floor(std::log10(p)));
    double m = static_cast<double>(p / std::pow(10.0L, static_cast<long double>(e)));
    char tmp[32];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, m, std::chars_format::general, 4);
    if (std::string_view(tmp, static_cast<size_t>(r.ptr - tmp)) == "10") {
      ++e;
      r = std::to_chars(tmp, tmp + sizeof tmp, 1);
    }
    buf_.append(tmp, static_cast<size_t>(r.ptr - tmp));
    buf_.append("e-");
    integer(-e);
  }
  std::string& buffer() { return buf_; }

 private:
  std::string buf_;
};

class Output {
 public:
  explicit Output(const std::string& path)
      : f_(path.empty() ? stdout : std::fopen(path.c_str(), "wb")), own_(!path.empty()) {}
  ~Output() {
    if (own_ && f_) std::fclose(f_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  bool ok() const { return f_ != nullptr && !failed_; }
  void write(std::string_view s) {
    if (f_ && !s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size()) failed_ = true;
  }
  bool close() {
    if (!f_) return false;
    const bool flushed = std::fflush(f_) == 0;
    if (own_) {
      const bool closed = std::fclose(f_) == 0;
      f_ = nullptr;
      return flushed && closed && !failed_;
    }
    return flushed && !failed_;
  }

 private:
  FILE* f_;
  bool own_;
  bool failed_ = false;
};

// Markers per chromosome in proportion to its length; the remainder goes to
// the largest fractional shares.
std::array<int64_t, 22> markersPerChrom(int64_t rows) {
  const int64_t genome = std::accumulate(kChromLength.begin(), kChromLength.end(), int64_t{0});
  std::array<int64_t, 22> n{};
  std::array<int64_t, 22> rest{};
  int64_t given = 0;
  for (size_t c = 0; c < 22; ++c) {
    n[c] = rows * kChromLength[c] / genome;
    rest[c] = rows * kChromLength[c] % genome;
    given += n[c];
  }
  std::array<size_t, 22> order{};
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  for (int64_t k = 0; k < rows - given; ++k) ++n[order[static_cast<size_t>(k)]];
  return n;
}

std::vector<Locus> drawLoci(const Options& o, const std::array<int64_t, 22>& counts, Rng& rng) {
  std::vector<Locus> loci;
  if (o.rows == 0) return loci;
  for (int64_t k = 0; k < o.loci; ++k) {
    Locus l;
    int64_t at = static_cast<int64_t>(rng.below(static_cast<uint64_t>(o.rows)));
    while (at >= counts[static_cast<size_t>(l.chrom)]) at -= counts[static_cast<size_t>(l.chrom++)];
    l.lead = at;
    // Strengths log-uniform between 1e-6 and 1e-60, decay lengths 4 to 60 kb.
    // The extreme loci: a sharp core of 1e-380 .. 1e-500 on a broad shoulder
    // (a long stretch of linkage, a megabase and more).
    if (k < o.tiny) {
      l.signals.push_back({0, 380 + 120 * rng.uniform(), 20000 * std::pow(4.0, rng.uniform())});
      l.signals.push_back({0, 30 + 30 * rng.uniform(), 400000 * std::pow(3.0, rng.uniform())});
    } else {
      l.signals.push_back(
          {0, 6 * std::pow(10.0, rng.uniform()), 4000 * std::pow(15.0, rng.uniform())});
    }
    // About one locus in five: a weaker second signal 50 to 400 kb away.
    if (rng.uniform() < 0.2) {
      const int64_t offset = 50000 + static_cast<int64_t>(rng.below(350001));
      l.signals.push_back({rng.uniform() < 0.5 ? -offset : offset,
                           l.signals[0].strength * (0.25 + 0.45 * rng.uniform()),
                           4000 * std::pow(15.0, rng.uniform())});
    }
    loci.push_back(l);
  }
  return loci;
}

// 1-based positions, strictly ascending, at most the chromosome length: one
// base pair per marker plus exponential gaps whose rate drifts along the
// chromosome (denser and sparser stretches), scaled to the room left.
void drawPositions(int64_t n, int64_t length, Rng& rng, std::vector<int32_t>& pos) {
  std::vector<double> cum(static_cast<size_t>(n) + 1);
  double total = 0, rate = 1;
  for (int64_t i = 0; i <= n; ++i) {
    if (i % 2048 == 0) rate = std::exp(1.4 * rng.uniform() - 0.7);
    total += -std::log(rng.open01()) * rate;
    cum[static_cast<size_t>(i)] = total;
  }
  const double room = static_cast<double>(length - n);
  pos.resize(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    pos[static_cast<size_t>(i)] = static_cast<int32_t>(
        i + 1 + static_cast<int64_t>(cum[static_cast<size_t>(i)] / total * room));
}

// Raises the expected |z| of the markers around one signal: the lead gets
// z0, a neighbour z0 exp(-distance / decay) times its own linkage factor, so
// the tower has ragged shoulders.
void addSignal(const std::vector<int32_t>& pos, int64_t lead, double z0, double decay, Rng& rng,
               std::vector<float>& meanZ) {
  const int64_t n = static_cast<int64_t>(pos.size());
  for (int dir = -1; dir <= 1; dir += 2) {
    for (int64_t j = dir < 0 ? lead : lead + 1; j >= 0 && j < n; j += dir) {
      const double d = std::abs(static_cast<double>(pos[static_cast<size_t>(j)]) -
                                static_cast<double>(pos[static_cast<size_t>(lead)]));
      const double reach = z0 * std::exp(-d / decay);
      if (reach < 0.3) break;
      const double u = rng.uniform();
      const double linkage = j == lead ? 1.0 : u < 0.15 ? 0.3 * rng.uniform() : 1 - 0.7 * u * u * u;
      float& m = meanZ[static_cast<size_t>(j)];
      m = std::max(m, static_cast<float>(reach * linkage));
    }
  }
}

const char kBases[] = "ACGT";

int run(const Options& o) {
  Output out(o.out);
  if (!out.ok()) {
    std::fprintf(stderr, "peakloom_gen: cannot write %s\n", o.out.c_str());
    return 1;
  }
  const std::array<int64_t, 22> counts = markersPerChrom(o.rows);
  // Separate streams: the loci do not move when the rows draw differently.
  Rng setup(o.seed ^ 0x5eed0001ULL);
  Rng rows(o.seed ^ 0x5eed0002ULL);
  const std::vector<Locus> loci = drawLoci(o, counts, setup);

  // A null marker starts a polygenic run (2 to 6 markers, mean 4) with the
  // chance that makes the runs cover the share asked for.
  const double runMean = 4;
  const double runStart =
      o.polygenic <= 0 ? 0 : o.polygenic / (o.polygenic + runMean * (1 - o.polygenic));

  Writer w;
  const size_t flushAt = size_t{1} << 24;
  if (!o.shuffle) w.buffer().reserve(flushAt + 4096);
  std::vector<uint64_t> lineStart;  // --shuffle: where each row begins in the buffer
  if (o.shuffle) lineStart.reserve(static_cast<size_t>(o.rows) + 1);
  w.text("CHR\tBP\tSNP\tA1\tA2\tBETA\tSE\tP\n");
  if (!o.shuffle) {
    out.write(w.buffer());
    w.buffer().clear();
  }

  std::vector<int32_t> pos;
  std::vector<float> meanZ;
  int64_t marker = 0;  // over the genome, for the marker names
  for (size_t c = 0; c < 22; ++c) {
    const int64_t n = counts[c];
    drawPositions(n, kChromLength[c], rows, pos);
    meanZ.assign(static_cast<size_t>(n), 0.0f);
    for (const Locus& l : loci) {
      if (static_cast<size_t>(l.chrom) != c) continue;
      for (const Signal& sig : l.signals) {
        int64_t top = l.lead;
        if (sig.offset != 0) {
          const int64_t target = pos[static_cast<size_t>(l.lead)] + sig.offset;
          top = std::lower_bound(pos.begin(), pos.end(), target) - pos.begin();
          top = std::clamp<int64_t>(top, 0, n - 1);
        }
        addSignal(pos, top, zOfStrength(sig.strength), sig.decay, rows, meanZ);
      }
    }
    int runLeft = 0;
    for (int64_t i = 0; i < n; ++i, ++marker) {
      bool poly = runLeft > 0;
      if (poly) {
        --runLeft;
      } else if (runStart > 0 && rows.uniform() < runStart) {
        poly = true;
        runLeft = 1 + static_cast<int>(rows.below(5));
      }
      if (o.shuffle) lineStart.push_back(w.buffer().size());
      w.integer(static_cast<int64_t>(c) + 1);
      w.ch('\t');
      w.integer(pos[static_cast<size_t>(i)]);
      w.text("\trs");
      w.integer(1000 + marker * 29 + static_cast<int64_t>(rows.below(29)));
      w.ch('\t');
      const uint64_t a = rows.below(4);
      const uint64_t b = (a + 1 + rows.below(3)) % 4;
      const uint64_t indel = rows.below(40);  // 1 in 40: an insertion or a deletion
      w.ch(kBases[a]);
      if (indel == 0) w.ch(kBases[b]);
      w.ch('\t');
      w.ch(kBases[indel == 0 ? a : b]);
      if (indel == 1) w.ch(kBases[a]);
      w.ch('\t');

      const double mz = meanZ[static_cast<size_t>(i)];
      double z, p = 1;
      long double tiny = 0;  // > 0: p below the double range
      if (mz >= 0.5) {
        z = std::min(std::abs(mz + rows.normal()), 145.0);
        const long double pl = twoSidedP(z);
        if (pl < DBL_MIN)
          tiny = pl;
        else
          p = static_cast<double>(pl);
      } else {
        p = poly ? std::pow(10.0, -1 - 3 * std::pow(rows.uniform(), 1.3)) : rows.open01();
        z = zOfP(p);
      }
      const double maf = 0.01 + 0.49 * rows.uniform();
      const double se = 1 / std::sqrt(2 * maf * (1 - maf) * kSampleSize);
      const double beta = rows.uniform() < 0.5 && z > 0 ? -z * se : z * se;
      w.real(beta);
      w.ch('\t');
      w.real(se);
      w.ch('\t');
      if (tiny > 0)
        w.tinyP(tiny);
      else
        w.real(p);
      w.ch('\n');
      if (!o.shuffle && w.buffer().size() >= flushAt) {
        out.write(w.buffer());
        w.buffer().clear();
      }
    }
  }

  if (o.shuffle) {
    const std::string& all = w.buffer();
    const uint64_t header = lineStart.empty() ? all.size() : lineStart.front();
    lineStart.push_back(all.size());
    std::vector<uint32_t> order(lineStart.size() - 1);
    std::iota(order.begin(), order.end(), 0u);
    Rng mix(o.seed ^ 0x5eed0003ULL);
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[mix.below(i)]);
    std::string chunk(all, 0, header);
    for (uint32_t k : order) {
      chunk.append(all, lineStart[k], lineStart[k + 1] - lineStart[k]);
      if (chunk.size() >= flushAt) {
        out.write(chunk);
        chunk.clear();
      }
    }
    out.write(chunk);
  } else {
    out.write(w.buffer());
  }
  if (!out.close()) {
    std::fprintf(stderr, "peakloom_gen: cannot write %s\n",
                 o.out.empty() ? "standard output" : o.out.c_str());
    return 1;
  }
  return 0;
}

template <typename T>
bool parse(std::string_view text, T& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "peakloom_gen: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--gtf") return genesMain(argc, argv);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--shuffle") {
      o.shuffle = true;
      continue;
    }
    if (i + 1 >= argc) return usageError("unknown option or missing value: " + std::string(a));
    const std::string_view v = argv[++i];
    bool ok = true;
    if (a == "--rows")
      ok = parse(v, o.rows) && o.rows >= 0 && o.rows <= 1000000000;
    else if (a == "--loci")
      ok = parse(v, o.loci) && o.loci >= 0 && o.loci <= 1000000;
    else if (a == "--polygenic")
      ok = parse(v, o.polygenic) && o.polygenic >= 0 && o.polygenic <= 1;
    else if (a == "--tiny")
      ok = parse(v, o.tiny) && o.tiny >= 0;
    else if (a == "--seed")
      ok = parse(v, o.seed);
    else if (a == "--out")
      o.out = std::string(v);
    else
      return usageError("unknown option: " + std::string(a));
    if (!ok) return usageError("bad value for " + std::string(a) + ": " + std::string(v));
  }
  if (o.tiny > o.loci) return usageError("--tiny cannot exceed --loci");
  if (o.shuffle && o.rows > 100000000)
    return usageError("--shuffle holds the whole file in memory: at most 100000000 rows");
  return run(o);
}
