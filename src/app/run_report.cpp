#include "app/run_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
#include "io/results.h"
#include "io/results_contract.h"
#include "io/source.h"
#include "io/temp_files.h"

namespace fs = std::filesystem;

namespace {

bool isFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What a path that is not a regular file names, for the reason it is refused.
std::string kindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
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

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  for (size_t at; (at = line.find('\t', from)) != std::string_view::npos; from = at + 1)
    fields.push_back(line.substr(from, at - from));
  fields.push_back(line.substr(from));
  return fields;
}

// The columns after the twenty of a results table whose header row (without
// its line feed) is header: the lead marker's and the genes', each when the
// run that wrote it had them on. False when it is no results table's header.
bool extraColumnsOf(std::string_view header, std::vector<std::string>& extra) {
  for (std::string_view lead : {std::string_view(), kLeadHeader, kLeadHeaderLog10}) {
    for (std::string_view genes : {std::string_view(), kGenesHeader}) {
      std::string known;
      appendResultsHeader(known, lead, genes);
      known.pop_back();
      if (header != known) continue;
      extra.clear();
      for (std::string_view more : {lead, genes})
        if (!more.empty())
          for (std::string_view name : fieldsOf(more)) extra.emplace_back(name);
      return true;
    }
  }
  return false;
}

// Why rows after the header row do not belong to a table of that many
// columns: the first such line named; empty when every row does.
std::string rowsMismatch(std::string_view rows, size_t columns) {
  size_t line = 2;
  for (size_t from = 0; from < rows.size(); ++line) {
    size_t eol = rows.find('\n', from);
    if (eol == std::string_view::npos) eol = rows.size();
    const size_t fields =
        static_cast<size_t>(std::count(rows.begin() + from, rows.begin() + eol, '\t')) + 1;
    if (fields != columns)
      return "line " + std::to_string(line) + " has " + std::to_string(fields) +
             " columns where the header has " + std::to_string(columns) +
             " (not a whole results table)";
    from = eol + 1;
  }
  return "";
}

// Makes a file in folder and removes it, listed in temps meanwhile when
// given; the system's reason when none can be made.
}  // namespace

std::vector<std::string> reportFiles(const std::string& folder) {
  return {folder + "/peaks.tsv", folder + "/hotspots.tsv", folder + "/index.html"};
}

