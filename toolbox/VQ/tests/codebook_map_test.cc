/*
 * Checks CodebookMap, which sends a frame through a quantiser to a class and answers with the mean
 * of the output frames that training paired with that class. Most training cases use a stub
 * quantiser that reads the class straight from the frame, so the expected means can be worked out
 * by hand. The last test uses a real KMeans, because the map is then printed and parsed back
 * together with its quantiser.
 */
#include "CodebookMap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kmeans.h"
#include "model_fixtures.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// A quantiser whose class is the first element of the frame, whatever the
// count of classes it owns to.
class ByFirstElement : public VQ {
   int classes;

 public:
   explicit ByFirstElement(int _classes) : VQ(VQ::euclidian), classes(_classes) { length = 1; }
   int nbClasses() const override { return classes; }
   // Leaves the distance argument untouched and may answer a class at or above nbClasses(), which
   // is how the tests reach classes the map does not know.
   int getClassID(const float *x, float *) const override { return static_cast<int>(x[0]); }
   std::string fault() const override { return ""; }
   void printOn(std::ostream &out) const override { out << "<ByFirstElement >"; }
};

RCPtr<CodebookMap> build(int classes, const Frames &in, const Frames &out, int length, std::string &err) {
   RCPtr<CodebookMap> map;
   // The map is assigned inside the lambda because capturedStderr() returns the captured text. in
   // and out are paired by position.
   err = capturedStderr([&] { map = new CodebookMap(new ByFirstElement(classes), in.pointers, out.pointers, length); });
   return map;
}

}  // namespace

TEST(CodebookMap, EachClassMapsToTheMeanOfItsOutputs) {
   const Frames in({{0}, {0}}), out({{1, 2}, {3, 4}});
   std::string err;
   // Both frames fall in class 0, so its output is ((1 + 3) / 2, (2 + 4) / 2) = (2, 3). Each
   // output element lies 1 away from that mean, and the reported distance is 1.
   const RCPtr<CodebookMap> map = build(1, in, out, 2, err);
   const float x = 0;
   const float *y = map->calcOutput(&x);
   EXPECT_EQ(y[0], 2);
   EXPECT_EQ(y[1], 3);
   EXPECT_EQ(err, "length is: 2\ncodebook map dist = 1\n");
   EXPECT_EQ(map->fault(), "");
}

TEST(CodebookMap, EmptyClassesAreNotANumberAndUnknownClassesAreLeftOut) {
   // Class 7 is beyond the quantiser's four classes: it is neither counted nor mapped.
   const Frames in({{0}, {1}, {3}, {7}}), out({{1}, {2}, {3}, {100}});
   std::string err;
   const RCPtr<CodebookMap> map = build(4, in, out, 1, err);
   const float two = 2, three = 3, seven = 7;
   // Class 2 is known but got no frame, so its mean is not a number. Class 7 is unknown and gives
   // a null pointer, which a caller has to test before reading the output.
   EXPECT_TRUE(std::isnan(map->calcOutput(&two)[0]));
   EXPECT_EQ(map->calcOutput(&three)[0], 3);
   EXPECT_EQ(map->calcOutput(&seven), nullptr);
   // Classes 0, 1 and 3 hold one frame each and therefore match their means exactly.
   EXPECT_NE(err.find("codebook map dist = 0\n"), std::string::npos) << err;

   const Frames none(std::vector<std::vector<float>>{});
   // The output length comes from the argument, so it is known even when there are no frames to
   // take it from.
   EXPECT_EQ(build(2, none, none, 1, err)->outputLength(), 1);
   // No frames: 0/0, which the stream may write with a sign.
   EXPECT_TRUE(err == "length is: 1\ncodebook map dist = nan\n" || err == "length is: 1\ncodebook map dist = -nan\n")
       << err;
}

TEST(CodebookMap, TextFormRoundTripsAndRefusesWhatItCannotApply) {
   RCPtr<KMeans> vq(new KMeans);
   std::istringstream("<KMeans <means <Vector <Vector 0 > <Vector 10 > > > <length 1> >") >> *vq;
   // Input 1 is nearest to mean 0, while 9 and 11 are nearest to mean 10. Class 1 thus maps to the
   // mean of (7, 8) and (9, 10), which is (8, 9), and the input 12 below reads its second element,
   // 9.
   const Frames in({{1}, {9}, {11}}), out({{5, 6}, {7, 8}, {9, 10}});
   CodebookMap *made = nullptr;
   capturedStderr([&] { made = new CodebookMap(vq, in.pointers, out.pointers, 2); });
   // Takes hold of the new map by reference count, so it is released when the test ends.
   ObjectRef map(made);
   const std::string text = print(*made);
   EXPECT_EQ(text.substr(0, 21), "<CodebookMap \n<mapIn ");
   ObjectRef read = parse(text);
   const CodebookMap &back = object_cast<CodebookMap>(read);
   EXPECT_EQ(print(back), text);
   const float x = 12;
   EXPECT_EQ(back.calcOutput(&x)[1], 9);

   // Without a quantiser it prints, and reads back, without one.
   const CodebookMap bare = readModel<CodebookMap>("<CodebookMap <mapOut <Vector <Vector 1 > > > >");
   EXPECT_EQ(print(bare), "<CodebookMap \n<mapOut <Vector  <Vector  1 >  > >\n>\n");
   EXPECT_EQ(readModel<CodebookMap>(print(bare)).fault(), "The map has no quantiser");

   // These texts are read without an error, and the trouble shows only when fault() is asked. In
   // the second one the counts disagree too, yet the quantiser's own fault is reported, so that
   // check comes first.
   const std::pair<const char *, const char *> faults[] = {
       {"<CodebookMap <mapIn <KMeans <means <Vector <Vector 0 > > > <length 1> > > >",
        "The map has 0 output vectors for 1 classes"},
       {"<CodebookMap <mapIn <KMeans <length 1> > > <mapOut <Vector <Vector 1 > > > >", "The codebook has no means"},
       {"<CodebookMap <mapIn <KMeans <means <Vector <Vector 0 > <Vector 1 > > > <length 1> > > "
        "<mapOut <Vector <Vector 1 > <Vector 1 2 > > > >",
        "The map's output vectors are not all of one length"},
   };
   for (const auto &[t, fault] : faults) EXPECT_EQ(readModel<CodebookMap>(t).fault(), fault) << t;
   EXPECT_EQ(thrownMessage([] { parse("<CodebookMap x mapOut 3> >"); }),
             "CodebookMap::readFrom : Parse error: '<' expected");
   // The inner object parses well but is not a quantiser, so the error comes from assigning it to
   // the typed pointer.
   EXPECT_EQ(thrownMessage([] { parse("<CodebookMap <mapIn <Vector<float> 1 > > >"); }),
             "Something is wrong in RCPtr::operator=, this should not happen.");
}
