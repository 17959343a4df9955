/*
 * The program's command-line entry: a help or version request anywhere among the arguments is
 * answered and ends the run before anything else. Otherwise it prints the banner and the numbered
 * arguments, collects the switches, warns about unknown ones and stamps the start time before the
 * driver runs. Only a completed run gets the end time and the elapsed-time line. The time helpers
 * format a local clock reading and a millisecond count.
 */
#include "app/entry.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "app/switches.h"

namespace {

const char* const kContact = "peakloom-maintainers@users.noreply.example";

void printBanner() { std::printf("\nPeakloom v. 0.1\nInfo: %s\n\n", kContact); }

void printUsage() {
  std::fputs(
      "Usage: peakloom -file FILE | -list LISTFILE  -lcolumn N -pcolumn N -chrcolumn N [switches]\n"
      "\n"
      "Every switch takes the next argument as its value; yes|no switches take\n"
      "yes or no in any letter case.\n",
      stdout);
  std::fputs(switchUsage().c_str(), stdout);
  std::fputs(
      "\n"
      "Example:\n"
      "  peakloom -file gwas.tsv -header yes -chrcolumn 1 -lcolumn 2 -pcolumn 8\n"
      "    writes the peaks of gwas.tsv to gwas.tsv.out\n"
      "  peakloom -file step2.regenie.gz -delim whitespace -header yes -chrcolumn CHROM\n"
      "           -lcolumn GENPOS -pcolumn LOG10P -log10p yes\n"
      "    a whitespace-separated file with -log10 p-values, columns by name\n",
      stdout);
}

void printClock(const char* label) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::printf("%s%s, ", label, formatTimeOfDay(local).c_str());
  std::printf("%s\n\n", formatDate(local).c_str());
}

}  // namespace

std::string formatTimeOfDay(const std::tm& t) {
  char buf[16];
  // Each field is two digits with a leading zero, so 9:05:03 prints as "09:05:03".
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string formatDate(const std::tm& t) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[32];
  // The double modulo keeps out-of-range fields inside the tables: tm_wday -1 gives (-1 % 7 + 7) %
  // 7 = 6, "Sat". tm_year counts from 1900.
  std::snprintf(buf, sizeof buf, "%s %s %d %d", days[(t.tm_wday % 7 + 7) % 7],
                months[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string formatElapsed(int64_t e) {
  // Truncating divisions, each part taken from what the larger parts leave.
  int64_t h = e / 3600000;
  int64_t min = e / 60000 - 60 * h;
  int64_t sec = e / 1000 - 60 * min - 3600 * h;
  int64_t ms = e - 1000 * sec - 60000 * min - 3600000 * h;
  char buf[128];
  // The largest nonzero unit picks the format, and smaller units print even when they are 0.
  if (h > 0)
    std::snprintf(buf, sizeof buf, "DONE in %lld h %lld min %lld sec %lld msec\n\n", (long long)h,
                  (long long)min, (long long)sec, (long long)ms);
  else if (min > 0)
    std::snprintf(buf, sizeof buf, "DONE in %lld min %lld sec %lld msec\n\n", (long long)min,
                  (long long)sec, (long long)ms);
  else if (sec > 0)
    std::snprintf(buf, sizeof buf, "DONE in %lld sec %lld msec\n\n", (long long)sec, (long long)ms);
  else
    std::snprintf(buf, sizeof buf, "DONE in %lld msec\n\n", (long long)ms);
  return buf;
}

int runMain(int argc, char** argv) {
  // All arguments are checked for help before any check for version, so "-h" anywhere wins. The
  // exit status is 1 when stdout cannot be flushed.
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      printBanner();
      printUsage();
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("Peakloom v. 0.1\n");
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }

  printBanner();
  for (int i = 1; i < argc; ++i) std::printf("%d  %s\n", i, argv[i]);
  std::vector<std::string> Switches = collectSwitches(argc, argv);
  warnUnknownSwitches(argc, argv, std::cerr);

  // A steady clock times the run, so changes to the wall clock do not affect the elapsed time; the
  // printed times are wall-clock readings.
  auto started = std::chrono::steady_clock::now();
  printClock("\nSTART TIME: ");
  // Flushed so the start line comes out before anything the driver writes.
  std::fflush(stdout);

  const RunOutcome run = peakloom(Switches);
  std::cout.flush();
  // A run that did not go through every input returns its status without the end time.
  if (!run.completed) {
    std::fflush(stdout);
    return run.status;
  }

  printClock("END TIME: ");
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  std::fputs(formatElapsed(elapsed.count()).c_str(), stdout);
  // A run whose report could not be written is not reported as a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return run.status;
}
