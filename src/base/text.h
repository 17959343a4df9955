// Character classes, letter case and trimming shared by the readers of
// numbers, rows and switches.
#pragma once

#include <string>
#include <string_view>

// White space as the C library's number conversions skip it around a number.
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A character that separates fields of whitespace-separated (aligned) rows.
inline bool isFieldBlank(char c) { return c == ' ' || c == '\t'; }

// Letter case as every name, keyword and word is matched ignoring it (column
// names, yes/no, the words of numbers, a leading "chr"): the ASCII letters
// alone, so that no byte of a UTF-8 text is ever taken for another.
inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && sameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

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
