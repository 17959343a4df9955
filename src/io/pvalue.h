// Reading p-values, including those written below the double range.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/numtext.h"

// Converts the plain forms p-values are written in ("0.5609", "3.2e-07")
// faster than parseDouble, to the same value: with at most 15 digits and a
// decimal exponent within 22, the digits and the power of ten are exact
// doubles, so one correctly rounded division or product gives the correctly
// rounded value. Everything else goes through parseDouble. False when the
// text is not a number.
inline bool convertPValue(std::string_view text, double& value) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* s = text.data();
  const char* const end = s + text.size();
  uint64_t sig = 0;
  int digits = 0, scale = 0;
  for (; s < end && static_cast<unsigned char>(*s - '0') < 10; ++s, ++digits) {
    sig = sig * 10 + static_cast<unsigned>(*s - '0');
  }
  if (s < end && *s == '.') {
    for (++s; s < end && static_cast<unsigned char>(*s - '0') < 10; ++s, ++digits, --scale) {
      sig = sig * 10 + static_cast<unsigned>(*s - '0');
    }
  }
  if (digits == 0 || digits > 15) return parseDouble(text, value);
  if (s < end && (*s == 'e' || *s == 'E')) {
    ++s;
    bool neg = false;
    if (s < end && (*s == '-' || *s == '+')) neg = *s++ == '-';
    if (s == end || end - s > 3) return parseDouble(text, value);
    int e = 0;
    for (; s < end && static_cast<unsigned char>(*s - '0') < 10; ++s) e = e * 10 + (*s - '0');
    scale += neg ? -e : e;
  }
  if (s != end || scale < -22 || scale > 22) return parseDouble(text, value);
  const double v = static_cast<double>(sig);
  value = scale < 0 ? v / kPow10[-scale] : v * kPow10[scale];
  return true;
}

// The value of a p-value text as toDouble reads it (0.0 when it does not convert).
inline double readPValue(std::string_view text) {
  double v = 0.0;
  return convertPValue(text, v) ? v : 0.0;
}

// A quick test that most p-values lie above the limit, without converting
// them: a plain decimal such as 0.5609 or 0.0213 is at least 10^-(z+1), z
// being its zeros after the point, and 1 or more when its first digit is not 0.
// Rounding to double is monotone, so such a bound above the limit is exact.
class PValueScreen {
 public:
  explicit PValueScreen(double inlimit);
  // True only when the text converts to a value above inlimit. The bytes from
  // the end of text up to readableEnd may be read (never used).
  bool surelyAbove(std::string_view text, const char* readableEnd) const;

 private:
  bool wholeAbove_ = false;  // 1 > inlimit
  int maxZeros_ = -1;        // 10^-(z+1) > inlimit for every z <= maxZeros_
};

inline bool PValueScreen::surelyAbove(std::string_view text, const char* readableEnd) const {
  const size_t n = text.size();
  const char* s = text.data();
  if (n == 0 || n > 16 || readableEnd - s < 16) return false;
#if defined(__SSE2__)
  // Only digits and exactly one point, or only digits: no sign, exponent or
  // other text that would convert differently.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
  const auto live = static_cast<unsigned>((1u << n) - 1);
  const auto digits = static_cast<unsigned>(_mm_movemask_epi8(digit)) & live;
  const auto points =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) & live;
  if ((digits | points) != live || (points & (points - 1)) != 0) return false;
  if (s[0] != '0') return s[0] != '.' && wholeAbove_;
  if (n < 3 || points != 2u) return false;  // "0" alone, or not "0.ddd"
  // The first nonzero digit after "0." decides the bound.
  const unsigned nonzero =
      digits & ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'))));
  if (nonzero == 0) return false;
  const int zeros = __builtin_ctz(nonzero) - 2;
  return zeros <= maxZeros_;
#else
  (void)s;
  return false;
#endif
}

// For a p-value text whose value lies below the normal double range (it
// converts to 0.0, or to a subnormal with few significant bits): when it is a
// valid positive decimal number (1e-400, 2.5e-350), sets strength to its minus
// decimal logarithm, taken from the digits and exponent of the text, and
// returns true. Zero, negative, larger or invalid text: false.
bool strengthBelowRange(std::string_view text, double& strength);

// What becomes of a row by its p-value text.
enum class PValueFate { Kept, Unusable, AboveLimit };

