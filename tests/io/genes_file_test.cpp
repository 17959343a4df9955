/*
 * Tests for the genes reader, run against fixture files, temporary files and text fed straight to
 * the line parser. The fixtures come in GTF, GFF3 and BED layouts and must give the same genes.
 * Gzip copies made here are compared with the plain reading. The tests also cover gene-type
 * filtering and parsing, the error texts, the counting of skipped lines and how each layout is
 * decoded. A final round of randomly damaged lines must never produce an unsound gene.
 */
#include "io/genes_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/run_binary.h"

namespace {

// The path ends with a slash, so fixture names are appended directly; PEAKLOOM_SOURCE_DIR is a
// macro given to the build.
const std::string kFixtures = std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/genes/";

// Sets the all flag, so genes are kept whatever their type; lnc.gtf reads without error under it
// but not under the default.
GeneTypes allTypes() {
  GeneTypes t;
  t.all = true;
  return t;
}

// The fixture name doubles as the display name, which is the name error texts show.
GenesFile readFixture(const std::string& name, const GeneTypes& types) {
  return readGenesFile(kFixtures + name, name, types);
}

// The parser over text, as the file reader feeds it.
GenesFile parseText(const std::string& text, const GeneTypes& types = allTypes()) {
  GenesParser parser(types);
  for (const std::string& line : splitLines(text)) parser.line(line);
  // No file is opened here, so nothing is decompressed or sniffed; "genes.txt" is only the name
  // that messages use.
  return parser.finish("genes.txt");
}

using Place = std::tuple<std::string, int64_t, int64_t, char, std::string>;

// A tuple compares and prints as a whole, so whole gene lists can be checked with one EXPECT_EQ;
// type is left out so BED, which has none, can match GTF.
std::vector<Place> places(const GenesFile& f) {
  std::vector<Place> out;
  for (const GeneView g : f.genes) out.emplace_back(g.chrom, g.start, g.end, g.strand, g.name);
  return out;
}

std::vector<std::string> names(const GenesFile& f) {
  std::vector<std::string> out;
  for (const GeneView g : f.genes) out.emplace_back(g.name);
  return out;
}

// EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void.
// Window bits 15 + 16 ask zlib for a gzip wrapper rather than a zlib header.
std::string gzipOf(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound plus some slack lets one deflate call with Z_FINISH take all the input, so
  // Z_STREAM_END is expected at once.
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Trims the buffer to the bytes actually written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The three fixtures hold the same 10 genes, with no skipped lines. GTF and GFF3 agree on types,
// while BED gives an empty type.
TEST(GenesFile, EveryLayoutGivesTheSameGenes) {
  const GenesFile gtf = readFixture("genes.gtf", allTypes());
  const GenesFile gff = readFixture("genes.gff3", allTypes());
  const GenesFile bed = readFixture("genes.bed", allTypes());
  for (const GenesFile* f : {&gtf, &gff, &bed}) {
    EXPECT_EQ(f->error, "");
    EXPECT_EQ(f->skippedLines, 0);
  }
  EXPECT_EQ(gtf.layout, GeneLayout::Gtf);
  EXPECT_EQ(gff.layout, GeneLayout::Gff3);
  EXPECT_EQ(bed.layout, GeneLayout::Bed);
  // ASSERT, so that indexing [0] and [3] below stays in range.
  ASSERT_EQ(gtf.genes.size(), 10u);
  EXPECT_EQ(places(gtf), places(gff));
  EXPECT_EQ(places(gtf), places(bed));
  EXPECT_EQ(places(gtf)[0], Place("chr1", 11869, 14409, '+', "DDX11L2"));
  EXPECT_EQ(places(gtf)[3], Place("chr1", 944203, 959309, '-', "NOC2L"));
  for (size_t i = 0; i < gtf.genes.size(); ++i) {
    EXPECT_EQ(gtf.genes[i].type, gff.genes[i].type);
    EXPECT_EQ(bed.genes[i].type, "");
  }
}

// The default types keep 9 of the fixture's 10 genes, since one is lncRNA (see TypesKept). The
// shipped .gz, a fresh gzip and a gzip named .txt must all read the same.
TEST(GenesFile, CompressedAsPlain) {
  TempDir dir;
  const std::string plain = readFile(kFixtures + "genes.gtf");
  writeFile(dir.file("made.gtf.gz"), gzipOf(plain));
  // Recognised by the first bytes, not by the name.
  writeFile(dir.file("made.txt"), gzipOf(plain));
  const GenesFile want = readFixture("genes.gtf", defaultGeneTypes());
  EXPECT_EQ(want.genes.size(), 9u);
  for (const std::string& path :
       {kFixtures + "genes.gtf.gz", dir.file("made.gtf.gz"), dir.file("made.txt")}) {
    const GenesFile got = readGenesFile(path, "x", defaultGeneTypes());
    EXPECT_EQ(got.error, "") << path;
    EXPECT_EQ(places(got), places(want)) << path;
  }
}

// Compressed genes files are read where the decoder leaves the lines, which
// puts lines that go on from one buffer into the next together, and lines
// of features other than genes are passed by after a look at their start: a
// file of some megabytes must give what the same lines give read plain, line
// by line, whatever the line ends, byte-order mark or encoding, and a cut
// file must fail.
TEST(GenesFile, CompressedLinesAcrossBuffersAsPlain) {
  // Lines the quick look must leave to the parser, or may pass by: long
  // first fields, too few fields, features starting as a gene's does, an
  // empty feature, comments and track lines, short lines.
  const std::string oddLines =
      "chrUn_KI270742v1_a_long_contig_name\tENSEMBL_HAVANA_MERGED\tgene\t70\t90\t.\t-\t.\t"
      "gene_id \"LONGFIELDS\"; gene_type \"protein_coding\";\n"
      "chr1\tsrc\n"
      "chr2\tsrc\tgap\t5\t9\t.\t+\t.\tgene_id \"GAP\";\n"
      "chr2\tsrc\t\t5\t9\t.\t+\t.\tgene_id \"EMPTY\";\n"
      "chr2\tsrc\t\n"
      "# a comment\n"
      "track name=genes\n"
      "x\n"
      "\n";
  // Both texts are built side by side, with 3000 genes each and filler lines between them.
  std::string gtf, gff;
  for (int g = 0; g < 3000; ++g) {
    // For example, g = 2 gives chr3, 11000 to 11900, strand '-'.
    const int start = 1000 + g * 5000;
    const std::string chrom = "chr" + std::to_string(1 + g % 3);
    const std::string from = std::to_string(start), to = std::to_string(start + 900);
    // Odd g gives '+' and even g gives '-'.
    const std::string strand = g % 2 ? "+" : "-";
    const std::string id = std::to_string(g);
    gtf += chrom + "\tsrc\tgene\t" + from + "\t" + to + "\t.\t" + strand + "\t.\tgene_id \"G" + id +
           "\"; gene_type \"protein_coding\"; gene_name \"N" + id + "\";\n";
    // Filler between the genes, as transcripts and exons are, of lengths
    // that put the line ends at every place of a 64-byte block.
    gtf += "chr1\tsrc\texon\t" + from + "\t" + std::to_string(start + 10) +
           "\t.\t+\t.\tgene_id \"G" + id + "\"; " + std::string(700 + g % 131, 'x') + "\n";
    // Cycles the gene feature through the three GFF3 types, so each of them must count as a gene.
    const char* gffGene = g % 3 == 0 ? "gene" : g % 3 == 1 ? "ncRNA_gene" : "pseudogene";
    gff += chrom + "\tsrc\t" + gffGene + "\t" + from + "\t" + to + "\t.\t" + strand +
           "\t.\tID=gene:G" + id + ";Name=N" + id + ";biotype=protein_coding\n";
    gff += "chr1\tsrc\tmRNA\t" + from + "\t" + to + "\t.\t+\t.\tParent=gene:G" + id + ";" +
           std::string(300 + g % 71, 'z') + "\n";
    // This feature begins with the same letters as pseudogene, so a quick look at its start must
    // not take it for a gene.
    gff += "chr1\tsrc\tpseudogenic_transcript\t" + from + "\t" + to + "\t.\t+\t.\tParent=gene:G" +
           id + "\n";
    // One line of about 1.5 million bytes, so that a single line must be joined across buffers.
    if (g == 1500) gtf += "chr1\tsrc\texon\t5\t9\t.\t+\t.\t" + std::string(1500000, 'y') + "\n";
    // Fits no layout, so it is counted as skipped; that is one of the three or more skipped lines
    // expected below.
    if (g == 2000) gtf += "a line that fits no layout\n";
    // True for g = 999, 1999 and 2999, so the odd lines appear three times.
    if (g % 1000 == 999) {
      gtf += oddLines;
      gff += oddLines;
    }
  }
  gff = "##gff-version 3\n" + gff;
  std::string crlf;
  for (const std::string& line : splitLines(gtf)) crlf += line + "\r\n";
  // A little-endian UTF-16 byte-order mark, then each byte followed by a zero byte; this is valid
  // UTF-16 here only because the text is ASCII.
  std::string utf16 = "\xff\xfe";
  for (char c : gtf) {
    utf16 += c;
    utf16 += '\0';
  }
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lf", gtf},
      {"crlf", crlf},
      {"bom", "\xef\xbb\xbf" + gtf},
      {"no last line feed", gtf + "chr2\tsrc\tgene\t5\t50\t.\t+\t.\tgene_name \"LAST\";"},
      {"utf16", utf16},
      {"gff3", gff},
  };
  TempDir dir;
  for (const auto& [what, text] : cases) {
    writeFile(dir.file("plain.gtf"), text);
    writeFile(dir.file("packed.gtf.gz"), gzipOf(text));
    // Read plain, every line goes to the parser: the reference.
    const GenesFile want = readGenesFile(dir.file("plain.gtf"), "g", allTypes());
    ASSERT_EQ(want.error, "") << what;
    // At least 3000 genes and three skipped lines, so that a wrong screen cannot pass by losing
    // everything alike.
    EXPECT_GE(want.genes.size(), 3000u) << what;
    EXPECT_GE(want.skippedLines, 3) << what;
    // Screened 64, 32 and 16 bytes at a time (as far as this processor can).
    for (const size_t vector : {64, 32, 16}) {
      // The fourth argument sets the screening width for the compressed read.
      const GenesFile got = readGenesFile(dir.file("packed.gtf.gz"), "g", allTypes(), vector);
      EXPECT_EQ(got.error, "") << what << " " << vector;
      EXPECT_EQ(places(got), places(want)) << what << " " << vector;
      EXPECT_EQ(got.skippedLines, want.skippedLines) << what << " " << vector;
      // The line number and text of the first skipped line must agree too, so line counting across
      // buffers is checked, not just the genes.
      EXPECT_EQ(got.firstSkippedLine, want.firstSkippedLine) << what << " " << vector;
      EXPECT_EQ(got.firstSkipped, want.firstSkipped) << what << " " << vector;
    }
  }
  const std::string packed = gzipOf(gtf);
  // Only the first half of the gzip stream is written, so the read must fail with the display name
  // in the message.
  writeFile(dir.file("cut.gtf.gz"), packed.substr(0, packed.size() / 2));
  EXPECT_EQ(readGenesFile(dir.file("cut.gtf.gz"), "cut.gtf.gz", allTypes()).error,
            "Cannot read genes file cut.gtf.gz");
}

// From the counts, the GTF fixture holds 9 protein_coding genes and 1 lncRNA. BED keeps all 10
// under lnc because its lines carry no type to filter on.
TEST(GenesFile, TypesKept) {
  GeneTypes lnc, both, unknown;
  ASSERT_TRUE(parseGeneTypes("lncRNA", lnc));
  ASSERT_TRUE(parseGeneTypes("lncRNA,protein_coding", both));
  ASSERT_TRUE(parseGeneTypes("miRNA", unknown));
  struct Case {
    const char* file;
    GeneTypes types;
    size_t genes;
  } cases[] = {
      {"genes.gtf", defaultGeneTypes(), 9},  {"genes.gtf", lnc, 1},  {"genes.gtf", both, 10},
      {"genes.gff3", defaultGeneTypes(), 9}, {"genes.gff3", lnc, 1}, {"genes.bed", lnc, 10},
  };
  for (const Case& c : cases) {
    const GenesFile f = readFixture(c.file, c.types);
    EXPECT_EQ(f.error, "") << c.file << " " << c.types.text();
    EXPECT_EQ(f.genes.size(), c.genes) << c.file << " " << c.types.text();
  }
  // The one lncRNA gene is DDX11L2.
  EXPECT_EQ(readFixture("genes.gtf", lnc).genes[0].name, "DDX11L2");
  const GenesFile none = readFixture("genes.gtf", unknown);
  // With a type list that matches nothing, the error points the user to -gene-types all.
  EXPECT_EQ(none.error, "No genes of type miRNA in genes.gtf (give -gene-types all)");
}

// Spaces around items are trimmed, and all can sit with other types and is kept in the written
// order. An empty item anywhere, or an empty text, is rejected.
TEST(GenesFile, ParseGeneTypes) {
  struct Case {
    const char* text;
    bool ok;
    const char* back;
  } cases[] = {
      {"protein_coding", true, "protein_coding"},
      {"all", true, "all"},
      {"lncRNA,protein_coding", true, "lncRNA,protein_coding"},
      {"lncRNA, protein_coding ", true, "lncRNA,protein_coding"},
      {" all", true, "all"},
      {"all,lncRNA", true, "all,lncRNA"},
      {"a, ,b", false, ""},
      {"", false, ""},
      {"a,,b", false, ""},
      {"a,", false, ""},
  };
  for (const Case& c : cases) {
    GeneTypes t;
    EXPECT_EQ(parseGeneTypes(c.text, t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(t.text(), c.back) << c.text;
    }
  }
  // The default keeps only protein_coding.
  EXPECT_EQ(defaultGeneTypes().text(), "protein_coding");
}

// Covers unreadable paths (missing, a directory, a cut gzip), content of no known layout (plain or
// compressed), genes all of the wrong type, and files with no gene features.
TEST(GenesFile, Errors) {
  TempDir dir;
  writeFile(dir.file("empty"), "");
  writeFile(dir.file("comments"), "# nothing\ntrack name=x\n");
  writeFile(dir.file("table.csv"), "gene,chrom,start,end\nA,1,100,200\n");
  writeFile(dir.file("lnc.gtf"),
            "1\tx\tgene\t100\t200\t.\t+\t.\tgene_id \"G1\"; gene_biotype \"lncRNA\";\n");
  writeFile(dir.file("transcripts.gtf"),
            "1\tx\ttranscript\t100\t200\t.\t+\t.\tgene_id \"G1\"; transcript_id \"T1\";\n");
  // Large enough that the decoding is still under way when the reading stops.
  std::string rows = "gene,chrom,start,end\n";
  while (rows.size() < (size_t{8} << 20)) rows += "A,1,100,200\n";
  // About 8 MiB of CSV rows once packed; recognition has to fail while decoding is still going on.
  writeFile(dir.file("table.csv.gz"), gzipOf(rows));
  const std::string gz = gzipOf(readFile(kFixtures + "genes.gtf"));
  writeFile(dir.file("cut.gtf.gz"), gz.substr(0, gz.size() / 2));
  // Every recognition error ends with this hint.
  const std::string recognise = " (expected GTF, GFF3 or BED)";
  struct Case {
    std::string file;
    GeneTypes types;
    std::string error;
  } cases[] = {
      {"missing.gtf", defaultGeneTypes(), "Cannot read genes file missing.gtf"},
      {".", defaultGeneTypes(), "Cannot read genes file ."},
      {"cut.gtf.gz", defaultGeneTypes(), "Cannot read genes file cut.gtf.gz"},
      {"empty", defaultGeneTypes(), "Cannot recognise the genes in empty" + recognise},
      {"comments", defaultGeneTypes(), "Cannot recognise the genes in comments" + recognise},
      {"table.csv", defaultGeneTypes(), "Cannot recognise the genes in table.csv" + recognise},
      {"table.csv.gz", defaultGeneTypes(),
       "Cannot recognise the genes in table.csv.gz" + recognise},
      {"lnc.gtf", defaultGeneTypes(),
       "No genes of type protein_coding in lnc.gtf (give -gene-types all)"},
      {"lnc.gtf", allTypes(), ""},
      {"transcripts.gtf", defaultGeneTypes(), "No genes in transcripts.gtf"},
      {"transcripts.gtf", allTypes(), "No genes in transcripts.gtf"},
  };
  for (const Case& c : cases) {
    // The bare case name is the display name, so the expected texts hold no temp paths.
    const GenesFile f = readGenesFile(dir.file(c.file), c.file, c.types);
    EXPECT_EQ(f.error, c.error) << c.file;
  }
}

// Trace: the header is not counted, and A is kept. The next six lines are skipped: end "four
// hundred", two fields, no tabs, start 500 after end 400, strand '*', and no gene_id or gene_name.
// The blank line is not counted, and G5 takes its name from gene_id. Line numbers count from 1 and
// include the header.
TEST(GenesFile, LaterLinesThatDoNotFitAreCounted) {
  const std::string gtf =
      "#!genome-build GRCh38\n"
      "1\tx\tgene\t100\t200\t.\t+\t.\tgene_id \"G1\"; gene_name \"A\";\n"
      "1\tx\tgene\t300\tfour hundred\t.\t+\t.\tgene_id \"G2\"; gene_name \"B\";\n"
      "1\tx\n"
      "a line without tabs\n"
      "1\tx\tgene\t500\t400\t.\t+\t.\tgene_id \"G3\"; gene_name \"C\";\n"
      "1\tx\tgene\t500\t600\t.\t*\t.\tgene_id \"G4\"; gene_name \"D\";\n"
      "1\tx\tgene\t500\t600\t.\t-\t.\tlevel 2;\n"
      "\n"
      "1\tx\tgene\t700\t800\t.\t-\t.\tgene_id \"G5\";\n";
  const GenesFile f = parseText(gtf);
  EXPECT_EQ(f.error, "");
  EXPECT_EQ(names(f), (std::vector<std::string>{"A", "G5"}));
  EXPECT_EQ(f.skippedLines, 6);
  EXPECT_EQ(f.firstSkippedLine, 3);
  EXPECT_EQ(f.firstSkipped,
            "1\tx\tgene\t300\tfour hundred\t.\t+\t.\tgene_id \"G2\"; gene_name \"B\";");
  // One tab-separated summary: display name, gene count, skipped count.
  EXPECT_EQ(genesSummaryLine(f, "g.gtf"), "genes_file=g.gtf\tgenes=2\tskipped_lines=6");
  EXPECT_EQ(skippedLinesWarning(f, "g.gtf"),
            "Warning: 6 lines of g.gtf do not fit the GTF layout and were skipped; the first is "
            "line 3: " +
                f.firstSkipped);

  // A non-numeric BED start is skipped, and the warning uses the singular for one line.
  const GenesFile bed = parseText("1\t0\t10\tA\n1\tten\t20\tB\n");
  EXPECT_EQ(bed.skippedLines, 1);
  EXPECT_EQ(skippedLinesWarning(bed, "g.bed"),
            "Warning: 1 line of g.bed does not fit the BED layout and was skipped; the first is "
            "line 2: 1\tten\t20\tB");
  // With nothing skipped, the warning is empty.
  EXPECT_EQ(skippedLinesWarning(readFixture("genes.bed", allTypes()), "genes.bed"), "");

  // The end field is 500 digits long, so the line is skipped. Its stored text is cut to
  // kSkippedTextMax characters.
  const std::string longLine = "1\t5\t" + std::string(500, '9') + "\n";
  EXPECT_EQ(parseText("1\t0\t10\tA\n" + longLine).firstSkipped.size(), GenesFile::kSkippedTextMax);
}

// BED starts are 0-based and half-open, so 1 is added: 0..10 gives 1..10, and 5..6 gives 6..6. An
// empty 10..10 gives 11..11. A missing BED name becomes chrom:start-end, a missing strand becomes
// '+', and the strand is the sixth column. In GFF3, %3B decodes to ';', the gene: prefix is
// dropped from ID, and '?' becomes '.'.
TEST(GenesFile, LayoutDetails) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Place> genes;
  } cases[] = {
      {"GTF name from gene_id, type from gene_biotype",
       "1\tensembl\tgene\t10\t20\t.\t-\t.\tgene_id \"ENSG1\"; gene_biotype \"protein_coding\";\n",
       {{"1", 10, 20, '-', "ENSG1"}}},
      {"GFF3 name from gene_name, then from ID without its prefix",
       "1\tx\tgene\t10\t20\t.\t+\t.\tID=gene:G1;gene_name=AB%3BC\n"
       "1\tx\tpseudogene\t30\t40\t.\t?\t.\tID=gene:G2\n"
       "1\tx\tgene\t50\t60\t.\t+\t.\tID=G3;Parent=x\n",
       {{"1", 10, 20, '+', "AB;C"}, {"1", 30, 40, '.', "G2"}, {"1", 50, 60, '+', "G3"}}},
      {"GFF3 sequences after ##FASTA are not lines",
       "##gff-version 3\n1\tx\tgene\t10\t20\t.\t+\t.\tID=G1\n##FASTA\n>1\nACGT\n",
       {{"1", 10, 20, '+', "G1"}}},
      {"BED: 3 columns, a name, a strand, 0-based half-open",
       "browser hide all\ntrack name=x\n#c\n1\t0\t10\n2\t99\t200\tB\n3\t5\t6\tC\t0\t-\t5\t6\n",
       {{"1", 1, 10, '+', "1:1-10"}, {"2", 100, 200, '+', "B"}, {"3", 6, 6, '-', "C"}}},
      {"BED separated by spaces",
       "chr1 0 10 A 0 -\nchr1  20  30  B\nchr1\t40\t50\tC\n",
       {{"chr1", 1, 10, '-', "A"}, {"chr1", 21, 30, '+', "B"}, {"chr1", 41, 50, '+', "C"}}},
      {"BED empty interval: the base after it", "1\t10\t10\tI\n", {{"1", 11, 11, '+', "I"}}},
  };
  for (const Case& c : cases) {
    const GenesFile f = parseText(c.text);
    EXPECT_EQ(f.error, "") << c.what;
    EXPECT_EQ(f.skippedLines, 0) << c.what;
    EXPECT_EQ(places(f), c.genes) << c.what;
  }
  // Line ends as the file has them.
  TempDir dir;
  // Read from a file, the carriage returns must not end up in the names.
  writeFile(dir.file("crlf.bed"), "1\t0\t10\tA\r\n1\t20\t30\tB\r\n");
  EXPECT_EQ(places(readGenesFile(dir.file("crlf.bed"), "crlf.bed", allTypes())),
            (std::vector<Place>{{"1", 1, 10, '+', "A"}, {"1", 21, 30, '+', "B"}}));

