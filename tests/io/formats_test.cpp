/*
 * Tests the format layer in isolation, each as a table of cases run in a loop. It recognises a
 * program's layout from the leading header lines and finds values in a VCF sample by their place
 * in FORMAT. It checks the preset tables and the lookup by name, and resolves a preset's column
 * names to 1-based numbers in a header. It also splits fields as the generic splitter does, finds
 * the header after "##" lines, and, for -format auto, fills the chromosome, position and p-value
 * roles from usual column names or reports what is missing.
 */
#include "io/formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/defaults.h"
#include "io/row_fields.h"

namespace {

// A null result prints as "-", the expected text for an unrecognised header.
std::string nameOf(const FormatPreset* p) { return p ? std::string(p->name) : "-"; }

// recogniseFormat takes the lines as string views; every case here passes the meta lines followed
// by the header.
std::string recognise(const std::vector<std::string_view>& lines) {
  return nameOf(recogniseFormat(lines));
}

TEST(Formats, RecognisesEachProgramsHeaderAndRefusesNearMisses) {
  struct Case {
    std::vector<std::string_view> lines;
    std::string_view expected;  // "-": not recognised
  };
  const Case cases[] = {
      // regenie: single blanks, LOG10P; mask definitions may come first.
      {{"CHROM GENPOS ID ALLELE0 ALLELE1 A1FREQ INFO N TEST BETA SE CHISQ LOG10P EXTRA"},
       "regenie"},
      {{"CHROM GENPOS ID ALLELE0 ALLELE1 A1FREQ N TEST BETA SE CHISQ LOG10P"}, "regenie"},
      {{"##MASKS=<Mask1=\"LoF\">",
        "CHROM GENPOS ID ALLELE0 ALLELE1 A1FREQ N TEST BETA SE CHISQ LOG10P"},
       "regenie"},
      {{"CHROM\tGENPOS\tID\tALLELE0\tALLELE1\tA1FREQ\tN\tTEST\tBETA\tSE\tCHISQ\tLOG10P"}, "-"},
      {{"CHROM GENPOS ID ALLELE0 ALLELE1 A1FREQ N TEST BETA.Y1 SE.Y1 CHISQ.Y1 LOG10P.Y1"}, "-"},
      {{"chrom genpos id allele0 allele1 a1freq n test beta se chisq log10p"}, "-"},
      {{"CHROM GENPOS ALLELE0 ID ALLELE1 A1FREQ N TEST BETA SE CHISQ LOG10P"}, "-"},
      // PLINK 2 --glm: tabs, #CHROM POS ID, A1 and one of the p-value columns.
      {{"#CHROM\tPOS\tID\tREF\tALT\tA1\tTEST\tOBS_CT\tBETA\tSE\tT_STAT\tP\tERRCODE"}, "plink2"},
      {{"#CHROM\tPOS\tID\tREF\tALT\tPROVISIONAL_REF?\tA1\tOMITTED\tA1_FREQ\tFIRTH?\tTEST\tOBS_CT"
        "\tOR\tLOG(OR)_SE\tZ_STAT\tNEG_LOG10_P\tERRCODE"},
       "plink2"},
      {{"#CHROM\tPOS\tID\tREF\tALT\tA1\tOBS_CT\tBETA\tSE\tT_STAT\tLOG10_P"}, "plink2"},
      {{"#CHROM POS ID REF ALT A1 TEST OBS_CT BETA SE T_STAT P"}, "-"},
      {{"#CHROM\tID\tREF\tALT\tALT_FREQS\tOBS_CT"}, "-"},                // --freq
      {{"#CHROM\tPOS\tID\tREF\tALT\tTEST\tOBS_CT\tBETA\tP"}, "-"},       // no A1
      {{"#CHROM\tPOS\tID\tREF\tALT\tA1\tTEST\tOBS_CT\tBETA\tSE"}, "-"},  // no p-value
      // GWAS-VCF: meta lines, the fixed columns, FORMAT and a sample column.
      {{"##fileformat=VCFv4.2", "##FORMAT=<ID=LP,Number=A,Type=Float>",
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tIEU-b-1"},
       "vcf"},
      {{"#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2"}, "vcf"},
      {{"##fileformat=VCFv4.2", "##contig=<ID=1>"}, "vcf"},
      {{"##fileformat=VCFv4.2", "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO"}, "-"},
      {{"##fileformat=VCFv4.2", "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"}, "-"},
      {{"##fileformat=VCFv4.2", "CHROM GENPOS ID ALLELE0 ALLELE1 A1FREQ N TEST LOG10P"}, "-"},
      // A VCF whose samples happen to be called A1 and P is still a VCF.
      {{"#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tA1\tP"}, "vcf"},
      // PLINK 1.9: aligned, CHR SNP BP first, P somewhere.
      {{" CHR         SNP         BP   A1      F_A      F_U   A2        CHISQ            P         "
        "  OR "},
       "plink1"},
      {{" CHR         SNP         BP    NMISS       BETA         SE         R2        T            "
        "P "},
       "plink1"},
      {{" CHR         SNP         BP   A1       TEST    NMISS       BETA         STAT            "
        "P "},
       "plink1"},
      {{"CHR\tSNP\tBP\tA1\tTEST\tNMISS\tOR\tSTAT\tP"}, "plink1"},
      {{" CHR         SNP   A1   A2          MAF  NCHROBS"}, "-"},  // .frq
      {{" CHR         SNP   A1   A2     TEST            AFF          UNAFF        CHISQ   DF       "
        "     P"},
       "-"},  // .model: no position
      {{"##note",
        " CHR         SNP         BP   A1       TEST    NMISS       BETA         STAT            "
        "P "},
       "-"},
      // fastGWA: CHR SNP POS A1 A2, AF1 and P.
      {{"CHR\tSNP\tPOS\tA1\tA2\tN\tAF1\tBETA\tSE\tP"}, "fastgwa"},
      {{"CHR\tSNP\tPOS\tA1\tA2\tN\tAF1\tBETA\tSE\tP\tINFO"}, "fastgwa"},
      {{"CHR\tSNP\tPOS\tA1\tA2\tN\tBETA\tSE\tP"}, "-"},
      {{"CHR SNP POS A1 A2 N AF1 BETA SE P"}, "-"},
      // SAIGE 1.x (tabs, MarkerID) and 0.x (blanks, SNPID).
      {{"CHR\tPOS\tMarkerID\tAllele1\tAllele2\tAC_Allele2\tAF_"
        "Allele2\tMissingRate\tBETA\tSE\tTstat\tvar"
        "\tp.value\tp.value.NA\tIs.SPA"},
       "saige"},
      {{"CHR POS SNPID Allele1 Allele2 AC_Allele2 AF_Allele2 imputationInfo N BETA SE Tstat "
        "p.value "
        "varT varTstar"},
       "saige"},
      {{"CHR\tPOS\trsid\tAllele1\tAllele2\tAC_Allele2\tAF_Allele2\tBETA\tSE\tp.value"}, "-"},
      {{"CHR\tPOS\tMarkerID\tAllele1\tAllele2\tAC_Allele2\tAF_Allele2\tBETA\tSE\tp_value"}, "-"},
      // BOLT-LMM: tabs, SNP CHR BP GENPOS ALLELE1 ALLELE0, a P_BOLT_LMM column.
      {{"SNP\tCHR\tBP\tGENPOS\tALLELE1\tALLELE0\tA1FREQ\tF_MISS\tBETA\tSE\tP_BOLT_LMM_INF\tP_BOLT_"
        "LMM"},
       "bolt"},
      {{"SNP\tCHR\tBP\tGENPOS\tALLELE1\tALLELE0\tA1FREQ\tINFO\tCHISQ_LINREG\tP_LINREG\tBETA\tSE"
        "\tCHISQ_BOLT_LMM_INF\tP_BOLT_LMM_INF"},
       "bolt"},
      {{"SNP\tCHR\tBP\tGENPOS\tALLELE1\tALLELE0\tA1FREQ\tINFO\tCHISQ_LINREG\tP_LINREG\tBETA\tSE"},
       "-"},
      {{"SNP CHR BP GENPOS ALLELE1 ALLELE0 A1FREQ F_MISS BETA SE P_BOLT_LMM_INF P_BOLT_LMM"}, "-"},
      // GWAS-SSF: the four leading columns and p_value or neg_log_10_p_value.
      {{"chromosome\tbase_pair_location\teffect_allele\tother_allele\tbeta\tstandard_error"
        "\teffect_allele_frequency\tp_value\tvariant_id\trsid"},
       "ssf"},
      {{"chromosome\tbase_pair_location\teffect_allele\tother_allele\todds_ratio\tstandard_error"
        "\teffect_allele_frequency\tneg_log_10_p_value"},
       "ssf"},
      {{"chromosome\tbase_pair_location\teffect_allele\tother_allele\tbeta\tstandard_error"
        "\teffect_allele_frequency\tpvalue"},
       "-"},
      {{"CHROMOSOME\tBASE_PAIR_LOCATION\tEFFECT_ALLELE\tOTHER_ALLELE\tBETA\tSTANDARD_ERROR"
        "\tEFFECT_ALLELE_FREQUENCY\tP_VALUE"},
       "-"},
      // Neither: a generic table, a blank or missing header.
      {{"CHR\tBP\tSNP\tA1\tA2\tBETA\tSE\tP"}, "-"},
      {{""}, "-"},
      {{}, "-"},
  };
  // The lines joined with " | " appear in the failure message; an empty case shows as nothing.
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view l : c.lines) shown += std::string(l) + " | ";
    EXPECT_EQ(recognise(c.lines), c.expected) << shown;
  }
}

