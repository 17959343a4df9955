// Number texts: the conversions of base/numtext.h against the C library and
// against exact decimal arithmetic, the p-value fast path and screen against
// the general conversion, and the p-value reader against its documented rules.
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "base/numtext.h"
#include "fuzz/fuzz_support.h"
#include "io/pvalue.h"

namespace {

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Sign, digits with at most one point, an optional exponent: the forms the
// decimal conversions take. neg tells the sign, mantissa the digits without
// the point, point where it stood, exponent the exponent's digits.
struct Decimal {
  bool neg = false;
  std::string mantissa;
  size_t point = 0;
  bool expNeg = false;
  std::string exponent;
};

bool splitDecimal(std::string_view s, Decimal& d) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.neg = s[i++] == '-';
  for (; i < s.size() && digit(s[i]); ++i) d.mantissa += s[i];
  d.point = d.mantissa.size();
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && digit(s[i]); ++i) d.mantissa += s[i];
  if (d.mantissa.empty()) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.expNeg = s[i++] == '-';
    for (; i < s.size() && digit(s[i]); ++i) d.exponent += s[i];
    if (d.exponent.empty()) return false;
  }
  return i == s.size();
}

// The exact whole number a decimal text denotes, when it is one in
// 0..INT32_MAX (a negative zero included).
bool exactPosition(std::string_view text, int32_t& value) {
  Decimal d;
  if (!splitDecimal(trimmed(text), d)) return false;
  std::string m = d.mantissa;
  int64_t point = static_cast<int64_t>(d.point);
  size_t lead = 0;
  while (lead < m.size() && m[lead] == '0') ++lead;
  m.erase(0, lead);
  point -= static_cast<int64_t>(lead);
  if (m.empty()) {
    value = 0;
    return true;
  }
  while (m.back() == '0') m.pop_back();
  std::string e = d.exponent;
  e.erase(0, std::min(e.find_first_not_of('0'), e.size()));
  if (e.size() > 12) return false;  // far outside the range either way
  const int64_t exp = e.empty() ? 0 : std::stoll(e);
  point += d.expNeg ? -exp : exp;
  // value = 0.m * 10^point: whole when every digit lies before the point.
  if (point < static_cast<int64_t>(m.size()) || point > 10 || d.neg) return false;
  m.append(static_cast<size_t>(point) - m.size(), '0');
  const int64_t v = std::stoll(m);
  if (v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// A decimal integer in the 32-bit range, sign allowed.
bool exactInt(std::string_view text, int32_t& value) {
  std::string_view s = trimmed(text);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  for (char c : s)
    if (!digit(c)) return false;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  if (s.size() > 10) return false;
  int64_t v = std::stoll(std::string(s));
  if (neg) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool sameWord(std::string_view s, std::string_view lowerWord) {
  if (s.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : s[i];
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// The C library's reading of a decimal text: whether strtod takes all of it,
// its value and whether it is out of range.
struct LibcReading {
  bool whole = false;
  double value = 0.0;
  bool range = false;
};

LibcReading libcRead(std::string_view body) {
  LibcReading r;
  const std::string s(body);
  char* end = nullptr;
  errno = 0;
  r.value = std::strtod(s.c_str(), &end);
  r.range = errno == ERANGE;
  r.whole = !s.empty() && end == s.c_str() + s.size();
  return r;
}

void checkIntegers(std::string_view text) {
  int32_t v = -7, want = 0;
  const bool ok = parseInt(text, v);
  const bool expected = exactInt(text, want);
  FUZZ_CHECK(ok == expected, "parseInt " + shown(text));
  if (ok) FUZZ_CHECK(v == want, "parseInt " + shown(text) + " gives " + std::to_string(v));
  FUZZ_CHECK(toInt(text) == (ok ? v : 0), "toInt " + shown(text));

  int32_t pos = -7, exact = 0;
  const bool posOk = parsePosition(text, pos);
  const bool posExpected = exactPosition(text, exact);
  FUZZ_CHECK(posOk == posExpected, "parsePosition " + shown(text));
  if (posOk)
    FUZZ_CHECK(pos == exact, "parsePosition " + shown(text) + " gives " + std::to_string(pos));
}

void checkReals(std::string_view text) {
  double v = -7.0;
  const bool ok = parseDouble(text, v);
  const double t = toDouble(text);
  FUZZ_CHECK(sameBits(t, ok ? v : 0.0) || (std::isnan(t) && std::isnan(v)),
             "toDouble " + shown(text));
  if (ok) FUZZ_CHECK(isNumberText(text), "isNumberText " + shown(text));

  const std::string_view s = trimmed(text);
  std::string_view word = s;
  bool neg = false;
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    neg = word.front() == '-';
    word.remove_prefix(1);
  }
  if (sameWord(word, "nan")) {
    FUZZ_CHECK(ok && std::isnan(v), "parseDouble " + shown(text));
    return;
  }
  if (sameWord(word, "inf") || sameWord(word, "infinity")) {
    FUZZ_CHECK(ok && v == (neg ? -HUGE_VAL : HUGE_VAL), "parseDouble " + shown(text));
    return;
  }
  Decimal d;
  if (!splitDecimal(s, d)) {
    FUZZ_CHECK(!ok, "parseDouble takes " + shown(text));
    FUZZ_CHECK(!isNumberText(text), "isNumberText takes " + shown(text));
    return;
  }
  // A decimal text: the C library decides, out of range aside.
  const LibcReading r = libcRead(s);
  FUZZ_CHECK(r.whole, "strtod leaves part of " + shown(text));
  FUZZ_CHECK(isNumberText(text), "isNumberText " + shown(text));
  const bool inRange = !r.range || (r.value != 0.0 && std::isfinite(r.value));
  if (inRange) {
    FUZZ_CHECK(ok, "parseDouble refuses " + shown(text));
    FUZZ_CHECK(sameBits(v, r.value), "parseDouble " + shown(text) + " gives " + bitsOf(v) +
                                         ", strtod " + bitsOf(r.value));
  } else {
    FUZZ_CHECK(!ok, "parseDouble takes out-of-range " + shown(text) + " as " + bitsOf(v));
  }
}

// The fast conversion of p-values gives exactly what the general one gives.
void checkFastPath(std::string_view text) {
  double fast = -7.0, general = -7.0;
  const bool fastOk = convertPValue(text, fast);
  const bool generalOk = parseDouble(text, general);
  FUZZ_CHECK(fastOk == generalOk, "convertPValue " + shown(text));
  if (fastOk)
    FUZZ_CHECK(sameBits(fast, general) || (std::isnan(fast) && std::isnan(general)),
               "convertPValue " + shown(text) + " gives " + bitsOf(fast) + ", parseDouble " +
                   bitsOf(general));
}

void checkBelowRange(std::string_view text) {
  double strength = -7.0;
  const bool below = strengthBelowRange(text, strength);
  double v = 0.0;
  const bool converts = parseDouble(text, v);
  if (below) {
    FUZZ_CHECK(std::isfinite(strength) && strength > 300,
               "strengthBelowRange " + shown(text) + " gives " + bitsOf(strength));
    FUZZ_CHECK(!(converts && v >= DBL_MIN),
               "strengthBelowRange takes the normal double " + shown(text) + " = " + bitsOf(v));
    FUZZ_CHECK(!converts || v > 0, "strengthBelowRange takes " + shown(text) + " = " + bitsOf(v));
    if (converts) {
      // A subnormal keeps few bits: the strength may differ from its
      // logarithm by no more than its rounding allows.
      const double slack = std::log10(1.0 + std::ldexp(1.0, -1074) / v) + 1e-9;
      FUZZ_CHECK(std::fabs(strength + std::log10(v)) <= slack,
                 "strengthBelowRange " + shown(text) + " gives " + bitsOf(strength) +
                     " for the subnormal " + bitsOf(v));
    }
  }
  // A positive decimal text below the smallest double keeps its strength.
  Decimal d;
  const std::string_view s = trimmed(text);
  if (!converts && splitDecimal(s, d) && !d.neg &&
      d.mantissa.find_first_not_of('0') != std::string::npos) {
    const LibcReading r = libcRead(s);
    if (r.whole && r.range && r.value == 0.0) {
      FUZZ_CHECK(below, "strengthBelowRange refuses " + shown(text));
      FUZZ_CHECK(strength > 323,
                 "strengthBelowRange " + shown(text) + " gives " + bitsOf(strength));
    }
  }
}

// The screen and the reader under several limits; whatever follows the text
// in the buffer must not matter.
void checkReader(std::string_view text) {
  const double limits[] = {1.0,  0.5,  0.1,   0.05,  0.011,  0.001,
                           1e-5, 1e-8, 1e-10, 1e-12, 1e-300, 2.0};
  std::string buf;
  for (char after : {'0', '.', '\t'}) {
    buf.assign(text);
    buf.append(16, after);
    const std::string_view t(buf.data(), text.size());
    const char* end = buf.data() + buf.size();
    double v = 0.0;
    const bool converts = parseDouble(text, v);
    auto one = [&](double inlimit) {
      const PValueScreen screen(inlimit);
      if (screen.surelyAbove(t, end))
        FUZZ_CHECK(converts && v > inlimit, "the screen drops " + shown(text) + " at limit " +
                                                bitsOf(inlimit) + " (value " + bitsOf(v) + ")");
      for (bool log10p : {false, true}) {
        const PValueReader reader(inlimit, log10p);
        double got = -7.0, want = -7.0;
        const PValueFate fate = reader.read(t, end, got);
        const PValueFate expected = expectedPValueFate(text, inlimit, log10p, want);
        const auto what = [&] {
          return shown(text) + " limit " + bitsOf(inlimit) + (log10p ? " -log10p" : "") + ": " +
                 fateName(fate) + ", expected " + fateName(expected);
        };
        FUZZ_CHECK(fate == expected, what());
        if (fate == PValueFate::Kept)
          FUZZ_CHECK(sameBits(got, want),
                     what() + " strength " + bitsOf(got) + " vs " + bitsOf(want));
      }
    };
    for (double inlimit : limits) one(inlimit);
    // The value itself and its neighbours as the limit: the boundary.
    if (converts && v > 0 && std::isfinite(v)) {
      one(v);
      if (std::nextafter(v, 0.0) > 0) one(std::nextafter(v, 0.0));
      if (v < DBL_MAX) one(std::nextafter(v, HUGE_VAL));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkIntegers(text);
  checkReals(text);
  checkFastPath(text);
  checkBelowRange(text);
  checkReader(text);
  return 0;
}
