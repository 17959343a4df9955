#pragma once

#include <string>
#include <vector>

struct RunOutcome {
  int status = 0;
  // The run went through every input (with -keep-going yes also when some
  // failed): the end report follows.
  bool completed = false;
};

// The run driver: builds the reference tables, fixes the settings from the
// collected switches and runs every input.
RunOutcome peakloom(const std::vector<std::string>& Switches);
