#include "app/settings.h"

#include <algorithm>

#include "base/defaults.h"
#include "base/numtext.h"

const char* const kSwitchNames[15] = {
    "-file",    "-list",       "-out",     "-delim",       "-lcolumn",
    "-pcolumn", "-chrcolumn",  "-header",  "-header-size", "-shrink",
    "-dots",    "-peak-limit", "-missing", "-inlimit",     "-log10p",
};

std::vector<std::string> collectSwitches(int argc, const char* const* argv) {
  std::vector<std::string> Switches;
  for (int k = 1; k + 1 < argc; ++k) {
    std::string_view arg = argv[k];
    if (std::find(std::begin(kSwitchNames), std::end(kSwitchNames), arg) !=
        std::end(kSwitchNames)) {
      Switches.emplace_back(arg);
      Switches.emplace_back(argv[k + 1]);
    }
  }
  return Switches;
}

std::optional<std::string> switchValue(const std::vector<std::string>& Switches,
                                       std::string_view name) {
  auto it = std::find(Switches.begin(), Switches.end(), name);
  if (it == Switches.end() || it + 1 == Switches.end()) return std::nullopt;
  return *(it + 1);
}

namespace {

std::string separatorFor(const std::string& delim) {
  static const struct {
    const char* keyword;
    const char* separator;
  } table[] = {
      {"tab", "\t"},    {"space", " "}, {"comma", ","}, {"semicolon", ";"}, {"colon", ":"},
      {"bslash", "\\"}, {"slash", "/"}, {"dash", "-"},  {"quote", "\""},    {"squote", "'"},
  };
  for (const auto& row : table)
    if (delim == row.keyword) return row.separator;
  return delim;
}

// A column number, or with header lines a column name: a value that is not a
// number names a column. Absent, a number below 1 (or not whole), or a name
// without header lines is an error.
bool column(const std::vector<std::string>& Switches, const char* sw, bool header, int32_t& number,
            std::string& name) {
  auto v = switchValue(Switches, sw);
  number = 0;
  name.clear();
  if (!v) return false;
  if (header && !v->empty() && !isNumberText(*v)) {
    name = *v;
    return true;
  }
  number = toInt(*v);
  return number >= 1;
}

}  // namespace

int fixSettings(const std::vector<std::string>& Switches, Settings& settings, std::ostream& out) {
  Settings& run = settings;
  ReadSettings& r = settings.read;
  ScanSettings& s = settings.scan;
  auto value = [&](const char* name) { return switchValue(Switches, name); };

  run.Filename = value("-file").value_or("");
  auto list = value("-list");
  run.listname = list.value_or("");
  run.listrun = list.has_value();
  if (run.listname.empty() && run.Filename.empty()) {
    out << "You need to specify '-file' or '-list'.\n\n";
    return 1;
  }

  if (auto o = value("-out")) {
    run.outname = *o;
  } else {
    run.outname = run.Filename + ".out";
    out << "output name = input name + '.out'\n";
  }

  // An empty separator would split nowhere: refuse it instead of guessing.
  const std::string delim = value("-delim").value_or(kDefaultDelim);
  r.whitespace = delim == "whitespace";
  r.separator = r.whitespace ? " " : separatorFor(delim);
  if (r.separator.empty()) {
    out << "Incorrect delim\n";
    return 1;
  }

  r.header = value("-header") == std::optional<std::string>("yes");
  if (!column(Switches, "-lcolumn", r.header, r.lcolumn, r.lname)) {
    out << "Incorrect lcolumn\n";
    return 1;
  }
  if (!column(Switches, "-pcolumn", r.header, r.pcolumn, r.pname)) {
    out << "Incorrect pcolumn\n";
    return 1;
  }
  if (!column(Switches, "-chrcolumn", r.header, r.chrcolumn, r.chrname)) {
    out << "Incorrect chrcolumn\n";
    return 1;
  }

  auto hs = value("-header-size");
  r.header_size = (hs && !hs->empty()) ? std::max<int32_t>(toInt(*hs), 1) : kDefaultHeaderSize;

  s.shrink = kDefaultShrink;
  if (auto v = value("-shrink")) s.shrink = toDouble(*v);
  // A value that is not a number is no more "at least 0" than a negative one.
  if (!(s.shrink >= 0)) {
    out << "Incorrect shrink\n";
    return 1;
  }

  s.dots = kDefaultDots;
  if (auto v = value("-dots")) s.dots = toInt(*v);
  if (s.dots < 1) {
    out << "Incorrect dots\n";
    return 1;
  }

  s.PeakThreshold = kDefaultPeakLimit;
  if (auto v = value("-peak-limit")) s.PeakThreshold = toDouble(*v);
  if (!(s.PeakThreshold >= 0)) {
    out << "Incorrect peak_threshold\n";
    return 1;
  }

  r.missing = value("-missing").value_or(kDefaultMissing);
  r.log10p = value("-log10p") == std::optional<std::string>("yes");

  s.inlimit = kDefaultInlimit;
  if (auto v = value("-inlimit")) {
    s.inlimit = toDouble(*v);
    if (!(s.inlimit > 0)) s.inlimit = kDefaultInlimit;
  }
  r.inlimit = s.inlimit;
  out << "inlimit = " << s.inlimit << "\n";
  return 0;
}
