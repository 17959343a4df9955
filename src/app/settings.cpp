#include "app/settings.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <thread>

#include "base/defaults.h"
#include "base/numtext.h"
#include "base/text.h"
#include "io/formats.h"

namespace {

// Arguments that stand for themselves, without a value.
const char* const kStandalone[] = {"-h", "--help", "--version"};

bool isSwitchName(std::string_view arg) {
  return std::find(std::begin(kSwitchNames), std::end(kSwitchNames), arg) != std::end(kSwitchNames);
}

size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

void warnUnknownSwitches(int argc, const char* const* argv, std::ostream& warnings) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg.size() < 2 || arg.front() != '-' || isSwitchName(arg)) continue;
    if (std::find(std::begin(kStandalone), std::end(kStandalone), arg) != std::end(kStandalone))
      continue;
    // The value of the switch before it (-missing -9, -delim -).
    if (k > 1 && isSwitchName(argv[k - 1])) continue;
    std::string_view closest = kSwitchNames[0];
    for (const char* name : kSwitchNames)
      if (editDistance(arg, name) < editDistance(arg, closest)) closest = name;
    warnings << "Warning: unknown switch " << arg << " is ignored (the closest known switch is "
             << closest << ")\n";
  }
}

std::vector<std::string> collectSwitches(int argc, const char* const* argv) {
  std::vector<std::string> Switches;
  for (int k = 1; k + 1 < argc; ++k) {
    std::string_view arg = argv[k];
    if (isSwitchName(arg)) {
      Switches.emplace_back(arg);
      Switches.emplace_back(argv[k + 1]);
    }
  }
  return Switches;
}

