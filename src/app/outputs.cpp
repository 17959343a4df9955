/*
 * Turns the run settings into the settings of one input's outputs and of its describe step.
 * P-value limits become -log10 strengths, so inlimit 0.01 gives a plot minimum of 2. The run-wide
 * files are the report folder's files, and there are none when no report folder is set.
 */
#include "app/outputs.h"

#include <cmath>

#include "app/run_report.h"
#include "app/settings.h"

OutputSettings outputSettings(const Settings& s) {
  OutputSettings o;
  o.lead = s.lead;
  o.bed = s.bed;
  o.loci = s.loci;
  o.plot = s.plot;
  o.summary = s.summary;
  o.qq = s.qq;
  o.genes = s.geneIndex != nullptr;
  o.log10p = s.read.log10p;
  // The results text is kept only when a report will need it.
  o.keepResultsText = !s.report.empty();
  o.plotMinStrength = -std::log10(s.read.inlimit);
  o.plotPeakLimit = s.scan.PeakThreshold;
  return o;
}

std::vector<PlannedOutput> plannedOutputs(const Settings& s, const std::string& results) {
  return plannedOutputs(outputSettings(s), results);
}

DescribeSettings describeSettings(const Settings& s, const OutputList& outputs) {
  DescribeSettings d;
  d.needs = outputs.needs();
  d.genes = s.geneIndex;
  d.lociMinStrength = -std::log10(s.lociP);
  d.lociWindow = s.lociWindow;
  d.labels = outputs.labels();
  return d;
}

std::vector<std::string> plannedRunOutputs(const Settings& s) {
  return s.report.empty() ? std::vector<std::string>() : reportFiles(s.report);
}
