#ifndef NV_OBJECT_PARSER_H
#define NV_OBJECT_PARSER_H

#include <istream>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "ObjectRef.h"
#include "number_io.h"

namespace NV {

// Longest type word or key a reader accepts.
constexpr std::size_t maxWordLength = 256;

// Reads one word (a run of non-blank characters), refusing absurd lengths.
std::string readWord(std::istream &in, std::size_t maxLength = maxWordLength);

// Bounds the nesting of objects inside objects, so that hostile input cannot
// exhaust the stack.
class ReadDepthGuard {
   static thread_local int depth;

 public:
   static constexpr int max_depth = 200;
   ReadDepthGuard();
   ~ReadDepthGuard() { --depth; }
   ReadDepthGuard(const ReadDepthGuard &) = delete;
   ReadDepthGuard &operator=(const ReadDepthGuard &) = delete;
};

// Skips to the "|" that starts a binary body; throws when none comes within
// the next six non-blank characters.
void findBinarySync(std::istream &in);

// The handle reader: makes the object named by the type word and lets it read
// its body. On ObjectRef it is the generic reader.
template <class T>
std::istream &operator>>(std::istream &in, RCPtr<T> &ref) {
   ReadDepthGuard guard;
   char ch = 0;
   if (!(in >> ch)) throw new ParsingException("Expected '<' or '{' (got 'EOF')");
   if (ch == '<') {
      std::string type = readWord(in);
      ref = Object::newObject(type);
      ref->readFrom(in);
   } else if (ch == '{') {
      std::string type = readWord(in);
      ref = Object::newObject(type);
      findBinarySync(in);
      ref->unserialize(in);
   } else {
      throw new ParsingException(std::string("Expected '<' or '{' (got '") + ch + "')");
   }
   return in;
}

bool isValidType(std::istream &in, std::string expectedType, bool binary = false);


inline bool isValidVectorType(std::istream &, std::string type, const std::string &className) {
   return type == "Vector" || type == className;
}

// Number lists: "<Vector " then " x" per element, then " > ".
template <class V>
concept NumberList = std::is_same_v<V, std::vector<float>> || std::is_same_v<V, std::vector<int>> ||
                     std::is_same_v<V, std::vector<std::vector<float>>>;

template <NumberList V>
std::ostream &operator<<(std::ostream &out, const V &list) {
   out << "<Vector ";
   for (const auto &element : list) {
      out << " ";
      out << element;
   }
   out << " > ";
   return out;
}

// The elements of a list text after its "<Vector": readElement reads one,
// until the closing ">".
template <class F>
void readListElements(std::istream &in, F readElement) {
   while (true) {
      char ch = 0;
      in >> ch;
      if (in && ch == '>') return;
      if (!in)
         throw new GeneralException("Error reading vector: '>' expected", __FILE__, __LINE__);
      in.putback(ch);
      readElement();
      if (!in) throw new GeneralException("Error reading vector", __FILE__, __LINE__);
   }
}

template <NumberList V>
std::istream &operator>>(std::istream &in, V &list) {
   if (!isValidType(in, "Vector", false)) return in;
   readListElements(in, [&] {
      typename V::value_type element{};
      if constexpr (std::is_arithmetic_v<typename V::value_type>)
         readNumber(in, element);
      else
         in >> element;
      if (in) list.push_back(std::move(element));
   });
   return in;
}

}  // namespace NV

#endif
