/*
 * Turns source records into tagged text and back, and makes the record type known to the object
 * system. printOn writes the items under the keys that readFrom looks for, so the two must change
 * together. The registrations at the end run when the library loads and offer the text form both
 * as a conversion and as a method.
 */
#include "SourceInfo.h"

#include <cctype>
#include <sstream>

#include "Vector.h"
#include "model_text.h"
#include "vmethod.h"

namespace NV {

void SourceInfo::printOn(std::ostream &out) const {
   out << "<SourceInfo " << std::endl;
   out << "<x " << x << " " << y << " " << z << " >" << std::endl;
   out << "<strength " << strength << " >" << std::endl;
   out << "<age " << age << " >" << std::endl;
   out << "<source_id " << source_id << " >" << std::endl;
   if (has_host) {
      out << "<host " << host << " >" << std::endl;
      out << "<port " << port << " >" << std::endl;
   }
   out << ">" << std::endl;
}

namespace {

// Reads a word of at most maxWordLength characters into word; a longer one
// leaves the stream failed.
void boundedWord(std::istream &in, std::string &word) {
   word.clear();
   in >> std::ws;
   // peek leaves the ending blank in the stream. The length is tested before a character is taken,
   // so a word of exactly maxWordLength passes and one more character fails the stream.
   for (int c = in.peek(); c != std::char_traits<char>::eof() && !std::isspace(c); c = in.peek()) {
      if (word.size() == maxWordLength) {
         in.setstate(std::ios::failbit);
         return;
      }
      word += static_cast<char>(in.get());
   }
   if (word.empty()) in.setstate(std::ios::failbit);
}

const std::string readerName = "SourceInfo";

}  // namespace

void SourceInfo::readFrom(std::istream &in) {
   int items = 0;
   try {
      readItems(in, readerName, [&](const std::string &key) {
         // The 64th item is accepted and the 65th refused. Repeated keys count too, each
         // overwriting the value before, and fields the text does not mention keep what they had.
         if (++items > maxItems) throw readError(readerName, "Parse error: '>' expected ");
         if (key == "x") {
            readNumber(in, x);
            readNumber(in, y);
            readNumber(in, z);
         } else if (key == "strength") {
            readNumber(in, strength);
         } else if (key == "age") {
            in >> age;
         } else if (key == "source_id") {
            in >> source_id;
         } else if (key == "host") {
            // Either key marks the record as having an endpoint, so a port on its own is enough
            // for printOn to write both items.
            has_host = true;
            boundedWord(in, host);
         } else if (key == "port") {
            has_host = true;
            in >> port;
         } else {
            throw readError(readerName, "Unknown argument: " + key);
         }
         return true;
      });
   } catch (ParsingException *e) {
      // The word reader's own refusal of an over-long key or closing word
      // still names the record.
      const std::string message = e->getMessage();
      // Messages that already begin with the record's name pass unchanged. Otherwise the text has
      // been copied, so the old exception can be freed before a new one is thrown under that name.
      if (message.rfind(readerName, 0) == 0) throw;
      delete e;
      throw readError(readerName, message);
   }
}

ObjectRef SourceInfo::clone() { return ObjectRef(new SourceInfo(*this)); }

std::istream &operator>>(std::istream &in, SourceInfo &record) {
   if (isValidType(in, "SourceInfo")) record.readFrom(in);
   return in;
}

namespace {

// The text form of whatever T the argument can be taken as.
template <class T>
ObjectRef textOf(ObjectRef in, const std::string &failure) {
   RCPtr<T> value;
   // Only the cast is inside the try: the failure text is added when the cast is refused, while an
   // error raised during printing passes on as it is.
   try {
      value = RCPtr<T>(in);
   } catch (BaseException *e) {
      throw e->add(new GeneralException(failure, __FILE__, __LINE__));
   }
   std::ostringstream text;
   value->printOn(text);
   return ObjectRef(new String(text.str()));
}

}  // namespace

ObjectRef SourceInfoToStringConversion(ObjectRef in) {
   return textOf<SourceInfo>(std::move(in), "Unable to cast into SourceInfo");
}

ObjectRef VectorObjectRefToString(ObjectRef in) {
   return textOf<Vector<ObjectRef>>(std::move(in), "Unable to cast into Vector<ObjectRef>");
}

// The integer exists only so that its initialiser runs the registrations.
static int dummy_object_initializer_forSourceInfo =
    Object::addObjectType<SourceInfo>("SourceInfo", new ObjectFactory<SourceInfo>("SourceInfo")) +
    Object::addObjectType<Vector<SourceInfo>>("Vector<SourceInfo>",
                                              new ObjectFactory<Vector<SourceInfo>>("Vector<SourceInfo>"));

NV_REGISTER_CONVERSION(SourceInfo, String, SourceInfoToStringConversion);
NV_REGISTER_CONVERSION(Vector<ObjectRef>, String, VectorObjectRefToString);

static int dummy_vtable_init_for_toString1 =
    VectorMethod::add<Vector<ObjectRef>>("toString", VectorObjectRefToString);

}  // namespace NV
