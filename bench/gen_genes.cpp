// `peakloom_gen --gtf`: a synthetic gene annotation in GTF shaped like
// GENCODE's human one (about 62,000 genes with their transcripts, exons, CDS,
// UTR and codon lines, about 3.4 million lines, attributes of the same kinds
// and lengths), for the benchmark of reading an annotation. Deterministic.
#include "gen_genes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// GRCh38 chromosome lengths.
struct Chromosome {
  const char* label;
  int64_t length;
};
// The last entry is treated as the mitochondrial chromosome by writeGtf, which compares addresses
// against kChromosomes.back(), so chrM must stay at the end of this array.
constexpr std::array<Chromosome, 25> kChromosomes = {{
    {"chr1", 248956422},  {"chr2", 242193529},  {"chr3", 198295559},  {"chr4", 190214555},
    {"chr5", 181538259},  {"chr6", 170805979},  {"chr7", 159345973},  {"chr8", 145138636},
    {"chr9", 138394717},  {"chr10", 133797422}, {"chr11", 135086622}, {"chr12", 133275309},
    {"chr13", 114364328}, {"chr14", 107043718}, {"chr15", 101991189}, {"chr16", 90338345},
    {"chr17", 83257441},  {"chr18", 80373285},  {"chr19", 58617616},  {"chr20", 64444167},
    {"chr21", 46709983},  {"chr22", 50818468},  {"chrX", 156040895},  {"chrY", 57227415},
    {"chrM", 16569},
}};

// Printed in full by --help and after every usage error in genesMain.
const char* const kUsage =
    "usage: peakloom_gen --gtf [--genes N] [--seed S] [--out FILE]\n"
    "\n"
    "Writes a synthetic gene annotation in GTF, shaped like GENCODE's human one:\n"
    "genes on chr1..chr22, chrX, chrY, chrM in proportion to GRCh38 lengths, sorted by\n"
    "start, each gene line followed by its transcripts and their exons (and for\n"
    "coding transcripts CDS, UTR, start_codon and stop_codon lines), with GENCODE's\n"
    "attributes (gene_id, gene_type, gene_name, transcript_id, ..., tag).\n"
    "About a third of the genes are protein_coding.\n"
    "\n"
    "  --genes N   number of genes (default 62000, about 3.4 million lines)\n"
    "  --seed S    random seed (default 1); the same arguments give the same bytes\n"
    "  --out FILE  output file (default standard output)\n";