TEST(Formats, LooksUpVcfKeysByTheirPlaceInFormat) {
  struct Case {
    std::string_view format, sample, key;
    std::optional<std::string_view> expected;
  };
  // The value is found at the key's index among the ':'-separated FORMAT keys: in "ES:SE:AF:LP:SS"
  // LP is index 3, so "0.1:0.2:0.3:4.4:1000" gives "4.4". Too few sample fields give nullopt,
  // while an empty last field gives "". A "." sample is one field, found only when the key is
  // first. Keys match whole and with case.
  const Case cases[] = {
      {"ES:SE:LP:AF:ID", "0.0026:0.0082:5.3:0.42:rs367896724", "LP", "5.3"},
      {"LP:ES", "7.1:0.2", "LP", "7.1"},
      {"ES:SE:LP", "0.1:0.2:3.3", "LP", "3.3"},
      {"ES:SE:AF:LP:SS", "0.1:0.2:0.3:4.4:1000", "LP", "4.4"},
      {"ES:SE:SS:AF:ID", "0.1:0.2:99506:0.7:rs1", "LP", std::nullopt},  // no LP key
      {"ES:SE:LP:AF", "0.1:0.2", "LP", std::nullopt},                   // trailing values dropped
      {"ES:SE:LP", "0.1:0.2:", "LP", ""},
      {"ES:SE:LP:AF", "0.1:0.2:.:0.3", "LP", "."},
      {"ES:SE:LP", ".", "LP", std::nullopt},
      {"LP:ES", ".", "LP", "."},
      {"ES:SE:LP", "", "LP", std::nullopt},
      {"LPX:LP", "9:4", "LP", "4"},
      {"XLP:ES", "1:2", "LP", std::nullopt},
      {"es:se:lp", "1:2:3", "LP", std::nullopt},
      {"", "1", "LP", std::nullopt},
      {".", ".", "LP", std::nullopt},
  };
  // Compared as std::optional, so nullopt and "" are told apart.
  for (const Case& c : cases)
    EXPECT_EQ(formatValue(c.format, c.sample, c.key), c.expected) << c.format << " / " << c.sample;
}

