// The folders of src/ depend one way, as the README's code layout says: no
// file includes a folder above its own. The outputs format what the analysis
// tells them and never call into it; the reading stack never calls into the
// app; nothing that computes reaches the app or the outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

// Each folder of src/ and the folders its files may include besides its own.
const std::map<std::string, std::set<std::string>> kMayUse = {
    {"app", {"io", "analysis", "outputs", "plot", "report", "stats", "base"}},
    {"outputs", {"io", "plot", "stats", "base"}},
    {"io", {"base"}},
    {"plot", {"base"}},
    {"report", {"io", "plot", "base"}},
    {"analysis", {"peaks", "stats", "base"}},
    {"peaks", {"base"}},
    {"stats", {"base"}},
    {"base", {}},
};

// The folder a line includes from ("io" for #include "io/reader.h"); empty
// when it includes nothing of a folder.
std::string includedFolder(std::string_view line) {
  const auto skipBlanks = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipBlanks();
  if (!line.starts_with("#")) return "";
  line.remove_prefix(1);
  skipBlanks();
  if (!line.starts_with("include")) return "";
  line.remove_prefix(7);
  skipBlanks();
  if (!line.starts_with("\"")) return "";
  line.remove_prefix(1);
  const size_t slash = line.find('/');
  return slash == std::string_view::npos ? "" : std::string(line.substr(0, slash));
}

// "FILE: #include "FOLDER/..."" for every include of a folder of src/ that
// the file's own folder may not use.
std::vector<std::string> includesAbove(const fs::path& src) {
  std::vector<std::string> bad;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string folder = fs::relative(e.path(), src).begin()->string();
    const auto rules = kMayUse.find(folder);
    if (rules == kMayUse.end()) {
      bad.push_back(e.path().string() + ": a folder the layout does not name");
      continue;
    }
    const std::string text = readFile(e.path().string());
    size_t from = 0;
    while (from < text.size()) {
      size_t eol = text.find('\n', from);
      if (eol == std::string::npos) eol = text.size();
      const std::string line = text.substr(from, eol - from);
      const std::string used = includedFolder(line);
      if (used != folder && kMayUse.count(used) && !rules->second.count(used))
        bad.push_back(fs::relative(e.path(), src).string() + ": " + line);
      from = eol + 1;
    }
  }
  return bad;
}

}  // namespace

TEST(IncludeRules, NoFolderIncludesOneAboveIt) {
  const fs::path src = fs::path(PEAKLOOM_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src));
  for (const auto& [folder, rules] : kMayUse) EXPECT_TRUE(fs::is_directory(src / folder)) << folder;
  const std::vector<std::string> bad = includesAbove(src);
  std::string listed;
  for (const std::string& b : bad) listed += b + "\n";
  EXPECT_TRUE(bad.empty()) << listed;
}

// The checker itself: a tree with the includes the rules forbid is caught,
// file by file, and one that keeps them passes.
TEST(IncludeRules, EachForbiddenIncludeIsCaught) {
  const struct {
    const char* file;
    const char* include;
    bool allowed;
  } cases[] = {
      {"outputs/picture_output.cpp", "analysis/gene_index.h", false},
      {"outputs/loci_output.h", "app/settings.h", false},
      {"io/reader.cpp", "app/outputs.h", false},
      {"io/reader.h", "stats/inflation.h", false},
      {"analysis/describe.cpp", "outputs/output.h", false},
      {"peaks/finder.cpp", "app/settings.h", false},
      {"stats/inflation.cpp", "outputs/qq_output.h", false},
      {"base/batch.h", "io/reader.h", false},
      {"report/report.cpp", "app/run_report.h", false},
      {"outputs/qq_output.cpp", "stats/qq_points.h", true},
      {"app/input_run.cpp", "analysis/describe.h", true},
      {"report/report.cpp", "io/results_contract.h", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path src = fs::path(dir.path) / "src";
    for (const auto& [folder, rules] : kMayUse) fs::create_directories(src / folder);
    const std::string own = fs::path(c.file).begin()->string() + "/own.h";
    writeFile((src / c.file).string(),
              "#include \"" + own + "\"\n\n#include <vector>\n\n#include \"" + c.include + "\"\n");
    const std::vector<std::string> bad = includesAbove(src);
    EXPECT_EQ(bad.size(), c.allowed ? 0u : 1u) << c.file << " including " << c.include;
  }
}
