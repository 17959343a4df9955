// Character classes and trimming shared by the readers of numbers and rows.
#pragma once

#include <string_view>

// White space as the C library's number conversions skip it around a number.
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A character that separates fields of whitespace-separated (aligned) rows.
inline bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }

// The text without white space (isSpace) at either end.
inline std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}