// Checks the preset tables field by field; the names checked here are assumed to exist, which each
// ASSERT_NE guards.
TEST(Formats, PresetsHoldTheDocumentedLayouts) {
  const FormatPreset* bolt = findFormat("bolt");
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(bolt->split, FieldSplit::Tab);
  EXPECT_EQ(bolt->header, HeaderRule::FirstLine);
  EXPECT_EQ(bolt->chrColumn, "CHR");
  EXPECT_EQ(bolt->posColumn, "BP");
  // The order of pColumns sets preference: the resolve cases below take P_BOLT_LMM when present
  // and P_BOLT_LMM_INF only without it.
  ASSERT_EQ(bolt->pColumns.size(), 2u);
  EXPECT_EQ(bolt->pColumns[0].name, "P_BOLT_LMM");
  EXPECT_EQ(bolt->pColumns[1].name, "P_BOLT_LMM_INF");
  EXPECT_FALSE(bolt->pColumns[0].log10 || bolt->pColumns[1].log10);
  EXPECT_TRUE(bolt->testColumn.empty());

  const FormatPreset* ssf = findFormat("ssf");
  ASSERT_NE(ssf, nullptr);
  ASSERT_EQ(ssf->pColumns.size(), 2u);
  EXPECT_EQ(ssf->pColumns[0].name, "p_value");
  EXPECT_FALSE(ssf->pColumns[0].log10);
  EXPECT_EQ(ssf->pColumns[1].name, "neg_log_10_p_value");
  EXPECT_TRUE(ssf->pColumns[1].log10);
  // "#NA" is among the missing-value texts of the ssf preset.
  EXPECT_NE(std::find(ssf->missing.begin(), ssf->missing.end(), "#NA"), ssf->missing.end());

  const FormatPreset* regenie = findFormat("regenie");
  ASSERT_NE(regenie, nullptr);
  EXPECT_EQ(regenie->split, FieldSplit::Blank);
  EXPECT_EQ(regenie->header, HeaderRule::AfterMetaLines);
  ASSERT_EQ(regenie->pColumns.size(), 1u);
  EXPECT_TRUE(regenie->pColumns[0].log10);
  EXPECT_EQ(regenie->testColumn, "TEST");
  // Without -test the rows of the additive model are kept.
  EXPECT_STREQ(kDefaultTest, "ADD");

  const FormatPreset* plink1 = findFormat("plink1");
  ASSERT_NE(plink1, nullptr);
  EXPECT_EQ(plink1->split, FieldSplit::Whitespace);
  EXPECT_EQ(plink1->testColumn, "TEST");

  const FormatPreset* vcf = findFormat("vcf");
  ASSERT_NE(vcf, nullptr);
  EXPECT_EQ(vcf->vcfKey, "LP");
  // A VCF has no p-value column; the value comes from the LP key of the sample's FORMAT fields.
  EXPECT_TRUE(vcf->pColumns.empty());
  EXPECT_EQ(vcf->header, HeaderRule::AfterMetaLines);

  // Lookup is exact: no case folding or trimming, and "auto" is a mode, not a preset.
  for (std::string_view unknown : {"auto", "PLINK2", "plink", "", "vcf "})
    EXPECT_EQ(findFormat(unknown), nullptr) << unknown;
  // formatNameList joins the preset names in allFormats order with ", " and ends with auto; each
  // name must find its own entry.
  std::string names;
  for (const FormatPreset& p : allFormats()) {
    EXPECT_EQ(findFormat(p.name), &p);
    names += std::string(p.name) + ", ";
  }
  EXPECT_EQ(formatNameList(), names + "auto");
  // Eight presets, matching the names listed in the unknown-format message.
  EXPECT_EQ(allFormats().size(), 8u);
}

