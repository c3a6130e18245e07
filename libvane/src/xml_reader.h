#ifndef NV_XML_READER_H
#define NV_XML_READER_H

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace NV {

// The whole file as text; throws when it cannot be read or holds more than
// the largest text the engine reads (what names the kind of file).
std::string readTextFile(const std::string &path, const std::string &what);
// The same from a stream already open, read to its end (path names it).
std::string readText(std::istream &in, const std::string &path, const std::string &what);

// One XML text read strictly: every problem becomes a ParsingException that
// names the source, the line and the problem. The text must outlive it.
class XmlReader {
 public:
   static constexpr std::size_t maxTextSize = 64u << 20;

   XmlReader(std::string source, const char *text, std::size_t size);

   // The single top element, which must bear this name.
   pugi::xml_node root(const char *name) const;

   [[noreturn]] void fail(pugi::xml_node at, const std::string &problem) const;
   // The element may hold only child elements of these names (and blank text).
   void expectChildren(pugi::xml_node element, std::initializer_list<std::string_view> names) const;
   // The element may hold only text.
   std::string text(pugi::xml_node element) const;
   // The element bears the required attributes and no others but the optional ones.
   void expectAttributes(pugi::xml_node element, std::initializer_list<std::string_view> required,
                         std::initializer_list<std::string_view> optional = {}) const;
   std::string nonEmpty(pugi::xml_node element, const char *attribute) const;
   long integer(pugi::xml_node element, const char *attribute, long low, long high, long fallback) const;
   double real(pugi::xml_node element, const char *attribute) const;
   bool flag(pugi::xml_node element, const char *attribute, bool fallback) const;

 private:
   int lineAt(std::ptrdiff_t offset) const;

   std::string source;
   const char *data;
   std::size_t size;
   pugi::xml_document doc;
};

}  // namespace NV

#endif
