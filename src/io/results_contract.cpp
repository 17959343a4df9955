/*
 * Writes and reads back the key=value fields of the tab-separated summary line, building p-value
 * keys from a stem and the log10 flag.
 */
#include "io/results_contract.h"

#include "base/text.h"

namespace {

// Whether line has the field key=...; its value into value when it has.
bool findField(std::string_view line, std::string_view key, std::string& value) {
  // from may equal line.size(), so an empty last field is still visited. A field matches only when
  // the whole key is followed by '=', and the first match wins.
  for (size_t from = 0; from <= line.size();) {
    size_t tab = line.find('\t', from);
    if (tab == std::string_view::npos) tab = line.size();
    const std::string_view field = line.substr(from, tab - from);
    if (field.size() > key.size() && field.substr(0, key.size()) == key &&
        field[key.size()] == '=') {
      value.assign(field.substr(key.size() + 1));
      return true;
    }
    from = tab + 1;
  }
  return false;
}

}  // namespace

std::string pTextKey(std::string_view stem, bool log10p) {
  std::string key(stem);
  key += log10p ? "_log10p" : "_p";
  return key;
}

void appendSummaryField(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty()) out += '\t';
  out += key;
  out += '=';
  appendCell(out, value);
}

std::string summaryValue(std::string_view line, std::string_view key) {
  std::string value;
  findField(line, key, value);
  return value;
}

std::string summaryPText(std::string_view line, std::string_view stem, bool& log10p) {
  std::string value;
  // The _p key is tried before _log10p. With neither present, log10p is reset to false and the
  // empty value is returned.
  for (const bool asLog10 : {false, true}) {
    if (findField(line, pTextKey(stem, asLog10), value)) {
      log10p = asLog10;
      return value;
    }
  }
  log10p = false;
  return value;
}