TEST(Formats, ResolvesColumnsInTheHeader) {
  // Column numbers are 1-based; 0 means the role is absent from the header or not used by the
  // preset.
  struct Case {
    std::string_view format, header;
    bool ok;
    int32_t chr, pos, p;
    bool log10;
    int32_t test, formatCol, sample;
    std::string_view missing;
  };
  // The first plink1 header starts with two blanks yet CHR is column 1, so leading whitespace adds
  // no empty field. The plink2 case takes NEG_LOG10_P at column 12 with pLog10 set. The VCF case
  // gives FORMAT 9 and sample 10 with no p column.
  const Case cases[] = {
      {"plink1",
       "  CHR         SNP         BP   A1       TEST    NMISS       BETA         STAT            "
       "P ",
       true, 1, 3, 9, false, 5, 0, 0, ""},
      {"plink1",
       " CHR         SNP         BP   A1      F_A      F_U   A2        CHISQ            P          "
       " OR ",
       true, 1, 3, 9, false, 0, 0, 0, ""},
      {"plink2", "#CHROM\tPOS\tID\tREF\tALT\tA1\tTEST\tOBS_CT\tOR\tLOG(OR)_SE\tZ_STAT\tNEG_LOG10_P",
       true, 1, 2, 12, true, 7, 0, 0, ""},
      {"bolt",
       "SNP\tCHR\tBP\tGENPOS\tALLELE1\tALLELE0\tA1FREQ\tF_MISS\tBETA\tSE\tP_BOLT_LMM_INF\tP_BOLT_"
       "LMM",
       true, 2, 3, 12, false, 0, 0, 0, ""},
      {"bolt", "SNP\tCHR\tBP\tGENPOS\tALLELE1\tALLELE0\tP_LINREG\tP_BOLT_LMM_INF", true, 2, 3, 8,
       false, 0, 0, 0, ""},
      {"ssf",
       "chromosome\tbase_pair_location\teffect_allele\tother_allele\tbeta\tstandard_error"
       "\teffect_allele_frequency\tneg_log_10_p_value",
       true, 1, 2, 8, true, 0, 0, 0, ""},
      {"vcf", "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1", true, 1, 2, 0, false, 0,
       9, 10, ""},
      {"vcf", "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT", false, 0, 0, 0, false, 0, 0,
       0, "sample column after FORMAT"},
      {"ssf", "chromosome\tbase_pair_location\teffect_allele\tother_allele\tpvalue", false, 0, 0, 0,
       false, 0, 0, 0, "p_value or neg_log_10_p_value"},
      {"saige", "CHR POS SNPID Allele1 Allele2 p.value", true, 1, 2, 6, false, 0, 0, 0, ""},
      {"fastgwa", "CHR\tSNP\tBP\tA1\tA2\tP", false, 0, 0, 0, false, 0, 0, 0, "POS"},
      // Exact names: "CHROM" does not stand for "#CHROM".
      {"plink2", "CHROM\tPOS\tID\tA1\tP", false, 0, 0, 0, false, 0, 0, 0, "#CHROM"},
  };
  for (const Case& c : cases) {
    PresetColumns cols;
    std::string missing;
    // Every format name in the table must exist, since findFormat's result is dereferenced without
    // a check.
    const bool ok = resolveColumns(*findFormat(c.format), c.header, cols, missing);
    EXPECT_EQ(ok, c.ok) << c.header;
    // On failure only the missing text is compared; the column numbers are not defined.
    if (!c.ok) {
      EXPECT_EQ(missing, c.missing) << c.header;
      continue;
    }
    EXPECT_EQ(cols.chr, c.chr) << c.header;
    EXPECT_EQ(cols.pos, c.pos) << c.header;
    EXPECT_EQ(cols.p, c.p) << c.header;
    EXPECT_EQ(cols.pLog10, c.log10) << c.header;
    EXPECT_EQ(cols.test, c.test) << c.header;
    EXPECT_EQ(cols.format, c.formatCol) << c.header;
    EXPECT_EQ(cols.sample, c.sample) << c.header;
  }
}

