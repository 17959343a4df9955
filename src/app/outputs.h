// The outputs of a run as its settings ask for them: the settings of every
// input's outputs, of the step that tells them each batch, and the files the
// run writes once.
#pragma once

#include <string>
#include <vector>

#include "analysis/describe.h"
#include "outputs/output_list.h"

struct Settings;

OutputSettings outputSettings(const Settings& settings);
// Every file one input writes with these settings, results table first.
std::vector<PlannedOutput> plannedOutputs(const Settings& settings, const std::string& results);
// The step after the scan, as the outputs of one input need it.
DescribeSettings describeSettings(const Settings& settings, const OutputList& outputs);
// The files the run writes once, for all its inputs (none yet); checked as
// the files of each input are.
std::vector<std::string> plannedRunOutputs(const Settings& settings);