// Reads the p-value column of the rows, as p-values or as -log10 p. A
// p-value must be a positive number (a text below the double range, such as
// 1e-400, is one); it is kept when it is at most the inclusion limit, with
// strength -log10 p. A -log10 p value must be a number below +infinity; it
// is kept when it reaches -log10 of the limit, a negative one counting as 0.
//
// With strengthsAbove, a value above the limit is converted too: its
// strength is set when it is a p-value of at most 1 (a -log10 p of at least
// 0), else NaN. Without it, most such values are told apart unconverted.
class PValueReader {
 public:
  PValueReader(double inlimit, bool log10p, bool strengthsAbove = false);
  // The bytes from the end of text up to readableEnd may be read (never used).
  PValueFate read(std::string_view text, const char* readableEnd, double& strength) const {
    // Most rows of a genome-wide file end here, unconverted.
    if (screened_ && screen_.surelyAbove(text, readableEnd)) return PValueFate::AboveLimit;
    return convert(text, strength);
  }
  // The same with strengthsAbove, but a short p-value text above the limit
  // ("0.d" to "0.ddddd") is told from its digits alone, not converted:
  // shortText is then its place among the short texts (its strength is
  // shortStrength(shortText)); else shortText is -1 and the text is read as
  // read() reads it.
  [[gnu::always_inline]] PValueFate readIndexed(std::string_view text, const char* readableEnd,
                                                double& strength, int32_t& shortText) const {
    if (indexed_) {
      const int32_t i = shortTextIndex(text, readableEnd);
      if (i >= 0 && i >= firstAbove_[text.size()]) {
        shortText = i;
        return PValueFate::AboveLimit;
      }
    }
    shortText = -1;
    return read(text, readableEnd, strength);
  }
  // The strength of short text i above the limit, as read() gives it.
  static double shortStrength(int32_t i);
  static constexpr size_t kShortTexts = 111110;

  // "0.d" to "0.ddddd": a place of its own in a table of 111,110; else -1.
  // The bytes from the end of text up to readableEnd may be read.
  static int32_t shortTextIndex(std::string_view text, const char* readableEnd) {
    const size_t n = text.size();
    if (n < 3 || n > 2 + kShortDigits) return -1;
    static constexpr int32_t kOffset[] = {0, 0, 10, 110, 1110, 11110};
    if (readableEnd - text.data() < 8) {
      if (text[0] != '0' || text[1] != '.') return -1;
      int32_t v = 0;
      for (size_t k = 2; k < n; ++k) {
        const unsigned d = static_cast<unsigned char>(text[k]) - unsigned{'0'};
        if (d > 9) return -1;
        v = v * 10 + static_cast<int32_t>(d);
      }
      return kOffset[n - 2] + v;
    }
    // The eight bytes at once: the digits moved to the top bytes, the
    // others cleared (leading zeros), then summed in pairs, fours, eights.
    uint64_t w;
    std::memcpy(&w, text.data(), 8);
    if ((w & 0xFFFF) != 0x2E30) return -1;  // "0."
    w <<= 8 * (8 - n);
    const uint64_t live = ~uint64_t{0} << (8 * (10 - n));
    const uint64_t x = w & live;
    const uint64_t over = x + (0x4646464646464646 & live);
    const uint64_t under = x - (0x3030303030303030 & live);
    if (((over | under) & 0x8080808080808080 & live) != 0) return -1;
    uint64_t d = under;
    d = d * 10 + (d >> 8);
    d = (((d & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((d >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
        32;
    return kOffset[n - 2] + static_cast<int32_t>(d);
  }

 private:
  static constexpr size_t kShortDigits = 5;

  PValueFate convert(std::string_view text, double& strength) const;
  // Short text i as the text it stands for.
  struct ShortDigits {
    int32_t digits, value, tens;
  };
  static ShortDigits digitsOf(int32_t i);
  static std::string shortTextOf(int32_t i);

  double inlimit_;
  bool log10p_;
  bool strengthsAbove_;
  bool screened_;       // the quick test applies
  double minStrength_;  // -log10 inlimit: the same rows as p <= inlimit
  PValueScreen screen_;
  // With strengthsAbove (p-values): for the short texts of each length
  // (3 to 7 bytes), the first place whose value lies above the limit. A
  // fixed number of digits converts to doubles in the order of their values,
  // so every later place of that length lies above it too. A text that is
  // not short has place -1, below every entry.
  bool indexed_ = false;
  int32_t firstAbove_[8] = {};
};