// Column numbers taken from a preset must be the columns the reader splits.
TEST(Formats, SplitsFieldsAsTheReaderDoes) {
  // Each preset split mode has an equivalent call of the generic splitter: Tab is "\t", Blank is "
  // ", and Whitespace is " " with the whitespace flag.
  struct Case {
    FieldSplit split;
    std::string_view sep;
    bool whitespace;
  };
  const Case modes[] = {{FieldSplit::Tab, "\t", false},
                        {FieldSplit::Blank, " ", false},
                        {FieldSplit::Whitespace, " ", true}};
  // The lines cover doubled tabs, leading and trailing blanks, mixed tabs and blanks, an empty
  // line, a lone tab and a single field.
  const std::string_view lines[] = {
      "a\tb c\t\td", "  16 rs1   25470024    T ", "x  y\t z", "", "\t", "one"};
  for (const Case& m : modes)
    for (std::string_view line : lines)
      EXPECT_EQ(splitPresetFields(line, m.split), splitFields(line, m.sep, m.whitespace))
          << "[" << line << "]";
}

// With AfterMetaLines, the header is the first line not starting "##"; FirstLine always takes
// index 0 when there is a line.
TEST(Formats, FindsTheHeaderLine) {
  const std::vector<std::string_view> meta = {"##a", "##b", "#CHROM\tPOS", "1\t2"};
  EXPECT_EQ(headerLineIndex(HeaderRule::AfterMetaLines, meta), 2u);
  EXPECT_EQ(headerLineIndex(HeaderRule::FirstLine, meta), 0u);
  const std::vector<std::string_view> onlyMeta = {"##a", "##b"};
  // Meta lines with no line after them leave no header.
  EXPECT_EQ(headerLineIndex(HeaderRule::AfterMetaLines, onlyMeta), std::nullopt);
  EXPECT_EQ(headerLineIndex(HeaderRule::FirstLine, std::vector<std::string_view>{}), std::nullopt);
  // "#CHROM" is a header, not a meta line.
  const std::vector<std::string_view> hash = {"#x"};
  EXPECT_EQ(headerLineIndex(HeaderRule::AfterMetaLines, hash), 0u);
}

