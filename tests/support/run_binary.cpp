/*
 * Starts a program in a child process with standard output and error piped back and standard input
 * from /dev/null, reads both pipes to the end, then waits and records the exit status and peak
 * resident memory. Around this sit file helpers, a self-removing temporary directory and splitters
 * for the tab-separated "input=" summary lines on standard error.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Reads both pipes together so the child never blocks on one full pipe while the other waits; a
// failed poll, such as an interrupted one, is retried.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR also trigger a read, so the end of a pipe is seen; a read of 0 or less
      // closes it and sets its fd to -1, which poll skips.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

RunResult runBinary(const std::string& bin, const std::vector<std::string>& args,
                    const std::string& cwd) {
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  // The child moves the write ends onto descriptors 1 and 2 and closes all four originals, so the
  // parent sees end of file once the child exits.
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // Standard input from /dev/null keeps the program from reading the test's own input.
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    // A failed chdir or execv ends the child with status 127 through _exit, which skips exit
    // handlers and buffers copied from the parent.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    // execv takes non-const char*, so bin and args are copied into writable strings; argv[0] is
    // the path and a null entry ends the list.
    std::vector<char*> argv;
    std::string path = bin;
    argv.push_back(path.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult r;
  drain(outPipe[0], errPipe[0], r.out, r.err);
  int st = 0;
  rusage usage{};
  ::wait4(pid, &st, 0, &usage);
  // A child stopped by a signal reports -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.maxRssKib = usage.ru_maxrss;
  return r;
}

RunResult runPeakloom(const std::vector<std::string>& args, const std::string& cwd) {
  return runBinary(PEAKLOOM_BIN, args, cwd);
}

TempDir::TempDir() {
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the XXXXXX in place and creates
  // the directory.
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/peakloom-test-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing, and a failed removal is ignored.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// n tabs give n+1 fields, empty ones kept: "a\t\tb" gives "a", "", "b".
std::vector<std::string> tabFields(const std::string& line) {
  std::vector<std::string> f;
  size_t b = 0;
  for (size_t e; (e = line.find('\t', b)) != std::string::npos; b = e + 1)
    f.push_back(line.substr(b, e - b));
  f.push_back(line.substr(b));
  return f;
}

// A final line feed adds no empty line and empty text gives none; "a\n\nb" gives "a", "", "b".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

std::string withoutSummaries(const std::string& err) {
  std::string out;
  for (const std::string& line : splitLines(err))
    if (line.rfind("input=", 0) != 0) out += line + "\n";
  return out;
}

std::vector<std::string> summaryLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : splitLines(err))
    if (line.rfind("input=", 0) == 0) lines.push_back(line);
  return lines;
}

// Returns the rest of the first tab field that begins with key=, so "rows" matches "rows=12" but
// not "rowsum=3"; at <= size lets an empty last field be checked.
std::string summaryField(const std::string& line, const std::string& key) {
  const std::string want = key + "=";
  size_t at = 0;
  while (at <= line.size()) {
    const size_t end = std::min(line.find('\t', at), line.size());
    if (line.compare(at, want.size(), want) == 0)
      return line.substr(at + want.size(), end - at - want.size());
    at = end + 1;
  }
  return "";
}

std::vector<std::string> withColumns(std::vector<std::string> args) {
  for (const char* a : {"-chrcolumn", "1", "-lcolumn", "2", "-pcolumn", "3"}) args.push_back(a);
  return args;
}

std::string loopOutput(const std::string& out) {
  const std::string mark = "inlimit = 0.001\n";
  const size_t at = out.find(mark);
  return at == std::string::npos ? out : out.substr(at + mark.size());
}

// Row i lies d rows from row 40: rows 21 to 59 get 1e-(30-d), down to 1e-30 at row 40, and the
// rest get 0.0009, under the default 0.001 limit.
std::string towerRows(const std::string& label, int from) {
  std::string text;
  for (int i = 0; i < 80; ++i) {
    const int d = i < 40 ? 40 - i : i - 40;
    const std::string p = d < 20 ? "1e-" + std::to_string(30 - d) : "0.0009";
    text += label + "\t" + std::to_string(from + 500 * i) + "\t" + p + "\n";
  }
  return text;
}
