#include "app/settings.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

namespace {

// Whether path is a device, a FIFO or a socket: nothing can be put beside it.
bool isSpecialFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// The rules between switches, each checked once between the stages of the
// switches' own checks.

// A run reads one file or a list of them.
bool inputGiven(SwitchCheck& c) {
  const Settings& run = c.settings();
  if (run.listname.empty() && run.Filename.empty()) {
    c.out() << "You need to specify '-file' or '-list'.\n\n";
    return false;
  }
  if (run.listrun && c.value("-file"))
    c.warnings() << "Warning: both -file and -list given; -list " << run.listname
                 << " is used, -file is ignored\n";
  return true;
}

// Standard input has no name to put ".out" after.
bool standardInputHasOut(SwitchCheck& c) {
  const Settings& run = c.settings();
  if (!run.listrun && run.Filename == kStandardInput && !run.outGiven) {
    c.out() << "Give -out when reading standard input\n";
    return false;
  }
  return true;
}

// A device, FIFO or socket as the results file has no folder for the files
// beside it (/dev/null.svg would be a new regular file in /dev). Every switch
// of a side file belongs here.
bool sideFilesHaveAFolder(SwitchCheck& c) {
  const Settings& run = c.settings();
  const bool sideFiles = run.plot || run.bed || run.loci || run.summary || run.qq;
  if (sideFiles && !run.listrun && run.outGiven && isSpecialFile(run.outname)) {
    c.out() << "Side files need a results file in a folder: give -out FILE or -outdir DIR\n";
    return false;
  }
  return true;
}

}  // namespace

int fixSettings(const std::vector<std::string>& Switches, Settings& settings, std::ostream& out,
                std::ostream& warnings) {
  SwitchCheck c(Switches, settings, out, warnings);
  const bool fixed = c.run(CheckStage::Inputs) && inputGiven(c) && c.run(CheckStage::Early) &&
                     c.run(CheckStage::Main) && standardInputHasOut(c) && c.run(CheckStage::Late) &&
                     c.yesNoValues() && sideFilesHaveAFolder(c) && c.run(CheckStage::Last);
  return fixed ? 0 : 1;
}

int32_t defaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}