bool reportFolderUsable(const std::string& folder, std::ostream& out, std::ostream& err,
                        TempFiles* temps) {
  const std::string why = makeUsableFolder(folder, temps);
  if (why.empty()) return true;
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

void ReportSink::addFailed(const std::string& results, std::string reason) {
  ReportInput in;
  appendCell(in.name, results);
  in.failed = true;
  in.reason = std::move(reason);
  run_.inputs.push_back(std::move(in));
  extraColumns_.emplace_back();
}

// text: the results table, null when there is none; written: the files in
// place beside it when known, else they are looked for.
std::string ReportSink::addTable(const std::string& input, const std::string& results, bool failed,
                                 const std::string& summary, std::string* text,
                                 const std::vector<std::string>* written) {
  if (failed || !text) {
    addFailed(results, "");
    return "";
  }
  const size_t eol = text->find('\n');
  const size_t body = eol == std::string::npos ? text->size() : eol + 1;
  std::vector<std::string> extra;
  std::string why;
  if (!extraColumnsOf(std::string_view(*text).substr(0, std::min(eol, text->size())), extra))
    why = "line 1 is not the header of a results table (list the results files of peakloom runs)";
  else
    why = rowsMismatch(std::string_view(*text).substr(body), kResultsColumns + extra.size());
  if (!why.empty()) {
    addFailed(results, why);
    return why;
  }
  ReportInput in;
  // The name as column 1 of the rows writes it.
  appendCell(in.name, input);
  text->erase(0, body);
  in.rows = std::move(*text);
  if (!in.rows.empty() && in.rows.back() != '\n') in.rows += '\n';
  in.summary = summary;
  in.links.push_back({"results", urlOf(relativeTo(results))});
  static const std::pair<const char*, std::string_view> kSide[] = {
      {"bed", kBedSuffix}, {"picture", kPictureSuffix}, {"QQ", kQqSuffix}, {"loci", kLociSuffix}};
  for (const auto& [label, suffix] : kSide) {
    const std::string path = results + std::string(suffix);
    if (written ? std::find(written->begin(), written->end(), path) != written->end()
                : isFile(path))
      in.links.push_back({label, urlOf(relativeTo(path))});
  }
  run_.inputs.push_back(std::move(in));
  extraColumns_.push_back(std::move(extra));
  return "";
}

std::string ReportSink::addFinished(const std::string& results) {
  // Nothing but a regular file is opened: a FIFO would wait for a writer,
  // a device might never end.
  struct stat st;
  if (::stat(results.c_str(), &st) != 0) {
    addFailed(results, "no results file");
    return run_.inputs.back().reason;
  }
  if (!S_ISREG(st.st_mode)) {
    addFailed(results, "not a regular file (" + kindOf(st) + ")");
    return run_.inputs.back().reason;
  }
  std::string text;
  if (!readWholeFile(results, text)) {
    addFailed(results, std::string("cannot be read: ") + std::strerror(errno));
    return run_.inputs.back().reason;
  }
  std::string summary;
  if (readWholeFile(results + std::string(kSummarySuffix), summary)) {
    while (!summary.empty() && (summary.back() == '\n' || summary.back() == '\r'))
      summary.pop_back();
  }
  std::string input = summaryValue(summary, kInputKey);
  if (input.empty()) {
    // Without its summary line: the input column of its first row names the input.
    const size_t eol = text.find('\n');
    const size_t at = columnOf(std::string_view(text).substr(0, eol), kInputColumn);
    if (eol != std::string::npos && eol + 1 < text.size() && at != std::string_view::npos) {
      const size_t rowEnd = std::min(text.find('\n', eol + 1), text.size());
      const std::vector<std::string_view> cells =
          fieldsOf(std::string_view(text).substr(eol + 1, rowEnd - eol - 1));
      if (at < cells.size()) input.assign(cells[at]);
    }
    if (input.empty()) input = results;
  }
  return addTable(input, results, false, summary, &text, nullptr);
}

void ReportSink::mergeColumns() {
  // Each table's columns in its order; a column new to the union goes after
  // the one before it in that table.
  std::vector<std::string> all;
  for (const std::vector<std::string>& extra : extraColumns_) {
    size_t at = 0;
    for (const std::string& name : extra) {
      const auto known = std::find(all.begin(), all.end(), name);
      if (known != all.end()) {
        at = static_cast<size_t>(known - all.begin()) + 1;
      } else {
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), name);
        ++at;
      }
    }
  }
  run_.header.assign(kResultsHeader.substr(0, kResultsHeader.size() - 1));
  for (const std::string& name : all) run_.header += '\t' + name;
  run_.header += '\n';

  for (size_t i = 0; i < run_.inputs.size(); ++i) {
    ReportInput& in = run_.inputs[i];
    const std::vector<std::string>& extra = extraColumns_[i];
    if (in.failed || extra == all) continue;
    // Where each column of the union is in this table's rows; "." where it
    // has none.
    std::vector<size_t> from(all.size(), 0);
    for (size_t u = 0; u < all.size(); ++u) {
      const auto at = std::find(extra.begin(), extra.end(), all[u]);
      from[u] = at == extra.end() ? 0 : kResultsColumns + static_cast<size_t>(at - extra.begin());
    }
    std::string rows;
    rows.reserve(in.rows.size() + in.rows.size() / 4);
    std::string_view text = in.rows;
    for (size_t pos = 0; pos < text.size();) {
      const size_t eol = text.find('\n', pos);
      const std::vector<std::string_view> fields = fieldsOf(text.substr(pos, eol - pos));
      for (size_t k = 0; k < kResultsColumns; ++k) {
        if (k) rows += '\t';
        rows += fields[k];
      }
      for (size_t u = 0; u < all.size(); ++u) {
        rows += '\t';
        if (from[u])
          rows += fields[from[u]];
        else
          rows += '.';
      }
      rows += '\n';
      pos = eol + 1;
    }
    in.rows = std::move(rows);
    extraColumns_[i] = all;
  }
}

bool ReportSink::write(std::ostream& out, std::ostream& err) {
  // Made again when it has gone during a long run.
  if (!reportFolderUsable(folder_, out, err, temps_)) return false;
  mergeColumns();
  const ReportFiles files = makeReport(run_);
  const std::vector<std::string> paths = reportFiles(folder_);
  const std::string* texts[] = {&files.peaks, &files.hotspots, &files.page};
  const auto cannot = [&](const std::string& path, const std::string& why) {
    out << "Cannot write report folder " << folder_ << "\n";
    err << "Error: " << path << ": " << why << "\n";
    return false;
  };
  // Every file written whole before any is put in place, and all put in
  // place together: a failure, or a signal, leaves the earlier report as it was.
  std::vector<OutputFile> written(paths.size());
  std::vector<OutputFile*> all;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (!written[k].open(paths[k], temps_)) return cannot(paths[k], written[k].errorReason());
    written[k].write(*texts[k]);
    all.push_back(&written[k]);
  }
  if (OutputFile* failed = OutputFile::commitAll(all))
    return cannot(failed->path(), failed->errorReason());
  return true;
}

int reportFromResults(const std::string& folder, const std::string& list, TempFiles& temps,
                      std::ostream& out, std::ostream& err) {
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
    for (const std::string& p : {r, r + std::string(kSummarySuffix)})
      if (::stat(p.c_str(), &st) == 0) taken.emplace(st.st_dev, st.st_ino);
  if (::stat(list.c_str(), &st) == 0) taken.emplace(st.st_dev, st.st_ino);
  for (const std::string& p : reportFiles(folder)) {
    if (::stat(p.c_str(), &st) == 0 && taken.count({st.st_dev, st.st_ino})) {
      out << "Results file " << p << " would overwrite an input file\n";
      return 1;
    }
  }
  if (!reportFolderUsable(folder, out, err, &temps)) return 1;
  ReportSink sink(folder, &temps);
  for (const std::string& r : results) {
    const std::string why = sink.addFinished(r);
    if (!why.empty()) err << "Warning: " << r << ": " << why << "; listed as failed\n";
  }
  if (!sink.write(out, err)) return 1;
  return 0;
}
