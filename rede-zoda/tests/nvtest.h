#ifndef NV_TEST_HELPERS_H
#define NV_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "BaseException.h"
#include "ObjectParser.h"

namespace NV::test {

// Runs f, which must throw a BaseException* whose dynamic type is E, and
// answers what the exception prints. The exception is deleted.
template <class E = BaseException, class F>
std::string thrownText(F &&f) {
   try {
      f();
   } catch (BaseException *e) {
      std::unique_ptr<BaseException> owned(e);
      EXPECT_NE(dynamic_cast<E *>(e), nullptr) << "unexpected exception type " << typeid(*e).name();
      std::ostringstream text;
      e->print(text);
      return text.str();
   }
   ADD_FAILURE() << "nothing was thrown";
   return "";
}

// The message of a thrown GeneralException or ParsingException, without the
// file and line that a GeneralException prints before it.
template <class F>
std::string thrownMessage(F &&f) {
   try {
      f();
   } catch (BaseException *e) {
      std::unique_ptr<BaseException> owned(e);
      if (auto *g = dynamic_cast<GeneralException *>(e)) return g->getMessage();
      if (auto *p = dynamic_cast<ParsingException *>(e)) return p->getMessage();
      ADD_FAILURE() << "unexpected exception type " << typeid(*e).name();
      return "";
   }
   ADD_FAILURE() << "nothing was thrown";
   return "";
}

// Captures what f writes to std::cerr.
template <class F>
std::string capturedStderr(F &&f) {
   std::ostringstream text;
   std::streambuf *saved = std::cerr.rdbuf(text.rdbuf());
   try {
      f();
   } catch (...) {
      std::cerr.rdbuf(saved);
      throw;
   }
   std::cerr.rdbuf(saved);
   return text.str();
}

// The object that the generic reader makes of text.
inline ObjectRef parse(const std::string &text) {
   std::istringstream in(text);
   ObjectRef o;
   in >> o;
   return o;
}

// The text form of an object.
inline std::string print(const ObjectRef &o) {
   std::ostringstream out;
   out << o;
   return out.str();
}

// The binary form of an object.
inline std::string binary(const ObjectRef &o) {
   std::ostringstream out;
   o->serialize(out);
   return out.str();
}

}  // namespace NV::test

#endif
