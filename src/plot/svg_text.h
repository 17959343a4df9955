// Pieces of SVG text: escaped text, numbers as coordinates, and the few
// elements the picture is made of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plot/layout.h"
#include "plot/page.h"

// Text safe inside XML content and attribute values: the five special
// characters become entities, control characters and invalid UTF-8 become
// U+FFFD.
void appendXmlText(std::string& out, std::string_view text);

namespace plot {

// Coordinates with at most one decimal.
void num(std::string& out, double v);
// ` name="v"`, v as a coordinate.
void attr(std::string& out, const char* name, double v);
// Values for people: 4 significant digits.
std::string value4(double v);
// "chrom:from-to"
std::string rangeText(std::string_view chrom, int32_t from, int32_t to);
// Rough width of a line of sans-serif text, enough to keep labels apart.
double textWidth(std::string_view s, double fontSize);

// <text x y [attrs]>escaped</text>; with maxWidth > 0, longer text gets a smaller font.
void text(std::string& out, double x, double y, std::string_view s, std::string_view attrs = {},
          double fontSize = 0, double maxWidth = 0);
void title(std::string& out, std::string_view s);
void line(std::string& out, double x1, double y1, double x2, double y2, std::string_view attrs);
// A rectangle, with a tooltip when tip is not empty.
void rect(std::string& out, double x, double y, double w, double h, std::string_view attrs,
          std::string_view tip = {});
// Merged pixels as one path of dots: a zero-length segment per pixel drawn
// with a round cap, each move relative to the previous dot (few bytes each).
void dotPath(std::string& out, const std::vector<Pixel>& px, const char* colour, double size,
             std::string_view cls);
// A triangle pointing down with its tip at (x, tipY), size wide on each side:
// the path data alone, and as a mark of its own with a tooltip.
void trianglePath(std::string& out, double x, double tipY, double size);
void triangleMark(std::string& out, double x, double tipY, double size, const char* colour,
                  std::string_view cls, std::string_view tip);

// A horizontal legend row: each call draws a sample mark and its words.
struct Legend {
  std::string& out;
  double x, y;
  void words(std::string_view s) {
    text(out, x, y + 4, s, "fill=\"#333\"", 11);
    x += textWidth(s, 11) + 22;
  }
  void band() {
    rect(out, x, y - 7, 10, 14, std::string("fill=\"") + kBand + "\" fill-opacity=\"0.3\"");
    x += 15;
  }
  void mark(const char* colour, double size) {
    out += "<path d=\"M";
    num(out, x + 5);
    out.push_back(' ');
    num(out, y);
    out += "h0\" stroke=\"";
    out += colour;
    out += "\" stroke-linecap=\"round\"";
    attr(out, "stroke-width", size);
    out += "/>\n";
    x += 13;
  }
  void stroke(const char* colour, double w, std::string_view extra = {}) {
    line(out, x, y, x + 20, y,
         std::string("stroke=\"") + colour + "\" stroke-width=\"" + value4(w) + "\" " +
             std::string(extra));
    x += 25;
  }
  void triangle(const char* colour, double size) {
    out += "<path d=\"";
    trianglePath(out, x + size, y + size * 0.7, size);
    out += "\" fill=\"";
    out += colour;
    out += "\"/>\n";
    x += size * 2 + 5;
  }
};

}  // namespace plot