// Every fixture is recognised as the layout its name says and its columns
// resolve; the lines given are those up to the first one not starting "##".
TEST(Formats, RecognisesTheFixtures) {
  // The last two are plain tables of no program's layout and must not be recognised.
  const std::pair<std::string_view, std::string_view> fixtures[] = {
      {"step2_Y1.regenie", "regenie"},
      {"plink2.PHENO1.glm.linear", "plink2"},
      {"plink2.PHENO2.glm.logistic.hybrid", "plink2"},
      {"plink1.assoc", "plink1"},
      {"plink1.qassoc", "plink1"},
      {"plink1.assoc.linear", "plink1"},
      {"plink1.assoc.logistic", "plink1"},
      {"saige_step2.txt", "saige"},
      {"saige_v0_step2.txt", "saige"},
      {"bolt.stats", "bolt"},
      {"bolt_lmmInfOnly.stats", "bolt"},
      {"fastgwa.fastGWA", "fastgwa"},
      {"ssf.tsv", "ssf"},
      {"ssf_neglog10.tsv", "ssf"},
      {"gwas.vcf", "vcf"},
      {"subset.tsv", "-"},
      {"gwas.vcf.plain.tsv", "-"},
  };
  for (const auto& [file, expected] : fixtures) {
    std::ifstream in(std::string(PEAKLOOM_SOURCE_DIR) + "/tests/fixtures/formats/" +
                     std::string(file));
    ASSERT_TRUE(in) << file;
    std::vector<std::string> kept;
    // Reads lines up to and including the first one not starting "##", so the header is always the
    // last line kept.
    for (std::string line; std::getline(in, line);) {
      kept.push_back(line);
      if (!line.starts_with("##")) break;
    }
    const std::vector<std::string_view> lines(kept.begin(), kept.end());
    const FormatPreset* p = recogniseFormat(lines);
    EXPECT_EQ(nameOf(p), expected) << file;
    if (!p) continue;
    PresetColumns cols;
    std::string missing;
    // The header index is dereferenced unchecked; a recognised layout is expected to have its
    // header among these lines.
    EXPECT_TRUE(resolveColumns(*p, lines[*headerLineIndex(p->header, lines)], cols, missing))
        << file << ": " << missing;
  }
}

