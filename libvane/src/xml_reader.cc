/*
 * Loads text into memory and reads it as XML so strictly that anything unexpected ends in an
 * exception. The constructor parses the caller's buffer with pugixml; a caller then fetches the
 * top element and checks or converts the attributes, children and text below it. Problems found at
 * a node go through one function, which puts the source and the line before the message. Lines are
 * worked out afterwards by counting newlines in the caller's buffer, which is kept as a bare
 * pointer, so its bytes must also stay unchanged.
 */
#include "xml_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "BaseException.h"
#include "system_reason.h"

namespace NV {

namespace {

// These four characters are what XML counts as white space. Empty text is blank too, since all_of
// holds for an empty range.
bool blank(std::string_view text) {
   return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

bool isText(pugi::xml_node node) { return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata; }

std::string tag(pugi::xml_node element) { return std::string("<") + element.name() + ">"; }

}  // namespace

std::string readTextFile(const std::string &path, const std::string &what) {
   // Cleared so that an error number left by an earlier call cannot pass for the cause of this
   // one.
   errno = 0;
   std::ifstream in(path, std::ios::binary);
   if (!in)
      throw new GeneralException("Cannot open " + what + " file '" + path + "'" + systemReason(), __FILE__, __LINE__);
   return readText(in, path, what);
}

std::string readText(std::istream &in, const std::string &path, const std::string &what) {
   std::string text;
   errno = 0;
   char block[65536];
   // The last block usually comes up short, which sets failbit although bytes arrived; gcount()
   // lets the loop take them. A file of 70000 bytes gives 65536, then 4464, then 0, which ends it.
   while (in.read(block, sizeof block) || in.gcount() > 0) {
      text.append(block, static_cast<std::size_t>(in.gcount()));
      // Checked after each block, so an oversized stream is given up at most one block past the
      // limit. Exactly 64 MiB still passes.
      if (text.size() > XmlReader::maxTextSize)
         throw new GeneralException("The " + what + " file '" + path + "' is larger than " +
                                        std::to_string(XmlReader::maxTextSize >> 20) + " MiB",
                                    __FILE__, __LINE__);
   }
   // Reaching the end sets only eofbit and failbit. With badbit the stream itself failed, and the
   // text may be cut short.
   if (in.bad())
      throw new GeneralException("Cannot read " + what + " file '" + path + "'" + systemReason(), __FILE__, __LINE__);
   return text;
}

XmlReader::XmlReader(std::string source, const char *text, std::size_t size)
    : source(std::move(source)), data(text), size(size) {
   // The parameter named source has been moved from by now, so the messages here must use the
   // member.
   if (size > maxTextSize)
      throw new ParsingException(this->source + ": larger than " + std::to_string(maxTextSize >> 20) + " MiB");
   // Line ends are kept as they are, so that texts read back exactly.
   const unsigned options = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
   // White space alone is kept where it is the sole content of an element and dropped between
   // elements. load_buffer parses its own copy, so the caller's bytes stay intact for lineAt.
   const pugi::xml_parse_result result = doc.load_buffer(text, size, options, pugi::encoding_utf8);
   if (!result) throw new ParsingException(this->source + ", line " + std::to_string(lineAt(result.offset)) +
                                           ": malformed XML (" + result.description() + ")");
}

int XmlReader::lineAt(std::ptrdiff_t offset) const {
   const std::size_t end = std::min(size, static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
   return 1 + static_cast<int>(std::count(data, data + end, '\n'));
}

// pugixml keeps no offset for attributes, so a problem with one is reported at its element.
void XmlReader::fail(pugi::xml_node at, const std::string &problem) const {
   throw new ParsingException(source + ", line " + std::to_string(lineAt(at.offset_debug())) + ": " + problem);
}

pugi::xml_node XmlReader::root(const char *name) const {
   pugi::xml_node top;
   for (pugi::xml_node node : doc.children()) {
      if (isText(node) && blank(node.value())) continue;
      // With these parse options comments, declarations and processing instructions never enter
      // the tree, so they need no case here.
      if (node.type() != pugi::node_element) fail(node, "text outside the <" + std::string(name) + "> element");
      if (top) fail(node, "a second top element " + tag(node));
      top = node;
   }
   if (!top) throw new ParsingException(source + ": no <" + name + "> element");
   if (std::string_view(top.name()) != name) fail(top, "the top element is " + tag(top) + ", not <" + name + ">");
   return top;
}

// Order, repeats and missing children are not checked; a caller that cares must do so itself.
void XmlReader::expectChildren(pugi::xml_node element, std::initializer_list<std::string_view> names) const {
   for (pugi::xml_node child : element.children()) {
      if (isText(child)) {
         if (!blank(child.value())) fail(child, "unexpected text in " + tag(element));
      } else if (std::find(names.begin(), names.end(), child.name()) == names.end()) {
         fail(child, "unknown element " + tag(child) + " in " + tag(element));
      }
   }
}

// A CDATA section makes a node of its own, so the pieces are joined: "a" followed by a CDATA "b"
// gives "ab". An empty element gives an empty string.
std::string XmlReader::text(pugi::xml_node element) const {
   std::string content;
   for (pugi::xml_node child : element.children()) {
      if (!isText(child)) fail(child, "unknown element " + tag(child) + " in " + tag(element));
      content += child.value();
   }
   return content;
}

void XmlReader::expectAttributes(pugi::xml_node element, std::initializer_list<std::string_view> required,
                                 std::initializer_list<std::string_view> optional) const {
   for (pugi::xml_attribute a : element.attributes()) {
      const std::string_view name = a.name();
      if (std::find(required.begin(), required.end(), name) == required.end() &&
          std::find(optional.begin(), optional.end(), name) == optional.end())
         fail(element, "unknown attribute '" + std::string(name) + "' on " + tag(element));
      // pugixml accepts a repeated attribute, and its lookup by name returns the first, so without
      // this check the second would be ignored silently.
      for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
         if (name == b.name()) fail(element, "attribute '" + std::string(name) + "' repeated on " + tag(element));
   }
   for (std::string_view name : required)
      if (!element.attribute(std::string(name).c_str()))
         fail(element, tag(element) + " lacks the attribute '" + std::string(name) + "'");
}

// A missing attribute also has an empty value, so it is refused here with the same message as an
// empty one.
std::string XmlReader::nonEmpty(pugi::xml_node element, const char *attribute) const {
   std::string value = element.attribute(attribute).value();
   if (value.empty()) fail(element, "empty attribute '" + std::string(attribute) + "' on " + tag(element));
   return value;
}

// The fallback is returned without a range check, so it may lie outside low to high and mark an
// absent attribute.
long XmlReader::integer(pugi::xml_node element, const char *attribute, long low, long high, long fallback) const {
   const pugi::xml_attribute a = element.attribute(attribute);
   if (!a) return fallback;
   const std::string_view text = a.value();
   long value = 0;
   const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
   // The number must use up the whole text: "12x" stops at the x and is refused. So are a leading
   // blank or plus sign, and a number too large for long.
   if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
      fail(element, "attribute '" + std::string(attribute) + "' of " + tag(element) + " must be a whole number from " +
                        std::to_string(low) + " to " + std::to_string(high) + ", not '" + std::string(text) + "'");
   return value;
}

// An absent attribute reads as 0.0, just like a written 0; a caller that must tell them apart has
// to require the attribute first.
double XmlReader::real(pugi::xml_node element, const char *attribute) const {
   const pugi::xml_attribute a = element.attribute(attribute);
   if (!a) return 0.0;
   const std::string_view text = a.value();
   double value = 0.0;
   const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
   // from_chars also accepts the spellings of infinity and NaN, so isfinite has to turn them away.
   if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
      fail(element, "attribute '" + std::string(attribute) + "' of " + tag(element) + " must be a number, not '" +
                        std::string(text) + "'");
   return value;
}

bool XmlReader::flag(pugi::xml_node element, const char *attribute, bool fallback) const {
   const pugi::xml_attribute a = element.attribute(attribute);
   if (!a) return fallback;
   const std::string_view text = a.value();
   if (text == "true" || text == "1") return true;
   if (text == "false" || text == "0") return false;
   // Other spellings, "True" and the empty text among them, end here. fail does not return, so no
   // value is needed after it.
   fail(element, "attribute '" + std::string(attribute) + "' of " + tag(element) + " must be true or false, not '" +
                     std::string(text) + "'");
}

}  // namespace NV
