/*
 * Tests how a failed cast between object types is put into words for people. The tests provoke a
 * cast error, hand the exception to explainCast or explainParameterCast, which extend its text in
 * place, and compare what it prints. Explaining twice must add nothing, because the same exception
 * may pass through several levels on its way out. The type name functions that supply the words
 * are tested first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>

#include "Buffer.h"
#include "ItemInfo.h"
#include "Matrix.h"
#include "Vector.h"
#include "node_parameters.h"
#include "nvtest.h"
#include "type_names.h"

using namespace NV;
using namespace NV::test;

namespace {

// The tests use this as the wrong type: an int object is not accepted where float or String is
// asked for.
ObjectRef anInt() { return ObjectRef(NetCType<int>::alloc(3)); }

// The failure of reading name of params as T.
template <class T>
BaseException *castFailure(const ParameterSet &params, const std::string &name) {
   try {
      // The result is dropped, as only the exception matters here.
      dereference_cast<T>(params.get(name));
   } catch (BaseException *e) {
      // Exceptions are thrown as pointers, so the caller owns the one returned and has to delete
      // it.
      return e;
   }
   // Reached only if the cast succeeded. The failure is recorded without leaving the function, and
   // the caller then gets null.
   ADD_FAILURE() << name << " was read as the type wanted";
   return nullptr;
}

}  // namespace

TEST(ParameterCast, TypesInTheWordsOfDocuments) {
   EXPECT_EQ(plainTypeName(typeid(NetCType<int>).name()), "int");
   EXPECT_EQ(plainTypeName(typeid(NetCType<bool>).name()), "bool");
   EXPECT_EQ(plainTypeName(typeid(float).name()), "float");
   EXPECT_EQ(plainTypeName(typeid(String).name()), "string");
   EXPECT_EQ(plainTypeName(typeid(Vector<float>).name()), "Vector<float>");
   // Text that is no type name comes back unchanged, so the function can be given any string.
   EXPECT_EQ(plainTypeName("not a type name"), "not a type name");
}

// Registered types by their registered names, others decoded.
TEST(ParameterCast, ReadableTypeNames) {
   // Here String keeps its capital, whereas plainTypeName gives the "string" that documents use.
   // Buffer const* shows a decoded name, with const after the type.
   const std::pair<const char *, std::string> cases[] = {
       {typeid(Vector<ObjectRef>).name(), "Vector<ObjectRef>"},
       {typeid(Vector<float>).name(), "Vector<float>"},
       {typeid(Matrix<float>).name(), "Matrix<float>"},
       {typeid(NetCType<int>).name(), "int"},
       {typeid(String).name(), "String"},
       {typeid(float).name(), "float"},
       {typeid(const Buffer *).name(), "Buffer const*"},
       {"not a type name", "not a type name"},
   };
   for (const auto &[runtimeName, readable] : cases)
      EXPECT_EQ(readableTypeName(runtimeName), readable) << runtimeName;
}

// A cast error that reaches the runner unexplained gets both types as people
// read them; the cast's own text is kept, and an explanation given earlier
// stays.
TEST(ParameterCast, CastsAreExplainedInReadableNames) {
   ParameterSet frame;
   frame.add("INPUT", ObjectRef(new Vector<ObjectRef>));
   std::unique_ptr<BaseException> e(castFailure<Vector<float>>(frame, "INPUT"));
   // The runtime names differ between compilers, so they are taken from typeid and not written
   // out.
   const std::string cast = std::string("Cast error: Trying to cast ObjectRef (") + typeid(Vector<ObjectRef>).name() +
                            ") into " + typeid(Vector<float>).name();
   // add returns the exception to go on with, so ownership is released before the call and taken
   // up again from its result.
   BaseException *chained = e.release()->add(new GeneralException("Exception caught in getOutput", "here", 1));
   e.reset(chained);
   // The cast error now sits in a chain, and its explanation must still land on the cast's own
   // line.
   explainCast(e.get());
   EXPECT_EQ(printedText(*e).rfind(cast + " (Vector<ObjectRef> given where Vector<float> is expected)\n", 0), 0u)
       << printedText(*e);
   explainCast(e.get());
   // A second explanation would follow the first directly and show up as "expected) (".
   EXPECT_EQ(printedText(*e).find("expected) ("), std::string::npos) << printedText(*e);
}

// The cast's own text stays first on its line; the node, the parameter and
// both types follow it.
TEST(ParameterCast, NamesTheParameterAndBothTypes) {
   // The cast error knows types but no parameter name. GAIN and LENGTH both hold an int, so either
   // could be meant; WINDOW holds a string and is ruled out.
   ParameterSet params;
   params.add("GAIN", anInt());
   params.add("LENGTH", anInt());
   params.add("WINDOW", ObjectRef(new String("HANNING")));
   // Declares GAIN as float and LENGTH as int. Only GAIN then holds something other than its
   // declared type, which settles the choice.
   NodeInfo declared;
   declared.params.push_back(new ItemInfo{"GAIN", "float", "", ""});
   declared.params.push_back(new ItemInfo{"LENGTH", "int", "", ""});
   const std::string castText = std::string("Cast error: Trying to cast ObjectRef (") + typeid(NetCType<int>).name() +
                                ") into " + typeid(float).name();
   struct Case {
      const char *what;
      const NodeInfo *declared;
      bool stacked;
      std::string tail;
   };
   const Case cases[] = {
       {"two ints, no descriptor", nullptr, false,
        " (node g: parameter GAIN or LENGTH is given as int where float is expected)\n"},
       {"the descriptor picks", &declared, false, " (node g: parameter GAIN is given as int where float is expected)\n"},
       {"inside a chain", &declared, true, " (node g: parameter GAIN is given as int where float is expected)\n"},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      BaseException *e = castFailure<float>(params, "GAIN");
      if (c.stacked) e = e->add(new GeneralException("Cannot create node g", "here", 1));
      std::unique_ptr<BaseException> owned(e);
      explainParameterCast(e, "g", params, c.declared);
      // A network further out says nothing more.
      explainParameterCast(e, "outer", params, nullptr);
      const std::string text = printedText(*e);
      // Compares as many characters as cast text and tail have together. The tail ends in a line
      // break, so anything the outer call had added to that line would show.
      EXPECT_EQ(text.substr(0, castText.size() + c.tail.size()), castText + c.tail) << text;
   }

   // A name given as a number, beside a number that is one.
   ParameterSet window;
   // Two ints again, but LENGTH is declared int and fits, so WINDOW, declared as string, is the
   // one named.
   window.add("LENGTH", anInt());
   window.add("WINDOW", anInt());
   declared.params.push_back(new ItemInfo{"WINDOW", "string", "", ""});
   std::unique_ptr<BaseException> string(castFailure<String>(window, "WINDOW"));
   explainParameterCast(string.get(), "w", window, &declared);
   EXPECT_NE(printedText(*string).find(" (node w: parameter WINDOW is given as int where string is expected)\n"),
             std::string::npos)
       << printedText(*string);
}

// Failures that are not a parameter's cast print as they did.
TEST(ParameterCast, LeavesOtherFailuresAlone) {
   ParameterSet params;
   params.add("GAIN", anInt());
   GeneralException general("Input size mismatch", "here", 1);
   const std::string before = printedText(general);
   // GAIN is an int that could be blamed, but this exception is no cast error, so its text must
   // stay the same.
   explainParameterCast(&general, "g", params, nullptr);
   EXPECT_EQ(printedText(general), before);

   // The failed value is a Vector<float> from an input frame, while params holds just an int. With
   // no parameter of the given type, there is none to name.
   std::unique_ptr<BaseException> input(castFailure<float>([] {
      ParameterSet frame;
      frame.add("INPUT", ObjectRef(Vector<float>::alloc(2)));
      return frame;
   }(), "INPUT"));
   const std::string unexplained = printedText(*input);
   explainParameterCast(input.get(), "g", params, nullptr);
   EXPECT_EQ(printedText(*input), unexplained) << "no parameter holds a Vector<float>";
}
