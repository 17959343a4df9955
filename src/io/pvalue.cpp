#include "io/pvalue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool strengthBelowRange(std::string_view s, double& strength) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);

  // The value is sig * 10^scale; 19 digits fit a 64-bit integer exactly.
  uint64_t sig = 0;
  int kept = 0;
  int64_t scale = 0;
  bool anyDigit = false;
  size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    anyDigit = true;
    const int d = s[i] - '0';
    if (sig == 0 && d == 0) continue;
    if (kept < 19) {
      sig = sig * 10 + static_cast<uint64_t>(d);
      ++kept;
    } else {
      ++scale;
    }
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isDigit(s[i]); ++i) {
      anyDigit = true;
      const int d = s[i] - '0';
      if (sig == 0 && d == 0) {
        --scale;
      } else if (kept < 19) {
        sig = sig * 10 + static_cast<uint64_t>(d);
        ++kept;
        --scale;
      }
    }
  }
  if (!anyDigit) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i == s.size() || !isDigit(s[i])) return false;
    int64_t e = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      e = std::min<int64_t>(e * 10 + (s[i] - '0'), 1000000000);
    }
    scale += neg ? -e : e;
  }
  if (i != s.size() || sig == 0) return false;
  // Extended precision keeps the digits of the mantissa's logarithm when the
  // exponent is added, so the result is the correctly rounded strength.
  const long double lg =
      std::log10(static_cast<long double>(sig)) + static_cast<long double>(scale);
  // Only values far below the smallest double convert to 0.0; the margin
  // keeps numbers that do convert (and overflowing ones) out.
  if (lg >= -300) return false;
  strength = static_cast<double>(-lg);
  return true;
}
