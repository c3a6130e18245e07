/*
 * Cuts a byte stream into balanced angle-bracket texts, and builds a list of sources from one such
 * text. The framer keeps its depth, partial text and discard flag between calls, so it does not
 * matter how reads split the bytes. The parser checks each type name before it creates the object.
 */
#include "probe_values.h"

#include <sstream>

#include "ObjectParser.h"
#include "SourceInfo.h"

namespace NV {

std::vector<std::string> ProbeValueFramer::push(std::string_view bytes) {
   std::vector<std::string> values;
   for (char c : bytes) {
      if (depth == 0 && c != '<') continue;
      if (c == '<') depth++;
      if (c == '>') depth--;
      if (discarding) {
         // Depth is still counted inside a dropped value, so an inner '>' is not taken for its
         // end. Its closing byte is skipped too, and the next '<' starts a new value.
         discarding = depth != 0;
         continue;
      }
      value += c;
      if (depth == 0) {
         values.push_back(std::move(value));
         value.clear();
      } else if (value.size() > limit) {
         value.clear();
         value.shrink_to_fit();
         discarding = true;
         droppedValues++;
      }
   }
   return values;
}

namespace {

const std::string listType = "Vector<ObjectRef>";
const std::string recordType = "SourceInfo";

ParsingException *refusal(const std::string &what) {
   return new ParsingException("Source list refused: " + what);
}

}  // namespace

RCPtr<Vector<ObjectRef>> parseSourceList(const std::string &text) {
   std::istringstream in(text);
   char ch = 0;
   if (!(in >> ch) || ch != '<') throw refusal("'<' expected");
   const std::string type = readWord(in);
   if (type != listType) throw refusal("a " + type + " is not a list of sources");
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   readListElements(in, [&] {
      char open = 0;
      in >> open;
      const std::string element = open == '<' ? readWord(in) : std::string(1, open);
      if (element != recordType) throw refusal("element " + element + " is not a SourceInfo");
      SourceInfo *record = new SourceInfo;
      const ObjectRef owner(record);
      record->readFrom(in);
      list->push_back(owner);
   });
   return list;
}

}  // namespace NV
