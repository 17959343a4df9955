#include "app/run_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "io/list_file.h"
#include "io/output_file.h"
#include "io/source.h"

namespace fs = std::filesystem;

namespace {

bool isFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A link's text: a relative URL of the path that a browser can read in no
// other way. "./" comes first, so that nothing before a ':' can be taken for
// a scheme, and every byte but the unreserved ones and '/' is
// percent-encoded, so that nothing ends or changes the link.
std::string urlOf(const std::string& path) {
  static const char* const hex = "0123456789ABCDEF";
  // A path from the root (only where no relative one could be found) starts
  // with one '/' alone: two would name a host.
  std::string_view rest = path;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string out = rest.size() < path.size() ? "/" : "./";
  for (unsigned char c : rest) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> reportFiles(const std::string& folder) {
  return {folder + "/peaks.tsv", folder + "/hotspots.tsv", folder + "/index.html"};
}

bool reportFolderUsable(const std::string& folder, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  std::string why;
  if (folder.empty()) {
    why = "no folder named";
  } else if (fs::create_directories(folder, ec), ec) {
    why = ec.message();
  } else {
    std::string probe = folder + "/.peakloom-report.XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
      why = std::strerror(errno);
    } else {
      ::close(fd);
      ::unlink(probe.c_str());
      return true;
    }
  }
  out << "Cannot write report folder " << folder << "\n";
  err << "Error: " << folder << ": " << why << "\n";
  return false;
}

// The path of a file as seen from the report's folder, for a link that still
// works when both are copied together. Folders are resolved once each: a list
// of thousands of results mostly shares one or two.
std::string ReportSink::relativeTo(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  auto [at, fresh] = relativeDirs_.try_emplace(dir);
  if (fresh) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(folder_, ec), ec);
    const fs::path full = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    const fs::path rel = full.lexically_relative(folder);
    // Empty: no way from the folder to there (another root): the path as given.
    at->second = rel.empty() ? std::string() : rel.generic_string();
    if (!at->second.empty() && at->second.back() == '/') at->second.pop_back();
  }
  const std::string& rel = at->second;
  if (rel.empty()) return target;
  return rel == "." ? name : rel + "/" + name;
}

void ReportSink::add(const std::string& input, const std::string& results, bool failed,
                     const std::string& summary) {
  std::string text;
  addTable(input, results, failed, summary,
           !failed && readWholeFile(results, text) ? &text : nullptr, nullptr);
}

void ReportSink::addWritten(const std::string& input, const std::string& results, bool failed,
                            const std::string& summary, std::string text,
                            const std::vector<std::string>& written) {
  addTable(input, results, failed, summary, failed ? nullptr : &text, &written);
}

// text: the results table, null when there is none; written: the files in
// place beside it when known, else they are looked for.
void ReportSink::addTable(const std::string& input, const std::string& results, bool failed,
                          const std::string& summary, std::string* text,
                          const std::vector<std::string>* written) {
  ReportInput in;
  // The name as column 1 of the rows writes it.
  appendCell(in.name, input);
  in.failed = failed;
  if (!failed && text) {
    const size_t eol = text->find('\n');
    const size_t body = eol == std::string::npos ? text->size() : eol + 1;
    if (run_.header.empty()) run_.header = text->substr(0, body);
    text->erase(0, body);
    in.rows = std::move(*text);
    if (!in.rows.empty() && in.rows.back() != '\n') in.rows += '\n';
    in.summary = summary;
    in.links.push_back({"results", urlOf(relativeTo(results))});
    static const std::pair<const char*, const char*> kSide[] = {
        {"bed", ".bed"}, {"picture", ".svg"}, {"QQ", ".qq.svg"}, {"loci", ".loci.tsv"}};
    for (const auto& [label, ext] : kSide)
      if (written ? std::find(written->begin(), written->end(), results + ext) != written->end()
                  : isFile(results + ext))
        in.links.push_back({label, urlOf(relativeTo(results + ext))});
  } else {
    in.name.clear();
    appendCell(in.name, results);
    in.failed = true;
  }
  run_.inputs.push_back(std::move(in));
}

void ReportSink::addFinished(const std::string& results) {
  std::string summary;
  if (readWholeFile(results + ".summary.tsv", summary)) {
    while (!summary.empty() && (summary.back() == '\n' || summary.back() == '\r'))
      summary.pop_back();
  }
  std::string input = summaryValue(summary, "input");
  if (input.empty()) {
    // Without its summary line: column 1 of its rows names the input.
    std::string text;
    if (readWholeFile(results, text)) {
      const size_t eol = text.find('\n');
      if (eol != std::string::npos && eol + 1 < text.size()) {
        const size_t tab = text.find('\t', eol + 1);
        if (tab != std::string::npos) input = text.substr(eol + 1, tab - eol - 1);
      }
    }
    if (input.empty()) input = results;
  }
  add(input, results, !isFile(results), summary);
}

bool ReportSink::write(std::ostream& out, std::ostream& err) {
  const ReportFiles files = makeReport(run_);
  const std::vector<std::string> paths = reportFiles(folder_);
  const std::string* texts[] = {&files.peaks, &files.hotspots, &files.page};
  for (size_t k = 0; k < paths.size(); ++k) {
    OutputFile file;
    if (file.open(paths[k])) {
      file.write(*texts[k]);
      if (file.commit()) continue;
    }
    out << "Cannot write report folder " << folder_ << "\n";
    err << "Error: " << paths[k] << ": " << file.errorReason() << "\n";
    return false;
  }
  return true;
}

int reportFromResults(const std::string& folder, const std::string& list, std::ostream& out,
                      std::ostream& err) {
  ListFile names;
  if (!names.open(list)) {
    out << "List file not found\n";
    return 1;
  }
  std::vector<std::string> results;
  for (std::string name; names.next(name);)
    if (!name.empty()) results.push_back(name);
  if (names.failed()) {
    out << "Cannot read list file " << list << "\n";
    return 1;
  }
  // The report never replaces a results file it is made from, nor the list.
  std::set<std::pair<dev_t, ino_t>> taken;
  struct stat st;
  for (const std::string& r : results)
    for (const std::string& p : {r, r + ".summary.tsv"})
      if (::stat(p.c_str(), &st) == 0) taken.emplace(st.st_dev, st.st_ino);
  if (::stat(list.c_str(), &st) == 0) taken.emplace(st.st_dev, st.st_ino);
  for (const std::string& p : reportFiles(folder)) {
    if (::stat(p.c_str(), &st) == 0 && taken.count({st.st_dev, st.st_ino})) {
      out << "Results file " << p << " would overwrite an input file\n";
      return 1;
    }
  }
  if (!reportFolderUsable(folder, out, err)) return 1;
  ReportSink sink(folder);
  int missing = 0;
  for (const std::string& r : results) {
    if (!isFile(r)) {
      err << "Warning: " << r << ": no results file; listed as failed\n";
      ++missing;
    }
    sink.addFinished(r);
  }
  if (!sink.write(out, err)) return 1;
  return 0;
}