  const GenesFile f = parseText(
      "1\tx\tgene\t10\t20\t.\t-\t.\tgene_id \"ENSG1\"; gene_biotype \"protein_coding\";\n");
  ASSERT_EQ(f.genes.size(), 1u);
  // When gene_type is missing, the type comes from gene_biotype.
  EXPECT_EQ(f.genes[0].type, "protein_coding");

  // GTF attributes: gene_name before gene_id and gene_type before
  // gene_biotype wherever they stand, the first of a key counts, values
  // may go without quotes, and a quote left open hides what follows it.
  const struct {
    const char* attrs;
    const char* name;
    const char* type;
  } attrs[] = {
      {"gene_id \"G\"; gene_type \"protein_coding\"; gene_name \"N\";", "N", "protein_coding"},
      {"gene_biotype \"lncRNA\"; gene_type \"miRNA\"; gene_id \"G\";", "G", "miRNA"},
      {"gene_name \"A\"; gene_name \"B\"; gene_biotype \"x\"; gene_biotype \"y\";", "A", "x"},
      {"gene_id G7; gene_name N7 ; gene_type t7;", "N7", "t7"},
      {"gene_id \"G1\"; note \"open; gene_name \"N1", "G1", ""},
      {"gene_name \"\"; gene_id \"G2\";", nullptr, nullptr},  // an empty name: skipped
  };
  // The empty gene_name case leaves only FIRST, so that line is skipped. In the open-quote case,
  // gene_name sits inside note's quoted value, so the name falls back to G1 and the type stays
  // empty.
  for (const auto& c : attrs) {
    // After a first line that makes the layout GTF.
    const GenesFile g = parseText(
        "1\tx\tgene\t1\t2\t.\t+\t.\tgene_id \"FIRST\";\n"
        "1\tx\tgene\t10\t20\t.\t+\t.\t" +
        std::string(c.attrs) + "\n");
    if (!c.name) {
      EXPECT_EQ(g.genes.size(), 1u) << c.attrs;
      continue;
    }
    ASSERT_EQ(g.genes.size(), 2u) << c.attrs;
    EXPECT_EQ(g.genes[1].name, c.name) << c.attrs;
    EXPECT_EQ(g.genes[1].type, c.type) << c.attrs;
  }
}

