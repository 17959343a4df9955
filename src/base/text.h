// Character classes and trimming shared by the readers of numbers and rows.
#pragma once

#include <string>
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

// Appends text as one cell of a tab-separated table: a tab, line feed or
// carriage return in it is written as the two characters \t, \n or \r, so
// that no name or label can split a row. Nothing else changes (a backslash
// stays as it is).
inline void appendCell(std::string& out, std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\n' && c != '\r') continue;
    out.append(text.substr(from, i - from));
    out.push_back('\\');
    out.push_back(c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
    from = i + 1;
  }
  out.append(text.substr(from));
}
