#include <cctype>
#include <cstdint>
#include <vector>

#include "BinIO.h"
#include "Object.h"
#include "ObjectParser.h"

namespace NV {

// Text form: "<String " then the text with every blank, ">" and "\" escaped by
// a backslash, then " >". Escaping all white space keeps line breaks inside
// the text from being taken for separators.
void String::printOn(std::ostream &out) const {
   out << "<" << className() << " ";
   for (char c : *this) {
      if (c == '\\' || c == '>' || std::isspace(static_cast<unsigned char>(c))) out << '\\';
      out << c;
   }
   out << " >";
}

void String::readFrom(std::istream &in) {
   std::string text;
   std::size_t keep = 0;  // length up to the last character that is not a trailing separator
   in >> std::ws;
   for (;;) {
      int c = in.get();
      if (c == std::char_traits<char>::eof())
         throw new ParsingException("String::readFrom : '>' expected");
      if (c == '\\') {
         c = in.get();
         if (c == std::char_traits<char>::eof())
            throw new ParsingException("String::readFrom : '>' expected");
         text += static_cast<char>(c);
         keep = text.size();
      } else if (c == '>') {
         break;
      } else {
         text += static_cast<char>(c);
         if (!std::isspace(c)) keep = text.size();
      }
   }
   text.resize(keep);
   assign(text);
}

void String::prettyPrint(std::ostream &out) const { out << static_cast<const std::string &>(*this); }

ObjectRef String::clone() { return ObjectRef(new String(*this)); }

// Binary form: "{String", a line break, "|", the byte count, the bytes, "}".
void String::serialize(std::ostream &out) const {
   out << "{" << className() << std::endl << "|";
   unsigned long length = size();
   BinIO::write(out, &length, 1);
   out.write(data(), static_cast<std::streamsize>(size()));
   out << "}";
}

void String::unserialize(std::istream &in) {
   unsigned long length = 0;
   BinIO::read(in, &length, 1);
   if (!in) throw new ParsingException("String::unserialize : truncated length");
   // Read in chunks so that a corrupt length cannot size a huge allocation.
   std::string text;
   char chunk[4096];
   while (length > 0) {
      std::size_t n = std::min<unsigned long>(length, sizeof chunk);
      in.read(chunk, static_cast<std::streamsize>(n));
      if (static_cast<std::size_t>(in.gcount()) != n)
         throw new ParsingException("String::unserialize : truncated text");
      text.append(chunk, n);
      length -= n;
   }
   char ch = 0;
   if (!(in >> ch) || ch != '}') throw new ParsingException("String::unserialize : '}' expected");
   assign(text);
}

static int dummy_init_for_string = Object::addObjectType<String>("String", new ObjectFactory<String>("String"));

}  // namespace NV
