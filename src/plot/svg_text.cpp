#include "plot/svg_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/numtext.h"

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

void appendXmlText(std::string& out, std::string_view t) {
  size_t i = 0;
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          // XML 1.0 allows no control characters but tab, line feed and return.
          if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            out += kReplacement;
          else
            out.push_back(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    }
    bool ok = len > 0 && i + len <= t.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(t[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      ok = cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE &&
           cp != 0xFFFF;
    }
    if (!ok) {
      out += kReplacement;
      ++i;
      continue;
    }
    out.append(t.substr(i, len));
    i += len;
  }
}

namespace plot {

// Coordinates with at most one decimal.
void num(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  long long t = std::llround(v * 10);
  if (t < 0) {
    out.push_back('-');
    t = -t;
  }
  appendInt(out, t / 10);
  if (t % 10) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + t % 10));
  }
}

void attr(std::string& out, const char* name, double v) {
  out.push_back(' ');
  out += name;
  out += "=\"";
  num(out, v);
  out.push_back('"');
}

// Values for people: 4 significant digits.
std::string value4(double v) {
  if (!std::isfinite(v)) return formatReal(v);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

std::string rangeText(std::string_view chrom, int32_t from, int32_t to) {
  std::string s(chrom);
  s.push_back(':');
  appendInt(s, from);
  s.push_back('-');
  appendInt(s, to);
  return s;
}

// Rough width of a line of sans-serif text, enough to keep labels apart.
double textWidth(std::string_view s, double fontSize) {
  size_t chars = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;  // count UTF-8 characters once
  return static_cast<double>(chars) * fontSize * 0.6;  // wide fonts have digits of 0.64 em
}

// <text x y [attrs]>escaped</text>; with maxWidth > 0, longer text gets a smaller font.
void text(std::string& out, double x, double y, std::string_view s, std::string_view attrs,
          double fontSize, double maxWidth) {
  out += "<text";
  attr(out, "x", x);
  attr(out, "y", y);
  if (!attrs.empty()) {
    out.push_back(' ');
    out += attrs;
  }
  // Too long for its room: a smaller font (rather than squeezed glyphs).
  if (maxWidth > 0 && fontSize > 0 && textWidth(s, fontSize) > maxWidth)
    fontSize = std::max(6.0, fontSize * maxWidth / textWidth(s, fontSize));
  if (fontSize > 0) attr(out, "font-size", fontSize);
  out.push_back('>');
  appendXmlText(out, s);
  out += "</text>\n";
}

void title(std::string& out, std::string_view s) {
  out += "<title>";
  appendXmlText(out, s);
  out += "</title>";
}

void line(std::string& out, double x1, double y1, double x2, double y2, std::string_view attrs) {
  out += "<line";
  attr(out, "x1", x1);
  attr(out, "y1", y1);
  attr(out, "x2", x2);
  attr(out, "y2", y2);
  out.push_back(' ');
  out += attrs;
  out += "/>\n";
}

void rect(std::string& out, double x, double y, double w, double h, std::string_view attrs,
          std::string_view tip) {
  out += "<rect";
  attr(out, "x", x);
  attr(out, "y", y);
  attr(out, "width", w);
  attr(out, "height", h);
  out.push_back(' ');
  out += attrs;
  if (tip.empty()) {
    out += "/>\n";
    return;
  }
  out.push_back('>');
  title(out, tip);
  out += "</rect>\n";
}

// Merged pixels as one path of dots: a zero-length segment per pixel drawn
// with a round cap, each move relative to the previous dot (few bytes each).
void dotPath(std::string& out, const std::vector<Pixel>& px, const char* colour, double size,
             std::string_view cls) {
  if (px.empty()) return;
  out += "<path class=\"";
  out += cls;
  out += "\" fill=\"none\" stroke=\"";
  out += colour;
  out += "\" stroke-linecap=\"round\"";
  attr(out, "stroke-width", size);
  out += " d=\"";
  Pixel prev{0, 0};
  for (size_t i = 0; i < px.size(); ++i) {
    if (i == 0) {
      out.push_back('M');
      appendInt(out, px[i].x);
      out.push_back(' ');
      appendInt(out, px[i].y);
    } else {
      if (i % 64 == 0) out.push_back('\n');  // keeps lines of a readable length
      out.push_back('m');
      appendInt(out, px[i].x - prev.x);
      const int32_t dy = px[i].y - prev.y;
      if (dy >= 0) out.push_back(' ');
      appendInt(out, dy);
    }
    out += "h0";
    prev = px[i];
  }
  out += "\"/>\n";
}

// A triangle pointing down with its tip at (x, tipY), size wide on each side.
void trianglePath(std::string& out, double x, double tipY, double size) {
  out += "M";
  num(out, x);
  out.push_back(' ');
  num(out, tipY);
  out += "l-";
  num(out, size);
  out += " -";
  num(out, size * 1.5);
  out += "h";
  num(out, size * 2);
  out += "z";
}

void triangleMark(std::string& out, double x, double tipY, double size, const char* colour,
                  std::string_view cls, std::string_view tip) {
  out += "<path class=\"";
  out += cls;
  out += "\" d=\"";
  trianglePath(out, x, tipY, size);
  out += "\" fill=\"";
  out += colour;
  out += "\">";
  title(out, tip);
  out += "</path>\n";
}

}  // namespace plot
