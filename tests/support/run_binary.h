// Runs the built peakloom binary and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
  long maxRssKib = 0;  // peak memory of the process
};

// Runs the program at path bin with args in directory cwd (the current one
// when empty).
RunResult runBinary(const std::string& bin, const std::vector<std::string>& args,
                    const std::string& cwd = "");

// Runs PEAKLOOM_BIN with args in directory cwd (the current one when empty).
RunResult runPeakloom(const std::vector<std::string>& args, const std::string& cwd = "");

// A fresh empty directory under the system temporary directory, removed with
// its contents when the object goes away.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);  // "" when missing
bool fileExists(const std::string& path);
// Lines of text, each without its line feed.
std::vector<std::string> splitLines(const std::string& text);
// The tab-separated fields of a line (one empty field for an empty line).
std::vector<std::string> tabFields(const std::string& line);

// Standard error without the per-input summary lines ("input=..."): the
// warnings and error details alone.
std::string withoutSummaries(const std::string& err);
// The summary lines of standard error, in order.
std::vector<std::string> summaryLines(const std::string& err);
// The value of key in a summary line ("" when the key is missing).
std::string summaryField(const std::string& line, const std::string& key);

// args followed by -chrcolumn 1 -lcolumn 2 -pcolumn 3.
std::vector<std::string> withColumns(std::vector<std::string> args);
// Standard output after the settings lines (the default "inlimit" line):
// what the inputs printed, then the end report when the run completed.
std::string loopOutput(const std::string& out);
// Rows "label<TAB>position<TAB>p-value" of a tower of strong markers between
// weak ones, from position from on, 500 apart: one reported peak.
std::string towerRows(const std::string& label, int from);
