// The page as it is put together: its policy allows the page's own style and
// script by their digests and nothing else, and no text of an input reaches
// the markup or a script unescaped.
#include <gtest/gtest.h>

#include <string>

#include "report/report.h"
#include "report/sha256.h"

namespace {

// The text of the first element opened by open after from, up to close; from
// moves past it.
std::string elementText(const std::string& page, const std::string& open, const std::string& close,
                        size_t& from) {
  const size_t start = page.find(open, from);
  if (start == std::string::npos) return "";
  const size_t body = start + open.size();
  const size_t end = page.find(close, body);
  from = end;
  return page.substr(body, end - body);
}

}  // namespace

TEST(ReportPage, PolicyAllowsItsOwnStyleAndScriptAlone) {
  RunReport run;
  run.header = "filename\tchrom\trange\tmax\n";
  const std::string page = makeReport(run).page;
  const size_t policyAt = page.find("Content-Security-Policy\" content=\"");
  ASSERT_NE(policyAt, std::string::npos);
  const std::string policy = page.substr(policyAt, page.find('>', policyAt) - policyAt);
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  size_t at = 0;
  const std::string style = elementText(page, "<style>", "</style>", at);
  const std::string script = elementText(page, "<script>", "</script>", at);
  ASSERT_FALSE(script.empty());
  EXPECT_NE(policy.find("script-src " + cspHashSource(script) + ";"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src " + cspHashSource(style) + ";"), std::string::npos) << policy;
  // One script to run; the data is not one.
  EXPECT_EQ(page.find("<script>", at), std::string::npos);
}

TEST(ReportPage, InputTextNeverEndsTheDataOrReachesTheMarkup) {
  const char* const names[] = {"</script><script>alert(1)</script>", "<img src=x onerror=alert(2)>",
                               "\"'&amp;", "a\tb"};
  RunReport run;
  run.header = "filename\tchrom\trange\tmax\n";
  for (const char* name : names) {
    ReportInput in;
    in.name = name;
    in.rows = std::string("0\t") + name + "\t100-200\t7\n";
    in.summary = std::string("input=") + name + "\tlambda_gc=<b>";
    in.links.push_back({"results", "./x.out"});
    in.reason = name;
    run.inputs.push_back(in);
  }
  const std::string page = makeReport(run).page;
  for (const char* markup : {"</script><script>alert", "<img", "alert(1)</script>", "\"'&amp;"})
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  size_t at = 0;
  const std::string data =
      elementText(page, "<script type=\"application/json\" id=\"data\">", "</script>", at);
  EXPECT_NE(data.find("\\u003c/script\\u003e"), std::string::npos);
}

// The strongest marker outside the peaks is shown from the summary line with
// its p-value text under the key the run wrote: a p-value, or with
// -log10p yes a -log10 p, named so; nothing when there is none.
TEST(ReportPage, StrongestOutsidePeaksAsTheSummaryLineHasIt) {
  const struct {
    const char* fields;
    const char* shown;
  } cases[] = {
      {"strongest_outside_peaks_chrom=1\tstrongest_outside_peaks_pos=51032486\t"
       "strongest_outside_peaks_p=1.495e-44",
       "\"1:51032486 p 1.495e-44\""},
      {"strongest_outside_peaks_chrom=17\tstrongest_outside_peaks_pos=5640747\t"
       "strongest_outside_peaks_log10p=8.75498",
       "\"17:5640747 -log10 p 8.75498\""},
      {"strongest_outside_peaks_chrom=.\tstrongest_outside_peaks_pos=.\t"
       "strongest_outside_peaks_log10p=.",
       "\"a.tsv\",0,0,\"\",\"\",\"\","},
  };
  for (const auto& c : cases) {
    RunReport run;
    run.header = "filename\tchrom\trange\tmax\n";
    ReportInput in;
    in.name = "a.tsv";
    in.summary = std::string("input=a.tsv\trows=10\tkept=5\t") + c.fields;
    run.inputs.push_back(in);
    const std::string page = makeReport(run).page;
    EXPECT_NE(page.find(c.shown), std::string::npos) << c.fields;
  }
}