std::optional<bool> parseYesNo(std::string_view text) {
  if (sameIgnoringCase(text, "yes")) return true;
  if (sameIgnoringCase(text, "no")) return false;
  return std::nullopt;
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
// Whether path is a device, a FIFO or a socket: nothing can be put beside it.
bool isSpecialFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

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

int fixSettings(const std::vector<std::string>& Switches, Settings& settings, std::ostream& out,
                std::ostream& warnings) {
  Settings& run = settings;
  ReadSettings& r = settings.read;
  ScanSettings& s = settings.scan;
  auto value = [&](const char* name) { return switchValue(Switches, name); };
  // "Incorrect NAME" on out, and on warnings the switch with what it takes.
  const auto incorrect = [&](const char* name, const std::string& valid) {
    out << "Incorrect " << name << "\n";
    warnings << valid << "\n";
    return 1;
  };
  const std::string columnValues =
      " must be a whole number of at least 1, or a column name with -header yes or -format";
  // A yes/no switch is on only with yes; other values than yes and no are
  // refused after the other checks (kYesNoSwitches).
  const auto yesNo = [&](const char* name) {
    const std::optional<std::string> v = value(name);
    return v && parseYesNo(*v) == true;
  };
  // A value that does not convert is replaced, as it always was; say so.
  const auto replaced = [&](const char* name, const std::string& v, const char* why,
                            const std::string& used) {
    warnings << "Warning: " << name << " " << v << " " << why << "; " << used << " is used\n";
  };
  const auto real = [&](const char* name, double fallback) {
    double x = fallback;
    if (auto v = value(name)) {
      x = 0.0;
      if (!parseDouble(*v, x)) replaced(name, *v, "is not a number", "0");
    }
    return x;
  };

  run.Filename = value("-file").value_or("");
  auto list = value("-list");
  run.listname = list.value_or("");
  run.listrun = list.has_value();
  if (run.listname.empty() && run.Filename.empty()) {
    out << "You need to specify '-file' or '-list'.\n\n";
    return 1;
  }
  if (list && value("-file"))
    warnings << "Warning: both -file and -list given; -list " << *list
             << " is used, -file is ignored\n";

  if (auto o = value("-out")) {
    run.outname = *o;
    run.outGiven = true;
  } else {
    run.outname = run.Filename + ".out";
    out << "output name = input name + '.out'\n";
  }

  // An empty separator would split nowhere: refuse it instead of guessing.
  const std::string delim = value("-delim").value_or(kDefaultDelim);
  r.whitespace = delim == "whitespace";
  r.separator = r.whitespace ? " " : separatorFor(delim);
  if (r.separator.empty())
    return incorrect("delim",
                     "-delim must be tab, space, comma, semicolon, colon, bslash, slash, dash, "
                     "quote, squote, whitespace or the separator text itself (not empty)");

  // Only yes reads header lines, as it always did; a near miss is named.
  const std::optional<std::string> header = value("-header");
  r.header = header == "yes";
  if (header && *header != "yes" && *header != "no")
    warnings << "Warning: -header " << *header << " is not yes: no header line is skipped\n";
  // With -format the program's layout names the columns; switches given next
  // to it replace its parts, and names them in the header line it has.
  const std::optional<std::string> format = value("-format");
  const bool named = r.header || format.has_value();
  const auto given = [&](const char* name) { return !format || value(name).has_value(); };
  if (given("-lcolumn") && !column(Switches, "-lcolumn", named, r.lcolumn, r.lname))
    return incorrect("lcolumn", "-lcolumn" + columnValues);
  if (given("-pcolumn") && !column(Switches, "-pcolumn", named, r.pcolumn, r.pname))
    return incorrect("pcolumn", "-pcolumn" + columnValues);
  if (given("-chrcolumn") && !column(Switches, "-chrcolumn", named, r.chrcolumn, r.chrname))
    return incorrect("chrcolumn", "-chrcolumn" + columnValues);

  r.header_size = kDefaultHeaderSize;
  if (auto hs = value("-header-size")) {
    int32_t n = 0;
    if (!parseInt(*hs, n))
      replaced("-header-size", *hs, "is not a whole number", formatReal(kDefaultHeaderSize));
    else if (n < 1)
      replaced("-header-size", *hs, "is below 1", formatReal(kDefaultHeaderSize));
    else
      r.header_size = n;
  }

  s.shrink = real("-shrink", kDefaultShrink);
  // A value that is not a number is no more "at least 0" than a negative one.
  if (!(s.shrink >= 0)) return incorrect("shrink", "-shrink must be a number of at least 0");

  s.dots = kDefaultDots;
  if (auto v = value("-dots")) s.dots = toInt(*v);
  if (s.dots < 1) return incorrect("dots", "-dots must be a whole number of at least 1");

  s.PeakThreshold = real("-peak-limit", kDefaultPeakLimit);
  if (!(s.PeakThreshold >= 0))
    return incorrect("peak_threshold", "-peak-limit must be a number of at least 0");

  r.missing = {value("-missing").value_or(kDefaultMissing)};
  r.missingGiven = value("-missing").has_value();
  r.log10p = yesNo("-log10p");
  r.log10pGiven = value("-log10p").has_value();
  r.delimGiven = value("-delim").has_value();

  s.inlimit = kDefaultInlimit;
  if (auto v = value("-inlimit")) {
    double x = 0.0;
    const bool number = parseDouble(*v, x);
    if (x > 0)
      s.inlimit = x;
    else
      replaced("-inlimit", *v, number ? "is not above 0" : "is not a number",
               formatReal(kDefaultInlimit));
  }
  r.inlimit = s.inlimit;
  out << "inlimit = " << s.inlimit << "\n";

  run.threads = defaultThreads();
  if (auto v = value("-threads")) {
    if (!parseInt(*v, run.threads) || run.threads < 1)
      return incorrect("threads", "-threads must be a whole number of at least 1");
  }
  run.keepGoing = yesNo("-keep-going");
  run.outdir = value("-outdir").value_or("");

  run.plot = yesNo("-plot");
  run.lead = yesNo("-lead");
  run.bed = yesNo("-bed");
  if (value("-idcolumn") && !column(Switches, "-idcolumn", named, r.idcolumn, r.idname))
    return incorrect("idcolumn", "-idcolumn" + columnValues);

  if (format) {
    if (*format != kAutoFormat && !findFormat(*format)) {
      out << "Unknown format " << *format << "\n";
      warnings << "-format must be one of " << formatNameList() << "\n";
      return 1;
    }
    r.format = *format;
  }
  r.test = value("-test").value_or(kDefaultTest);
  r.sort = yesNo("-sort");
  if (!run.listrun && run.Filename == kStandardInput && !run.outGiven) {
    out << "Give -out when reading standard input\n";
    return 1;
  }

  run.report = value("-report").value_or("");
  run.summary = yesNo("-summary");
  run.loci = yesNo("-loci");
  run.qq = yesNo("-qq");
  if (run.loci) {
    // Loci of rows that are never kept would always be empty.
    if (auto v = value("-loci-p")) {
      double p = 0;
      if (!parseDouble(*v, p) || !(p > 0) || p > s.inlimit)
        return incorrect("loci-p", "-loci-p must be a number above 0 and at most -inlimit (" +
                                       formatReal(s.inlimit) + ")");
      run.lociP = p;
    }
    if (auto v = value("-loci-window")) {
      int32_t w = 0;
      if (!parseInt(*v, w) || w < 0)
        return incorrect("loci-window", "-loci-window must be a whole number of at least 0");
      run.lociWindow = w;
    }
  }

  for (const char* name : kYesNoSwitches) {
    const std::optional<std::string> v = value(name);
    if (v && !parseYesNo(*v)) {
      out << "Incorrect " << (name + 1) << ": give yes or no\n";
      warnings << name << " must be yes or no\n";
      return 1;
    }
  }

  // A device, FIFO or socket as the results file has no folder for the files
  // beside it (/dev/null.svg would be a new regular file in /dev). Every switch
  // of a side file belongs here.
  const bool sideFiles = run.plot || run.bed || run.loci || run.summary || run.qq;
  if (sideFiles && !run.listrun && run.outGiven && isSpecialFile(run.outname)) {
    out << "Side files need a results file in a folder: give -out FILE or -outdir DIR\n";
    return 1;
  }

  if (auto g = value("-genes")) {
    run.genes = true;
    run.genesFile = *g;
  }
  if (auto t = value("-gene-types")) {
    if (!run.genes) {
      warnings << "Warning: -gene-types is ignored without -genes\n";
    } else if (!parseGeneTypes(*t, run.geneTypes)) {
      out << "Incorrect gene-types\n";
      return 1;
    }
  }
  return 0;
}

int32_t defaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}
