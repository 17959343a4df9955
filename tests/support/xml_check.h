// A small XML well-formedness checker for tests of generated documents:
// balanced tags, quoted attributes without repeats, only the five predefined
// entities or numeric ones, valid UTF-8 with no characters XML forbids, one
// root element. No DOCTYPE, no namespaces checks, no validation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;  // values with references resolved
  std::string text;  // character data directly inside it, references resolved
  int parent = -1;   // index in XmlDoc::elements, -1 for the root

  // The attribute's value, or nullptr.
  const std::string* attr(std::string_view key) const;
  // Whether the class attribute lists cls among its blank-separated names.
  bool hasClass(std::string_view cls) const;
};

struct XmlDoc {
  bool ok = false;
  std::string error;                 // the first problem found, with its byte offset
  std::vector<XmlElement> elements;  // in document order; the root first

  // Elements with this name (any name when empty) and class (any when empty).
  std::vector<const XmlElement*> find(std::string_view name, std::string_view cls = {}) const;
  size_t count(std::string_view name, std::string_view cls = {}) const {
    return find(name, cls).size();
  }
};

XmlDoc parseXml(std::string_view text);
