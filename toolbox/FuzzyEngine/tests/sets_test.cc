/*
 * Checks a set of named membership functions: lookup by name, evaluation at a point, the text form
 * and the printed table. Functions keep the order in which they were added, and evaluations come
 * back in that same order. Sets are built both by the add methods and by parsing, because the two
 * ways leave different state behind.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FuzzySet.h"
#include "TrapezoidalFunction.h"
#include "TriangularFunction.h"
#include "nvtest.h"

using namespace NV;

TEST(FuzzySets, LookupsAndEvaluations) {
   FuzzySet set("TEMP");
   set.add_triangular_function("COLD", 0, 10, 20);
   set.add_trapezoidal_function("WARM", 10, 20, 30, 40);
   // A repeated name is accepted and counted, but lookups find the first one: COLD stays index 0
   // with upper bound 20, not 120.
   set.add_triangular_function("COLD", 100, 110, 120);
   EXPECT_EQ(set.get_function_count(), 3);
   EXPECT_EQ(set.find_function_by_index("COLD"), 0);
   EXPECT_EQ(set.find_function_by_name("COLD")->get_upper_bound(), 20);
   EXPECT_EQ(set.find_function_by_index("WARM"), 1);
   EXPECT_FLOAT_EQ(set.get_membership_evaluation("WARM", 15), 0.5f);
   // At 15 the first COLD falls as (20 - 15) / 10 = 0.5, WARM rises as (15 - 10) / 10 = 0.5, and
   // the second COLD, which starts at 100, gives 0.
   EXPECT_EQ(set.get_all_membership_evaluation(15), (std::vector<float>{0.5f, 0.5f, 0}));
   EXPECT_EQ(test::thrownMessage([&] { set.find_function_by_name("HOT"); }),
             "CANNOT GET MEMBERSHIP FUNCTION CALLED : HOT");
   EXPECT_EQ(test::thrownMessage([&] { set.get_membership_evaluation("HOT", 1); }),
             "CANNOT GET MEMBERSHIP FUNCTION CALLED : HOT");
}

// A set read without a Size, or cloned, has no evaluations yet: a lookup
// sizes them before writing.
TEST(FuzzySets, EvaluationsAreSizedBeforeTheyAreWritten) {
   ObjectRef read = test::parse("<FuzzySet <Name S > <Function <TriangularFunction <Name A > <A 0 > <B 1 > <C 2 > > > "
                                "<Function <TriangularFunction <Name B > <A 1 > <B 2 > <C 3 > > > >");
   FuzzySet &set = object_cast<FuzzySet>(read);
   // B is the second function, so its evaluation belongs at index 1 of a list that is still empty.
   // The expected value is (1.5 - 1) / (2 - 1) = 0.5.
   EXPECT_FLOAT_EQ(set.get_membership_evaluation("B", 1.5f), 0.5f);
   ObjectRef copy = set.clone();
   EXPECT_FLOAT_EQ(object_cast<FuzzySet>(copy).get_membership_evaluation("B", 2.5f), 0.5f);
}

TEST(FuzzySets, TextFormReadsBack) {
   FuzzySet set("TEMP");
   set.add_triangular_function("COLD", 0, 10, 20);
   set.add_trapezoidal_function("HOT", 10, 20, 30, 40);
   const std::string form = test::print(set);
   EXPECT_EQ(form,
             "<FuzzySet \n<Name TEMP >\n<Size 2 >\n"
             "<Function <TriangularFunction \n<Name COLD >\n<A 0 >\n<B 10 >\n<C 20 >\n >\n >\n"
             "<Function <TrapezoidalFunction \n<Name HOT >\n<A 10 >\n<B 20 >\n<C 30 >\n<D 40 >\n >\n >\n >\n");
   ObjectRef back = test::parse(form);
   EXPECT_EQ(test::print(back), form);
   // Size 2 announces the two functions that follow and must not add entries of its own, so there
   // are 2 evaluations and not 4.
   EXPECT_EQ(object_cast<FuzzySet>(back).get_all_membership_evaluation(15).size(), 2u);
   EXPECT_EQ(test::print(FuzzySet("EMPTY")), "<FuzzySet \n<Name EMPTY >\n<Size 0 >\n >\n");
}

TEST(FuzzySets, ReadingRefusesBadForms) {
   // A Size that is no number fails as a parse error, while a number that is negative or far too
   // large has a range message of its own.
   const std::pair<const char *, const char *> cases[] = {
       {"<FuzzySet <Name S > x", "FuzzySet::readFrom : Parse error: '<' expected"},
       {"<FuzzySet <Colour S > >", "FuzzySet::readFrom : unknown argument: Colour"},
       {"<FuzzySet <Size x > >", "FuzzySet::readFrom : Parse error trying to build Size"},
       {"<FuzzySet <Name S T > >", "FuzzySet::readFrom : Parse error: '>' expected "},
       {"<FuzzySet <Size -1 > >", "FuzzySet::readFrom : Size out of range: -1"},
       {"<FuzzySet <Size 2000000000 > >", "FuzzySet::readFrom : Size out of range: 2000000000"},
   };
   for (const auto &[form, message] : cases) EXPECT_EQ(test::thrownMessage([&] { test::parse(form); }), message);
   // A member of another type is refused when it is reached.
   ObjectRef odd = test::parse("<FuzzySet <Name S > <Function <Vector<float> 1 2 > > >");
   test::thrownText<CastException<FuzzyFunction>>([&] { object_cast<FuzzySet>(odd).find_function_by_index("A"); });
}

TEST(FuzzySets, PrintsItsFunctionsStepByStep) {
   FuzzySet set("S");
   std::ostringstream none;
   set.print_functions(none);
   EXPECT_EQ(none.str(), "");
   set.add_triangular_function("T", 0, 1, 2);
   std::ostringstream table;
   set.print_functions(table);
   // Each row holds the name, the position and the degree there. Positions run from the lower to
   // the upper bound in steps of 1, both ends included.
   EXPECT_EQ(table.str(), "T\t0\t0\t\nT\t1\t1\t\nT\t2\t0\t\n");
   // Past 2^24 a step no longer moves: the table stops instead of running on.
   FuzzySet huge("H");
   // At 3e7 neighbouring floats are 2 apart, so 3e7 + 1 rounds back to 3e7 and a loop that waits
   // for 5e7 would not end.
   huge.add_triangular_function("T", 3e7f, 4e7f, 5e7f);
   std::ostringstream stopped;
   huge.print_functions(stopped);
   EXPECT_LE(test::occurrences(stopped.str(), "\n"), 1);
}