// Lines damaged at random (bytes changed to separators and digits, cut
// short) are skipped or read into sound genes, never into broken ones.
TEST(GenesFile, DamagedLinesNeverGiveBrokenGenes) {
  // A 64-bit linear congruential generator with Knuth's MMIX constants and a fixed seed, so every
  // run damages the same bytes. The high bits are taken because the low bits of such a generator
  // repeat quickly.
  uint64_t state = 99;
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  // sizeof - 1 leaves out the terminating NUL. Tabs appear three times, so they are picked more
  // often.
  const char kBytes[] = "\t\t\t \";=\"%0123456789-+.#gene";
  for (const char* fixture : {"genes.gtf", "genes.gff3", "genes.bed"}) {
    const std::vector<std::string> lines = splitLines(readFile(kFixtures + fixture));
    for (int round = 0; round < 300; ++round) {
      GenesParser parser(allTypes());
      int64_t fed = 0;
      for (std::string line : lines) {
        // The layout is recognised from an intact first line.
        if (fed++ > 3 && next(3) == 0) {
          // Replaces 1 to 4 bytes at random positions; the loop stops early if the line is empty.
          for (uint64_t k = 1 + next(4); k > 0 && !line.empty(); --k)
            line[next(line.size())] = kBytes[next(sizeof kBytes - 1)];
          // With chance 1 in 4, cuts the line to a random length from 0 to its full size.
          if (next(4) == 0) line.resize(next(line.size() + 1));
        }
        parser.line(line);
      }
      const GenesFile f = parser.finish(fixture);
      // Every gene that survives must have a chromosome and a name, a start of at least 1 that is
      // not after its end, and a known strand.
      for (const GeneView g : f.genes) {
        EXPECT_FALSE(g.chrom.empty()) << fixture;
        EXPECT_FALSE(g.name.empty()) << fixture;
        EXPECT_GE(g.start, 1) << fixture << " " << g.name;
        EXPECT_LE(g.start, g.end) << fixture << " " << g.name;
        EXPECT_TRUE(g.strand == '+' || g.strand == '-' || g.strand == '.') << fixture;
      }
      // Each line gives at most one gene or one skip, and comments and blank lines give neither,
      // so together they cannot exceed the line count.
      EXPECT_LE(static_cast<size_t>(f.skippedLines) + f.genes.size(), lines.size()) << fixture;
    }
  }
}

}  // namespace
