/*
 * Checks XML well-formedness in one recursive-descent pass over a byte string, and records each
 * element in a flat list. parseXml builds a Parser, and its run method goes through the text in
 * order. It first scans the whole text for bad UTF-8 or forbidden characters, then skips an
 * optional declaration, the blanks, comments and instructions before the root, the root element
 * itself, and the same items after it. element recurses for children and pushes each element
 * before its content, so the list keeps document order and children name their parent by index.
 * bad keeps only the first message; fail also clears ok and hands back the document.
 */
#include "support/xml_check.h"

#include <cstdint>

const std::string* XmlElement::attr(std::string_view key) const {
  for (const auto& [k, v] : attrs)
    if (k == key) return &v;
  return nullptr;
}

// Splits the class value on blanks without allocating and compares whole tokens. For "panel big"
// and cls "big", "panel" is skipped and "big" matches, while "panel-range" never matches "panel".
bool XmlElement::hasClass(std::string_view cls) const {
  const std::string* c = attr("class");
  if (!c) return false;
  std::string_view rest = *c;
  while (!rest.empty()) {
    const size_t b = rest.find_first_not_of(" \t\n\r");
    if (b == std::string_view::npos) break;
    rest.remove_prefix(b);
    // On the last token find_first_of gives npos, so min clamps the cut to the rest's length.
    const size_t e = std::min(rest.find_first_of(" \t\n\r"), rest.size());
    if (rest.substr(0, e) == cls) return true;
    rest.remove_prefix(e);
  }
  return false;
}

std::vector<const XmlElement*> XmlDoc::find(std::string_view name, std::string_view cls) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& e : elements)
    if ((name.empty() || e.name == name) && (cls.empty() || e.hasClass(cls))) found.push_back(&e);
  return found;
}

namespace {

// Tab, newline, carriage return and the ranges allowed here; surrogates and U+FFFE/U+FFFF fall
// outside every range.
bool xmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Only called after xmlChar accepted c, so c is at most 0x10FFFF and four bytes suffice. For
// example 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Offset of the first byte that is not valid UTF-8 or not an XML character,
// or npos.
size_t badCharacter(std::string_view t) {
  size_t i = 0;
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    size_t len = 1;
    uint32_t cp = c;
    // The lead byte fixes the length and supplies its payload bits; each continuation byte then
    // adds six bits.
    if (c >= 0x80) {
      if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
      } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
      } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
      } else {
        return i;
      }
      // A sequence cut off by the end of the text is reported at its lead byte, as in
      // "<a>\xC3</a>" where '<' follows.
      if (i + len > t.size()) return i;
      for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(t[i + k]);
        if ((cc & 0xC0) != 0x80) return i;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // The smallest value each length may encode. For example 0xC0 0x80 decodes to 0, which is
      // below 0x80 and so rejected.
      const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      if (cp < least) return i;  // overlong form
    }
    if (!xmlChar(cp)) return i;
    i += len;
  }
  return std::string_view::npos;
}

