#include "io/pvalue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool strengthBelowRange(std::string_view s, double& strength) {
  s = trim(s);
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
  // Far inside the range, or above it (overflowing texts included).
  if (lg >= -300) return false;
  // A value that converts to a normal double (down to about 2.2e-308) has
  // its strength from that double; only the rest lies below the range.
  double v = 0.0;
  if (parseDouble(s, v) && v >= DBL_MIN) return false;
  strength = static_cast<double>(-lg);
  return true;
}

PValueScreen::PValueScreen(double inlimit) {
  wholeAbove_ = 1.0 > inlimit;
  static constexpr double kBound[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
  for (int z = 0; z < 10 && kBound[z] > inlimit; ++z) maxZeros_ = z;
}

PValueReader::PValueReader(double inlimit, bool log10p, bool strengthsAbove)
    : inlimit_(inlimit),
      log10p_(log10p),
      strengthsAbove_(strengthsAbove),
      screened_(!log10p && !strengthsAbove),
      minStrength_(-std::log10(inlimit)),
      screen_(inlimit) {
  // Nothing is told from its digits alone until the places are worked out.
  for (int32_t& f : firstAbove_) f = std::numeric_limits<int32_t>::max();
  if (strengthsAbove_ && !log10p_) {
    int32_t offset = 0, count = 10;
    for (size_t len = 3; len <= 2 + kShortDigits; ++len) {
      // The first place of this length converted to a value above the limit.
      int32_t lo = offset, hi = offset + count;
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        double strength = 0;
        if (convert(shortTextOf(mid), strength) == PValueFate::AboveLimit)
          hi = mid;
        else
          lo = mid + 1;
      }
      firstAbove_[len] = lo < offset + count ? lo : std::numeric_limits<int32_t>::max();
      offset += count;
      count *= 10;
    }
    indexed_ = true;
  }
}

// Short text i as its digits: v of them after "0.", v below tens = 10^digits.
PValueReader::ShortDigits PValueReader::digitsOf(int32_t i) {
  ShortDigits d{1, i, 10};
  while (d.value >= d.tens) {
    d.value -= d.tens;
    d.tens *= 10;
    ++d.digits;
  }
  return d;
}

std::string PValueReader::shortTextOf(int32_t i) {
  const ShortDigits d = digitsOf(i);
  std::string text = "0." + std::string(static_cast<size_t>(d.digits), '0');
  for (int32_t v = d.value, k = d.digits - 1; k >= 0; v /= 10, --k)
    text[2 + static_cast<size_t>(k)] = static_cast<char>('0' + v % 10);
  return text;
}

double PValueReader::shortStrength(int32_t i) {
  // The text's value v / 10^k: both exact, so their quotient is the double
  // nearest the decimal, as converting the text gives it.
  const ShortDigits d = digitsOf(i);
  return -std::log10(static_cast<double>(d.value) / static_cast<double>(d.tens));
}

PValueFate PValueReader::convert(std::string_view text, double& strength) const {
  double value = 0.0;
  if (log10p_) {
    if (!convertPValue(text, value) || std::isnan(value) || value == HUGE_VAL)
      return PValueFate::Unusable;
    if (!(value >= minStrength_)) {
      strength = value >= 0 ? value : std::numeric_limits<double>::quiet_NaN();
      return PValueFate::AboveLimit;
    }
    strength = value > 0 ? value : 0.0;
    return PValueFate::Kept;
  }
  if (!convertPValue(text, value)) {
    // Too small for a double; the text still holds its strength.
    return strengthBelowRange(text, strength) ? PValueFate::Kept : PValueFate::Unusable;
  }
  if (!(value > 0)) return PValueFate::Unusable;  // zero, negative or NaN
  if (!(value <= inlimit_)) {
    if (strengthsAbove_)
      strength = value <= 1 ? -std::log10(value) : std::numeric_limits<double>::quiet_NaN();
    return PValueFate::AboveLimit;
  }
  // Below the normal range the double has lost digits that the text still has.
  if (value < DBL_MIN && strengthBelowRange(text, strength)) return PValueFate::Kept;
  strength = -std::log10(value);
  return PValueFate::Kept;
}
