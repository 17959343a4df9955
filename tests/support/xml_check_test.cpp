/*
 * Runs parseXml both ways: broken inputs that must come back with ok false, and one well-formed
 * SVG-like document whose elements, attributes, class lookups and resolved text are checked.
 */
#include "support/xml_check.h"

#include <gtest/gtest.h>

#include <string>

// The checker must fail on what it is meant to catch, or the picture tests
// would pass on broken documents.
TEST(XmlCheck, RejectsMalformedDocuments) {
  // Each entry breaks one rule. For example "" has no root, and "<a x=\"1\"y=\"2\"/>" lacks the
  // blank between attributes.
  const char* bad[] = {
      "",
      "<a>",
      "<a><b></a></b>",
      "<a></b>",
      "<a x=1/>",
      "<a x=\"1\" x=\"2\"/>",
      "<a x=\"1\"y=\"2\"/>",
      "<a x=\"<\"/>",
      "<a x=\"1/>",
      "<a>&nbsp;</a>",
      "<a>fish & chips</a>",
      "<a>&#0;</a>",
      "<a>&#x110000;</a>",
      "<a/><b/>",
      "<a/>text",
      "text<a/>",
      "<a>\xff</a>",
      "<a>\xC3</a>",
      "<a>\x01</a>",
      "<a>]]></a>",
      "<a><!-- x -- y --></a>",
      "<!DOCTYPE a><a/>",
      "<1a/>",
  };
  for (const char* doc : bad) EXPECT_FALSE(parseXml(doc).ok) << doc;
}

TEST(XmlCheck, ReadsWellFormedDocuments) {
  const XmlDoc doc = parseXml(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n"
      "<svg a='1' b=\"x &amp; &lt;y&gt; &quot;&apos;\">\n"
      "<g class=\"panel big\"><text class=\"t\">caf\xC3\xA9 &#233;&#xE9;<![CDATA[<raw>]]></text>"
      "<rect class=\"panel-range\"/></g>\n"
      "<g class=\"panel\"/><?pi x?></svg>\n");
  ASSERT_TRUE(doc.ok) << doc.error;
  // svg, g, text, rect and the second g; the declaration, comment and processing instruction add
  // no elements.
  ASSERT_EQ(doc.elements.size(), 5u);
  EXPECT_EQ(*doc.elements[0].attr("b"), "x & <y> \"'");
  EXPECT_EQ(doc.count("g", "panel"), 2u);
  EXPECT_EQ(doc.count("", "panel"), 2u);  // "panel-range" is another class
  EXPECT_EQ(doc.count("g"), 2u);
  EXPECT_EQ(doc.count("rect"), 1u);
  const auto t = doc.find("text", "t");
  ASSERT_EQ(t.size(), 1u);
  // The raw bytes, &#233; and &#xE9; all give C3 A9, and the CDATA text is kept verbatim.
  EXPECT_EQ(t[0]->text, "caf\xC3\xA9 \xC3\xA9\xC3\xA9<raw>");
  // Index 1 is the first g, since svg at index 0 is the root.
  EXPECT_EQ(t[0]->parent, 1);
}