// Any byte with the high bit set is accepted, so non-ASCII names pass without checking which
// characters they hold.
bool nameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         (static_cast<unsigned char>(c) >= 0x80);
}
bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  XmlDoc run() {
    // Encoding is checked up front, so the later steps can treat the text as valid bytes.
    const size_t bad = badCharacter(t_);
    if (bad != std::string_view::npos) return fail(bad, "invalid UTF-8 or a character XML forbids");
    // The declaration is only recognised at byte 0 and is skipped up to the first "?>" without
    // reading its contents.
    if (t_.substr(0, 5) == "<?xml") {
      const size_t end = t_.find("?>");
      if (end == std::string_view::npos) return fail(0, "unterminated XML declaration");
      i_ = end + 2;
    }
    // On failure doc_ already holds the error and ok is still false.
    if (!misc()) return std::move(doc_);
    if (i_ >= t_.size() || t_[i_] != '<') return fail(i_, "no root element");
    if (!element(-1)) return std::move(doc_);
    if (!misc()) return std::move(doc_);
    if (i_ != t_.size()) return fail(i_, "content after the root element");
    doc_.ok = true;
    return std::move(doc_);
  }

 private:
  // Unlike bad, this one also clears ok and hands the document back, so it ends parsing.
  XmlDoc fail(size_t at, const std::string& what) {
    if (doc_.error.empty()) doc_.error = what + " at byte " + std::to_string(at);
    doc_.ok = false;
    return std::move(doc_);
  }
  bool bad(size_t at, const std::string& what) {
    if (doc_.error.empty()) doc_.error = what + " at byte " + std::to_string(at);
    return false;
  }

  void skipBlanks() {
    while (i_ < t_.size() && blank(t_[i_])) ++i_;
  }

  // Blanks, comments and processing instructions outside the root.
  bool misc() {
    for (;;) {
      skipBlanks();
      if (t_.substr(i_, 4) == "<!--") {
        if (!comment()) return false;
      } else if (t_.substr(i_, 2) == "<?") {
        if (!pi()) return false;
      } else if (t_.substr(i_, 2) == "<!") {
        // Comments were matched first, so only other declarations such as DOCTYPE reach this
        // branch.
        return bad(i_, "DOCTYPE or other declaration not supported");
      } else {
        return true;
      }
    }
  }

  bool comment() {
    // The first "--" after "<!--" must begin "-->". In "<!-- x -- y -->" it is the inner "--", so
    // the comment is rejected.
    const size_t end = t_.find("--", i_ + 4);
    if (end == std::string_view::npos) return bad(i_, "unterminated comment");
    if (t_.substr(end, 3) != "-->") return bad(end, "'--' inside a comment");
    i_ = end + 3;
    return true;
  }

  bool pi() {
    // Skips to the first "?>" and does not check the target name.
    const size_t end = t_.find("?>", i_ + 2);
    if (end == std::string_view::npos) return bad(i_, "unterminated processing instruction");
    i_ = end + 2;
    return true;
  }

  bool name(std::string& out) {
    if (i_ >= t_.size() || !nameStart(t_[i_])) return bad(i_, "expected a name");
    const size_t b = i_;
    while (i_ < t_.size() && nameChar(t_[i_])) ++i_;
    out.assign(t_.substr(b, i_ - b));
    return true;
  }

  // A reference at i_ ('&'), appended resolved.
  bool reference(std::string& out) {
    const size_t semi = t_.find(';', i_);
    // Besides a missing ';', a ';' more than 12 bytes away counts as a bare '&', so "fish & chips"
    // fails here.
    if (semi == std::string_view::npos || semi - i_ > 12) return bad(i_, "bare '&'");
    const std::string_view ref = t_.substr(i_ + 1, semi - i_ - 1);
    if (ref == "amp")
      out.push_back('&');
    else if (ref == "lt")
      out.push_back('<');
    else if (ref == "gt")
      out.push_back('>');
    else if (ref == "quot")
      out.push_back('"');
    else if (ref == "apos")
      out.push_back('\'');
    else if (ref.size() >= 2 && ref[0] == '#') {
      // Only a lowercase 'x' marks hex; "&#X41;" falls to decimal and fails on 'X'.
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return bad(i_, "empty character reference");
      uint32_t v = 0;
      for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        else
          return bad(i_, "bad character reference");
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        // Checked after every digit, so v stays within 0x10FFFF*16 and cannot overflow 32 bits.
        if (v > 0x10FFFF) return bad(i_, "character reference out of range");
      }
      // Catches references such as "&#0;" that name a character XML forbids.
      if (!xmlChar(v)) return bad(i_, "character reference to a character XML forbids");
      appendUtf8(out, v);
    } else {
      return bad(i_, "unknown entity '&" + std::string(ref) + ";'");
    }
    i_ = semi + 1;
    return true;
  }

  // Called with i_ on '<'; parent is the enclosing element's index, or -1 for the root. The
  // element is later reached through doc_.elements[self] and not through a reference, because
  // pushing children can reallocate the vector.
  bool element(int parent) {
    ++i_;  // '<'
    XmlElement e;
    e.parent = parent;
    if (!name(e.name)) return false;
    // No element is pushed while the attributes are read, so the push below lands at exactly this
    // index.
    const int self = static_cast<int>(doc_.elements.size());
    for (;;) {
      const size_t before = i_;
      skipBlanks();
      if (i_ >= t_.size()) return bad(i_, "unterminated start tag");
      if (t_[i_] == '/' || t_[i_] == '>') break;
      // If no blank was skipped before an attribute, it touches the previous one, as in
      // x="1"y="2".
      if (i_ == before) return bad(i_, "attributes must be separated by blanks");
      std::string key, value;
      if (!name(key)) return false;
      skipBlanks();
      if (i_ >= t_.size() || t_[i_] != '=') return bad(i_, "attribute '" + key + "' without '='");
      ++i_;
      skipBlanks();
      if (i_ >= t_.size() || (t_[i_] != '"' && t_[i_] != '\''))
        return bad(i_, "attribute '" + key + "' not quoted");
      const char quote = t_[i_++];
      for (;;) {
        if (i_ >= t_.size()) return bad(i_, "unterminated attribute value");
        const char c = t_[i_];
        if (c == quote) break;
        if (c == '<') return bad(i_, "'<' in an attribute value");
        if (c == '&') {
          if (!reference(value)) return false;
        } else {
          value.push_back(c);
          ++i_;
        }
      }
      ++i_;
      // The repeat check runs after the value is read, so the reported offset is past the closing
      // quote.
      if (e.attr(key)) return bad(i_, "attribute '" + key + "' repeated");
      e.attrs.emplace_back(std::move(key), std::move(value));
    }
    doc_.elements.push_back(std::move(e));
    // The loop above only breaks on '/' or '>', so one of them is here.
    if (t_[i_] == '/') {
      if (t_.substr(i_, 2) != "/>") return bad(i_, "expected '/>'");
      i_ += 2;
      return true;
    }
    ++i_;  // '>'
    for (;;) {
      if (i_ >= t_.size()) return bad(i_, "element '" + doc_.elements[self].name + "' not closed");
      const char c = t_[i_];
      if (c == '<') {
        if (t_.substr(i_, 2) == "</") {
          i_ += 2;
          std::string closing;
          if (!name(closing)) return false;
          skipBlanks();
          if (i_ >= t_.size() || t_[i_] != '>') return bad(i_, "expected '>'");
          ++i_;
          // A mismatch such as "<a><b></a>" is caught in b, which sees "</a>".
          if (closing != doc_.elements[self].name)
            return bad(i_, "'" + doc_.elements[self].name + "' closed by '" + closing + "'");
          return true;
        }
        if (t_.substr(i_, 4) == "<!--") {
          if (!comment()) return false;
        } else if (t_.substr(i_, 9) == "<![CDATA[") {
          const size_t end = t_.find("]]>", i_ + 9);
          if (end == std::string_view::npos) return bad(i_, "unterminated CDATA");
          // CDATA is copied as-is, with no reference resolution, so "<raw>" stays literal.
          doc_.elements[self].text.append(t_.substr(i_ + 9, end - i_ - 9));
          i_ = end + 3;
        } else if (t_.substr(i_, 2) == "<?") {
          if (!pi()) return false;
        } else if (t_.substr(i_, 2) == "<!") {
          return bad(i_, "declaration inside an element");
        } else if (!element(self)) {
          return false;
        }
      } else if (c == '&') {
        std::string resolved;
        if (!reference(resolved)) return false;
        doc_.elements[self].text += resolved;
      } else {
        // "]]>" may only end a CDATA section, never appear in plain text.
        if (t_.substr(i_, 3) == "]]>") return bad(i_, "']]>' in character data");
        doc_.elements[self].text.push_back(c);
        ++i_;
      }
    }
  }

  std::string_view t_;
  size_t i_ = 0;
  XmlDoc doc_;
};

}  // namespace

XmlDoc parseXml(std::string_view text) { return Parser(text).run(); }
