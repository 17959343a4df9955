/*
 * Appends key=value to a summary line, tab-separated after the first field.
 */
#include "outputs/summary_output.h"

#include "base/text.h"

void appendSummaryField(std::string& out, const char* key, const std::string& value) {
  if (!out.empty()) out += '\t';
  out += key;
  out += '=';
  appendCell(out, value);
}