// A splitmix64 counter generator: each call advances one 64-bit word by a fixed step and scrambles
// it, so every output depends only on the seed and the number of earlier calls, and adding or
// removing any draw shifts all later bytes of the file.
class Rng {
 public:
  // The seed is spread by a multiply, and the + 1 keeps seed 0 from starting the counter at zero.
  explicit Rng(uint64_t seed) : x_(seed * 0x9e3779b97f4a7c15ULL + 1) {}
  uint64_t next() {
    uint64_t z = (x_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Takes the top 53 bits, giving a value in [0, 1) on an even grid of 2^-53.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Yields an integer in [0, n) for positive n, for example 0, 1 or 2 for below(3); n = 0 gives 0,
  // and callers guard spans with std::max(1, ...) so they never pass 0.
  int64_t below(int64_t n) { return static_cast<int64_t>(uniform() * static_cast<double>(n)); }
  // 1 + a geometric count with the given mean of the extra.
  int count(double extraMean) {
    int n = 1;
    const double go = extraMean / (1 + extraMean);
    while (uniform() < go && n < 200) ++n;
    return n;
  }

 private:
  uint64_t x_;
};

// One row of the gene type mix: share is its probability per gene, and medianLength is scaled by a
// random spread in writeGtf.
struct Kind {
  const char* type;
  double share;
  int64_t medianLength;
  double extraTranscripts;  // mean number of transcripts beyond the first
  double extraExons;        // mean number of exons beyond the first
  // Coding kinds draw transcript types from kTranscriptTypes and always get an hgnc number.
  bool coding;
};
// Close to GENCODE 44's mix of gene types.
constexpr std::array<Kind, 10> kKinds = {{
    {"protein_coding", 0.322, 24000, 7.5, 9.0, true},
    {"lncRNA", 0.305, 9000, 1.6, 2.5, false},
    {"processed_pseudogene", 0.165, 900, 0, 0, false},
    {"unprocessed_pseudogene", 0.042, 6000, 0.2, 3, false},
    {"misc_RNA", 0.036, 200, 0, 0, false},
    {"snRNA", 0.030, 120, 0, 0, false},
    {"miRNA", 0.030, 90, 0, 0, false},
    {"TEC", 0.017, 2000, 0, 0.5, false},
    {"transcribed_unprocessed_pseudogene", 0.015, 12000, 2.5, 4, false},
    {"snoRNA", 0.038, 110, 0, 0, false},
}};

// Drawn uniformly with below(8): protein_coding appears three times, so with
// nonsense_mediated_decay, half the draws make a transcript that writeGtf treats as coding.
constexpr std::array<const char*, 8> kTranscriptTypes = {"protein_coding",
                                                         "retained_intron",
                                                         "nonsense_mediated_decay",
                                                         "processed_transcript",
                                                         "protein_coding",
                                                         "protein_coding",
                                                         "lncRNA",
                                                         "protein_coding_CDS_not_defined"};

// An append-only text buffer; writeGtf writes it to the file and clears it once it reaches 8 MiB.
class Out {
 public:
  std::string& buf() { return buf_; }
  void add(std::string_view s) { buf_.append(s); }
  void add(char c) { buf_.push_back(c); }
  void num(int64_t v) {
    char tmp[24];
    buf_.append(tmp, static_cast<size_t>(std::to_chars(tmp, tmp + sizeof tmp, v).ptr - tmp));
  }
  // A zero-padded number of width digits.
  void padded(int64_t v, int width) {
    char tmp[24];
    const size_t n = static_cast<size_t>(std::to_chars(tmp, tmp + sizeof tmp, v).ptr - tmp);
    for (size_t i = n; i < static_cast<size_t>(width); ++i) buf_.push_back('0');
    buf_.append(tmp, n);
  }

 private:
  std::string buf_;
};

// One gene. Only start, end, strand and kind are drawn before sorting; id, name and the other
// numbers are assigned afterwards in start order.
struct GeneText {
  int64_t start = 0, end = 0;
  char strand = '+';
  const Kind* kind = nullptr;
  int64_t id = 0;
  int version = 1;
  std::string name;
  int64_t hgnc = 0;
  int64_t havana = 0;
};

// The naming pattern depends on the type, and each branch consumes a different number of draws.
// For example, protein_coding gets 3 to 5 letters plus 1..40, and the pseudogene adds P1..P9. The
// lncRNA test draws even when it fails, and two in three lncRNAs then fall through to a clone
// name. Clone numbers are 100000 + (serial · 7919) mod 900000, always six digits.
std::string geneName(Rng& rng, const Kind& kind, int64_t serial) {
  std::string n;
  const std::string_view type = kind.type;
  if (type == "protein_coding" || type == "transcribed_unprocessed_pseudogene") {
    const int letters = 3 + static_cast<int>(rng.below(3));
    for (int i = 0; i < letters; ++i) n.push_back(static_cast<char>('A' + rng.below(26)));
    n += std::to_string(1 + rng.below(40));
    if (type != "protein_coding") n += "P" + std::to_string(1 + rng.below(9));
  } else if (type == "lncRNA" && rng.below(3) == 0) {
    n = "LINC";
    const std::string d = std::to_string(rng.below(3000));
    // Zero-pads to five digits, for example 42 becomes LINC00042.
    n += std::string(5 - std::min<size_t>(5, d.size()), '0') + d;
  } else if (type == "miRNA") {
    n = "MIR" + std::to_string(100 + rng.below(5000));
  } else if (type == "snRNA" || type == "misc_RNA") {
    n = std::string(type == "snRNA" ? "RNU6-" : "Y_RNA") +
        (type == "snRNA" ? std::to_string(1 + rng.below(1300)) + "P" : "");
  } else {
    // Clone-based names of novel genes: AL627309.1, AC114498.2.
    static constexpr std::array<const char*, 4> kPrefix = {"AL", "AC", "AP", "BX"};
    n = kPrefix[static_cast<size_t>(rng.below(4))];
    n += std::to_string(100000 + (serial * 7919) % 900000) + "." + std::to_string(1 + rng.below(3));
  }
  return n;
}

// Writes the first eight tab-separated columns, with score always '.'. It ends with a tab so the
// attributes follow directly.
void fields(Out& o, const char* chrom, const char* source, const char* feature, int64_t start,
            int64_t end, char strand, char frame) {
  o.add(chrom);
  o.add('\t');
  o.add(source);
  o.add('\t');
  o.add(feature);
  o.add('\t');
  o.num(start);
  o.add('\t');
  o.num(end);
  o.add("\t.\t");
  o.add(strand);
  o.add('\t');
  o.add(frame);
  o.add('\t');
}

// Shared by the gene line and every line below it, so all of a gene's lines carry identical
// gene_id text.
void geneIdAttr(Out& o, const GeneText& g) {
  o.add("gene_id \"ENSG");
  o.padded(g.id, 11);
  o.add('.');
  o.num(g.version);
  o.add("\"; ");
}

// number gives the transcript_name suffix 200 + number, so the first transcript is -201. A zero
// protein or ccds means that attribute is left out.
struct TranscriptText {
  int64_t id = 0;
  int version = 1;
  const char* type = "";
  int number = 0;
  int level = 2;
  int tsl = 1;
  int64_t havana = 0;
  int64_t protein = 0;
  bool basic = false, canonical = false;
  int64_t ccds = 0;
};

// The attributes of a transcript line; exon and later lines add theirs in
// the middle, as GENCODE writes them.
void transcriptAttrs(Out& o, const GeneText& g, const TranscriptText& t, int exonNumber,
                     int64_t exonId, bool protein) {
  geneIdAttr(o, g);
  o.add("transcript_id \"ENST");
  o.padded(t.id, 11);
  o.add('.');
  o.num(t.version);
  o.add("\"; gene_type \"");
  o.add(g.kind->type);
  o.add("\"; gene_name \"");
  o.add(g.name);
  o.add("\"; transcript_type \"");
  o.add(t.type);
  o.add("\"; transcript_name \"");
  o.add(g.name);
  o.add('-');
  o.num(200 + t.number);
  o.add("\"; ");
  if (exonNumber > 0) {
    o.add("exon_number ");
    o.num(exonNumber);
    o.add("; exon_id \"ENSE");
    o.padded(exonId, 11);
    o.add(".1\"; ");
  }
  o.add("level ");
  o.num(t.level);
  o.add("; ");
  if (protein) {
    o.add("protein_id \"ENSP");
    o.padded(t.protein, 11);
    o.add(".1\"; ");
  }
  o.add("transcript_support_level \"");
  o.num(t.tsl);
  o.add("\"; ");
  if (g.hgnc) {
    o.add("hgnc_id \"HGNC:");
    o.num(g.hgnc);
    o.add("\"; ");
  }
  if (t.basic) o.add("tag \"basic\"; ");
  // Only the first transcript is canonical, and it carries both tags together.
  if (t.canonical) o.add("tag \"Ensembl_canonical\"; tag \"MANE_Select\"; ");
  if (t.ccds) {
    o.add("tag \"CCDS\"; ccdsid \"CCDS");
    o.num(t.ccds);
    o.add(".1\"; ");
  }
  o.add("havana_gene \"OTTHUMG");
  o.padded(g.havana, 11);
  o.add(".2\"; havana_transcript \"OTTHUMT");
  o.padded(t.havana, 11);
  o.add(".1\";\n");
}

// Genes are spread over the chromosomes, and each chromosome's genes are drawn, sorted by start,
// then named and written as a gene line followed by its transcripts and their exon-level lines.
// The function returns 0, or 1 after any open, write or close error.
int writeGtf(const std::string& path, int64_t genes, uint64_t seed) {
  std::FILE* f = path.empty() ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "peakloom_gen: cannot write %s\n", path.c_str());
    return 1;
  }
  Rng rng(seed);
  Out o;
  o.add(
      "##description: evidence-based annotation of the human genome (GRCh38), synthetic\n"
      "##provider: peakloom_gen\n##contact: none\n##format: gtf\n##date: 2026-01-01\n");
  int64_t total = 0;
  for (const Chromosome& c : kChromosomes) total += c.length;
  int64_t serial = 0, transcriptSerial = 0, exonSerial = 0, proteinSerial = 0;
  // chrM holds its 37 genes; the rest go in proportion to length.
  const int64_t mito = std::min<int64_t>(genes, 37);
  int64_t left = genes - mito;
  // Nuclear length only, since chrM takes its fixed count instead.
  int64_t lengthLeft = total - kChromosomes.back().length;
  for (const Chromosome& c : kChromosomes) {
    int64_t n = mito;
    if (&c != &kChromosomes.back()) {
      // Rounds the share of the genes still left over the length still left. On chrY lengthLeft
      // equals its own length, so n becomes exactly left, and the counts always add up to genes.
      n = (left * c.length + lengthLeft / 2) / lengthLeft;
      left -= n;
      lengthLeft -= c.length;
    }
    std::vector<GeneText> list(static_cast<size_t>(n));
    for (GeneText& g : list) {
      double u = rng.uniform();
      // If u runs past the summed shares through rounding, the gene keeps the last kind.
      g.kind = &kKinds.back();
      for (const Kind& k : kKinds) {
        if (u < k.share) {
          g.kind = &k;
          break;
        }
        u -= k.share;
      }
      // Lengths spread over two orders of magnitude around the median.
      const double spread = 0.1 * static_cast<double>(1 + rng.below(10)) * (1 + rng.below(4));
      int64_t len = std::max<int64_t>(
          60, static_cast<int64_t>(static_cast<double>(g.kind->medianLength) * spread));
      len = std::min(len, c.length / 4);
      // start is drawn from [1, length − len], so end stays within the chromosome.
      g.start = 1 + rng.below(std::max<int64_t>(1, c.length - len));
      g.end = g.start + len - 1;
      g.strand = rng.below(2) ? '+' : '-';
    }
    std::sort(list.begin(), list.end(),
              [](const GeneText& a, const GeneText& b) { return a.start < b.start; });
    for (GeneText& g : list) {
      ++serial;
      // Spaced ids that rise in file order and never repeat within one run.
      g.id = 100000 + serial * 3;
      g.version = 1 + static_cast<int>(rng.below(18));
      g.name = geneName(rng, *g.kind, serial);
      // Coding genes always get a number; for other genes it is one in three. The || skips the
      // below(3) draw for coding genes.
      g.hgnc = g.kind->coding || rng.below(3) == 0 ? 1000 + rng.below(50000) : 0;
      g.havana = 1000 + serial;
      // The gene's level is shared by its gene line and all its transcripts.
      const int level = 1 + static_cast<int>(rng.below(3));

      fields(o, c.label, "HAVANA", "gene", g.start, g.end, g.strand, '.');
      geneIdAttr(o, g);
      o.add("gene_type \"");
      o.add(g.kind->type);
      o.add("\"; gene_name \"");
      o.add(g.name);
      o.add("\"; level ");
      o.num(level);
      o.add("; ");
      if (g.hgnc) {
        o.add("hgnc_id \"HGNC:");
        o.num(g.hgnc);
        o.add("\"; ");
      }
      o.add("havana_gene \"OTTHUMG");
      o.padded(g.havana, 11);
      o.add(".2\";\n");

      const int transcripts = rng.count(g.kind->extraTranscripts);
      const int64_t glen = g.end - g.start + 1;
      for (int ti = 0; ti < transcripts; ++ti) {
        TranscriptText t;
        t.id = 200000 + (++transcriptSerial) * 2;
        t.version = 1 + static_cast<int>(rng.below(9));
        t.type =
            g.kind->coding ? kTranscriptTypes[static_cast<size_t>(rng.below(8))] : g.kind->type;
        t.number = ti + 1;
        t.level = level;
        t.tsl = 1 + static_cast<int>(rng.below(5));
        t.havana = 3000000 + transcriptSerial;
        // The first transcript is always basic and the others are basic half the time.
        t.basic = ti == 0 || rng.below(2) == 0;
        t.canonical = ti == 0;
        const bool coding = std::string_view(t.type) == "protein_coding" ||
                            std::string_view(t.type) == "nonsense_mediated_decay";
        if (coding) t.protein = 400000 + (++proteinSerial);
        // Only the first coding transcript gets a ccds number.
        t.ccds = coding && ti == 0 ? 10000 + rng.below(60000) : 0;

        // The transcript spans most of the gene; exons are spread over it.
        const int64_t ts = g.start + (ti == 0 ? 0 : rng.below(std::max<int64_t>(1, glen / 5)));
        const int64_t te = g.end - (ti == 0 ? 0 : rng.below(std::max<int64_t>(1, glen / 5)));
        const int64_t tlen = te - ts + 1;
        int exons = rng.count(g.kind->extraExons);
        // Caps the exon count so each slot is at least 40 bp; for example, tlen 200 allows at most
        // 5 exons.
        exons = static_cast<int>(std::min<int64_t>(exons, std::max<int64_t>(1, tlen / 40)));
        fields(o, c.label, "HAVANA", "transcript", ts, te, g.strand, '.');
        transcriptAttrs(o, g, t, 0, 0, coding);

        // Equal slots, one per exon. The last slot runs to te and absorbs the remainder of the
        // division.
        const int64_t slot = tlen / exons;
        std::vector<std::pair<int64_t, int64_t>> ex(static_cast<size_t>(exons));
        for (int e = 0; e < exons; ++e) {
          const int64_t lo = ts + slot * e;
          const int64_t hi = e + 1 == exons ? te : lo + slot - 1;
          // An exon is 60 to 299 bp, cut to its slot.
          const int64_t elen = std::min<int64_t>(hi - lo + 1, 60 + rng.below(240));
          // The first exon starts at ts and the last ends at te, so the exons span the whole
          // transcript. Inner exons are placed randomly inside their slot.
          const int64_t s = e == 0 ? lo : lo + rng.below(std::max<int64_t>(1, hi - lo + 1 - elen));
          ex[static_cast<size_t>(e)] = {s, e + 1 == exons ? hi : s + elen - 1};
        }
        // On the minus strand, exon_number 1 becomes the highest-placed exon, so numbering follows
        // transcription direction.
        if (g.strand == '-') std::reverse(ex.begin(), ex.end());
        for (int e = 0; e < exons; ++e) {
          const auto [s, en] = ex[static_cast<size_t>(e)];
          const int64_t exonId = 500000 + (++exonSerial);
          fields(o, c.label, "HAVANA", "exon", s, en, g.strand, '.');
          transcriptAttrs(o, g, t, e + 1, exonId, coding);
          if (!coding) continue;
          // Coding exons: CDS on each, UTR on the first ones and the last.
          fields(o, c.label, "HAVANA", "CDS", s, en, g.strand, static_cast<char>('0' + e % 3));
          transcriptAttrs(o, g, t, e + 1, exonId, true);
          // UTR lines go on the first and last exons, and on the second as well when there are
          // more than three.
          if (e == 0 || e + 1 == exons || (e == 1 && exons > 3)) {
            fields(o, c.label, "HAVANA", "UTR", s, en, g.strand, '.');
            transcriptAttrs(o, g, t, e + 1, exonId, true);
          }
          if (e == 0 || e + 1 == exons) {
            // The codon ends at en on the plus strand's first exon and the minus strand's last;
            // otherwise it starts at s. std::min(en, at + 2) keeps it inside the exon.
            const int64_t at = (e == 0) == (g.strand == '+') ? std::max(s, en - 2) : s;
            fields(o, c.label, "HAVANA", e == 0 ? "start_codon" : "stop_codon", at,
                   std::min(en, at + 2), g.strand, '0');
            transcriptAttrs(o, g, t, e + 1, exonId, true);
          }
        }
      }
      // Checked once per gene, so the buffer can pass 8 MiB by one gene's lines.
      if (o.buf().size() >= (size_t{8} << 20)) {
        // A failed write sets the stream's error flag, which the ferror check after the final
        // write reads.
        std::fwrite(o.buf().data(), 1, o.buf().size(), f);
        o.buf().clear();
      }
    }
  }
  std::fwrite(o.buf().data(), 1, o.buf().size(), f);
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  // Standard output is only flushed, never closed.
  const bool closed = f == stdout || std::fclose(f) == 0;
  if (!ok || !closed) {
    std::fprintf(stderr, "peakloom_gen: cannot write %s\n",
                 path.empty() ? "standard output" : path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// argv[1] is "--gtf" and is skipped. Every other option takes a value, --help exits 0 when
// reached, and usage errors return 2. --genes must lie in 1..10000000.
int genesMain(int argc, char** argv) {
  int64_t genes = 62000;
  uint64_t seed = 1;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--gtf") continue;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A last argument with no value after it is reported as unknown or missing its value.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "peakloom_gen: unknown option or missing value: %s\n%s", argv[i],
                   kUsage);
      return 2;
    }
    const std::string_view v = argv[++i];
    bool ok = true;
    if (a == "--genes") {
      const auto r = std::from_chars(v.data(), v.data() + v.size(), genes);
      ok = r.ec == std::errc() && r.ptr == v.data() + v.size() && genes >= 1 && genes <= 10000000;
    } else if (a == "--seed") {
      const auto r = std::from_chars(v.data(), v.data() + v.size(), seed);
      ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
    } else if (a == "--out") {
      out = std::string(v);
    } else {
      // i already points at the value, so i - 1 names the option.
      std::fprintf(stderr, "peakloom_gen: unknown option: %s\n%s", argv[i - 1], kUsage);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "peakloom_gen: bad value for %s: %s\n%s", argv[i - 1], argv[i], kUsage);
      return 2;
    }
  }
  return writeGtf(out, genes, seed);
}