// Files of no program's layout: the usual column names of each role.
TEST(Formats, ColumnNamesFillEachRoleOrSayWhatIsMissing) {
  // The message for a missing p-value column, shared by several cases.
  const std::string kNoP =
      "no p-value column (names accepted: P, PVAL, P_VALUE, PVALUE, P.VALUE, P-VALUE, "
      "P_BOLT_LMM, P_LINREG, LOG10P, LOG10_P, NEG_LOG10_P, MLOG10P, LP); give -pcolumn";
  // GivenColumns marks the roles set by switches, in the order chromosome, position, p-value, as
  // the cases below show.
  struct Case {
    std::string header;
    GivenColumns given;
    int32_t chr, pos, p;  // 0 with a problem
    bool log10;
    std::string problem;
  };
  // Names match without case and with a leading "#" dropped. A p-value name wins over -log10
  // names, so "CHR\tBP\tLOG10P\tP" takes column 4 as plain p. Two names of one kind are a tie.
  const Case cases[] = {
      // Each alias, in other letter cases and with a leading "#".
      {"CHR\tBP\tP", {}, 1, 2, 3, false, ""},
      {"SNP\tchrom\tpos\tpval", {}, 2, 3, 4, false, ""},
      {"#CHROM\tPOSITION\tP_VALUE", {}, 1, 2, 3, false, ""},
      {"Chromosome\tPosition\tP.value", {}, 1, 2, 3, false, ""},
      {"chr_name\tbase_pair_location\tpvalue", {}, 1, 2, 3, false, ""},
      {"CHR\tGENPOS\tP-VALUE", {}, 1, 2, 3, false, ""},
      {"CHR\tPS\tP_BOLT_LMM", {}, 1, 2, 3, false, ""},
      {"CHR\tBP\tP_LINREG", {}, 1, 2, 3, false, ""},
      // -log10 p columns, and a p-value column preferred to them.
      {"CHR\tBP\tLOG10P", {}, 1, 2, 3, true, ""},
      {"CHR\tBP\tlog10_p", {}, 1, 2, 3, true, ""},
      {"CHR\tBP\tNEG_LOG10_P", {}, 1, 2, 3, true, ""},
      {"CHR\tBP\tmlog10p", {}, 1, 2, 3, true, ""},
      {"CHR\tBP\tLP", {}, 1, 2, 3, true, ""},
      {"CHR\tBP\tLOG10P\tP", {}, 1, 2, 4, false, ""},
      {"CHR\tBP\tP\tLOG10P\tLP", {}, 1, 2, 3, false, ""},
      // Two candidates for one role.
      {"CHR\tBP\tP\tPVAL", {}, 0, 0, 0, false, "two p-value columns, P and PVAL; give -pcolumn"},
      {"CHR\tCHROM\tBP\tP",
       {},
       0,
       0,
       0,
       false,
       "two chromosome columns, CHR and CHROM; give -chrcolumn"},
      {"CHR\tBP\tPOS\tP", {}, 0, 0, 0, false, "two position columns, BP and POS; give -lcolumn"},
      {"CHR\tBP\tLOG10P\tLP",
       {},
       0,
       0,
       0,
       false,
       "two -log10 p columns, LOG10P and LP; give -pcolumn"},
      // A role no column fills.
      {"SNP\tChromosome\tPosition\ttrait1\ttrait2", {}, 0, 0, 0, false, kNoP},
      {"marker\tBP\tP",
       {},
       0,
       0,
       0,
       false,
       "no chromosome column (names accepted: CHR, CHROM, CHROMOSOME, CHR_NAME); give "
       "-chrcolumn"},
      {"CHR\tlocation\tP",
       {},
       0,
       0,
       0,
       false,
       "no position column (names accepted: BP, POS, POSITION, BASE_PAIR_LOCATION, GENPOS, PS); "
       "give -lcolumn"},
      // Roles the switches fill are not looked for.
      {"SNP\tChromosome\tPosition\ttrait1\ttrait2", {false, false, true}, 2, 3, 0, false, ""},
      {"where\tchr_or_not\tP\tPVAL",
       {true, true, false},
       0,
       0,
       0,
       false,
       "two p-value columns, P and PVAL; give -pcolumn"},
      {"x\ty\tz", {true, true, true}, 0, 0, 0, false, ""},
      // Tabs else commas else runs of blanks.
      {"CHR,BP,P", {}, 1, 2, 3, false, ""},
      {"  CHR   BP     P", {}, 1, 2, 3, false, ""},
      {"CHR BP\tP",
       {},
       0,
       0,
       0,
       false,
       "no chromosome column (names accepted: CHR, CHROM, CHROMOSOME, CHR_NAME); give "
       "-chrcolumn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    NamedColumns got;
    std::string problem;
    // A null separator means it is detected from the header: tabs if present, else commas, else
    // runs of blanks.
    const bool ok = recogniseColumnNames(c.header, nullptr, false, c.given, got, problem);
    // The result must succeed exactly when no problem is reported.
    EXPECT_EQ(ok, c.problem.empty());
    EXPECT_EQ(problem, c.problem);
    // After a failure the column numbers are not checked.
    if (!ok) continue;
    EXPECT_EQ(got.chr, c.chr);
    EXPECT_EQ(got.pos, c.pos);
    EXPECT_EQ(got.p, c.p);
    EXPECT_EQ(got.pLog10, c.log10);
  }
  // A separator given is used as it is.
  NamedColumns got;
  std::string problem;
  const std::string semicolon = ";";
  // The given ";" splits the header into four fields, with chr at 2 and p at 4.
  ASSERT_TRUE(recogniseColumnNames("id;chr;bp;p", &semicolon, false, {}, got, problem)) << problem;
  EXPECT_EQ(got.separator, ";");
  EXPECT_EQ(got.chr, 2);
  EXPECT_EQ(got.p, 4);
  // Without a separator, "chr;bp;p" has no tab, comma or blank, so it stays one field and no
  // chromosome name is found.
  EXPECT_FALSE(recogniseColumnNames("chr;bp;p", nullptr, false, {}, got, problem));
}

}  // namespace
