#ifndef NV_TEST_HELPERS_H
#define NV_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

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

// What an exception prints.
inline std::string printedText(BaseException &e) {
   std::ostringstream out;
   e.print(out);
   return out.str();
}

// Captures what f writes to stream.
template <class F>
std::string capturedOutput(std::ostream &stream, F &&f) {
   std::ostringstream text;
   std::streambuf *saved = stream.rdbuf(text.rdbuf());
   try {
      f();
   } catch (...) {
      stream.rdbuf(saved);
      throw;
   }
   stream.rdbuf(saved);
   return text.str();
}

// Captures what f writes to std::cerr.
template <class F>
std::string capturedStderr(F &&f) {
   return capturedOutput(std::cerr, std::forward<F>(f));
}

// Captures what f writes to std::cout.
template <class F>
std::string capturedStdout(F &&f) {
   return capturedOutput(std::cout, std::forward<F>(f));
}

// The object that the generic reader makes of text.
inline ObjectRef parse(const std::string &text) {
   std::istringstream in(text);
   ObjectRef o;
   in >> o;
   return o;
}

// What operator<< writes: the text form of an object or handle, or a number list.
template <class T>
std::string print(const T &x) {
   std::ostringstream out;
   out << x;
   return out.str();
}

// The binary form.
inline std::string binary(const ObjectRef &o) {
   std::ostringstream out;
   o->serialize(out);
   return out.str();
}

// The text form reads back to an object of the same type that prints it
// again, and so does that object's binary form.
inline void expectFormsRoundTrip(const std::string &form) {
   ObjectRef o = parse(form);
   EXPECT_EQ(print(o), form);
   ObjectRef back = parse(binary(o));
   EXPECT_EQ(typeid(*back.get()), typeid(*o.get())) << form;
   EXPECT_EQ(print(back), form) << "binary form " << binary(o);
}

// A path in the tests' scratch folder, unique to this process.
inline std::string scratchFile(const std::string &name) {
   return testing::TempDir() + "norvane_" + std::to_string(getpid()) + "_" + name;
}

// Everything a file holds.
inline std::string fileContents(const std::string &path) {
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   return text.str();
}

// How often word occurs in text.
inline int occurrences(const std::string &text, const std::string &word) {
   int n = 0;
   for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
   return n;
}

// A literal that may hold NUL bytes.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
   return std::string(text, N - 1);
}

}  // namespace NV::test

#endif
