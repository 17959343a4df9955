#include "base/numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "base/text.h"

bool parseInt(std::string_view text, int32_t& value) {
  std::string_view s = trim(text);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > int64_t{1} << 32) return false;  // already outside the 32-bit range
  }
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t toInt(std::string_view text) {
  int32_t v = 0;
  return parseInt(text, v) ? v : 0;
}

bool parseDouble(std::string_view text, double& value) {
  std::string_view s = trim(text);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  // The words the C library reads, in any letter case (pandas writes "NaN").
  if (sameIgnoringCase(s, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (sameIgnoringCase(s, "inf") || sameIgnoringCase(s, "infinity")) {
    value = neg ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  // from_chars would also take its own "inf"/"nan" spellings and a second sign.
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
  double v = 0.0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = neg ? -v : v;
  return true;
}

bool parsePosition(std::string_view text, int32_t& value) {
  std::string_view s = trim(text);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  // The value is digits * 10^scale, read exactly: R and spreadsheets write
  // large whole numbers as 51058450.0 or 5.105845e7.
  uint64_t digits = 0;
  int64_t scale = 0;
  int significant = 0;
  bool any = false;
  size_t i = 0;
  auto take = [&](char c, bool fraction) {
    any = true;
    const int d = c - '0';
    if (fraction) --scale;
    if (significant == 0 && d == 0) return;  // leading zeros
    if (significant < 19) {
      digits = digits * 10 + static_cast<uint64_t>(d);
      ++significant;
    } else {
      ++scale;  // a whole number in range never has this many digits
      if (d != 0) significant = 99;
    }
  };
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) take(s[i], false);
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) take(s[i], true);
  if (!any) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i == s.size() || s[i] < '0' || s[i] > '9') return false;
    int64_t e = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      e = std::min<int64_t>(e * 10 + (s[i] - '0'), 1000000);
    scale += eneg ? -e : e;
  }
  if (i != s.size() || significant > 19) return false;
  if (digits == 0) {
    value = 0;
    return true;
  }
  // Trailing zeros of the digits move into the scale; what is left below the
  // point must then be nothing.
  while (digits % 10 == 0) {
    digits /= 10;
    ++scale;
  }
  if (scale < 0 || neg || scale > 9) return false;
  for (int64_t k = 0; k < scale; ++k) digits *= 10;
  if (digits > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  value = static_cast<int32_t>(digits);
  return true;
}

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
