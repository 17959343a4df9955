#pragma once

#include <string>
#include <vector>

// The run driver: builds the reference tables, fixes the settings from the
// collected switches and runs the input loop. Returns the exit status.
int peakloom(const std::vector<std::string>& Switches);
