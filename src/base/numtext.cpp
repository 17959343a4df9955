#include "base/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

int32_t toInt(std::string_view text) {
  std::string_view s = trim(text);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() < '0' || s.front() > '9') return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    if (v > int64_t{1} << 32) return 0;  // already outside the 32-bit range
  }
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

namespace {

bool parseDouble(std::string_view text, double& value) {
  std::string_view s = trim(text);
  if (s == "nan") {
    value = std::nan("");
    return true;
  }
  if (s == "inf" || s == "+inf" || s == "-inf") {
    value = s == "-inf" ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would also take "inf"/"nan" spellings and a second sign.
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
  double v = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = neg ? -v : v;
  return true;
}

}  // namespace

double toDouble(std::string_view text) {
  double v = 0.0;
  return parseDouble(text, v) ? v : 0.0;
}

bool isNumberText(std::string_view text) {
  double v = 0.0;
  if (parseDouble(text, v)) return true;
  // Out of range is still a number, just not one a double holds.
  std::string_view s = trim(text);
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  return ec == std::errc::result_out_of_range && end == s.data() + s.size();
}

void appendReal(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "nan";
    return;
  }
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%g", x);
  out.append(buf, static_cast<size_t>(n));
}

std::string formatReal(double x) {
  std::string s;
  appendReal(s, x);
  return s;
}

void appendInt(std::string& out, int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out.append(buf, end);
}
