/*
 * Tests the registry that maps type names to factories and C++ types back to names. Registrations
 * outlive the test that makes them, so each test uses names of its own. The cases cover a name
 * taken twice, a class with two names, a class registered late, the built-in types and an unknown
 * name.
 */
#include <gtest/gtest.h>

#include "ObjectParser.h"
#include "nvtest.h"

using namespace NV;
using NV::test::capturedStderr;

namespace {

struct Alpha : Object {
   void printOn(std::ostream &out) const override { out << "<Alpha >"; }
};
struct Beta : Object {
   void printOn(std::ostream &out) const override { out << "<Beta >"; }
};
struct Late : Object {
   void printOn(std::ostream &out) const override { out << "<Late >"; }
};

// Counts destruction so that a refused factory can be seen to be freed.
struct CountingFactory : ObjectFactory<Beta> {
   static int destroyed;
   using ObjectFactory<Beta>::ObjectFactory;
   // The count is static because the factory itself is gone by the time the test looks.
   ~CountingFactory() override { ++destroyed; }
};
int CountingFactory::destroyed = 0;

}  // namespace

TEST(FactoryTest, DuplicateNameIsRefusedOnceAndFreed) {
   ASSERT_EQ(Object::addObjectType<Alpha>("FactoryTestDup", new ObjectFactory<Alpha>("FactoryTestDup")), 0);
   int result = 0;
   std::string err = capturedStderr([&] {
      // The registry takes over the factory even when it refuses it: the call returns -1, and the
      // factory must be deleted exactly once, since the test keeps no pointer to it.
      result = Object::addObjectType<Beta>("FactoryTestDup", new CountingFactory("FactoryTestDup"));
   });
   EXPECT_EQ(result, -1);
   EXPECT_EQ(err, "Duplicated object type found : FactoryTestDup, it not be inserted in the ObjectFactoryDictionary.\n");
   EXPECT_EQ(CountingFactory::destroyed, 1);
   // The first registration still stands, so the name goes on making an Alpha, and made holds the
   // only reference to it.
   ObjectRef made = Object::newObject("FactoryTestDup");
   EXPECT_NE(dynamic_cast<Alpha *>(made.get()), nullptr);
   EXPECT_EQ(made->getRefCount(), 1);
}

TEST(FactoryTest, OneClassUnderTwoNames) {
   Object::addObjectType<Beta>("FactoryTestBeta1", new ObjectFactory<Beta>("FactoryTestBeta1"));
   Object::addObjectType<Beta>("FactoryTestBeta2", new ObjectFactory<Beta>("FactoryTestBeta2"));
   EXPECT_NE(dynamic_cast<Beta *>(Object::newObject("FactoryTestBeta1").get()), nullptr);
   EXPECT_NE(dynamic_cast<Beta *>(Object::newObject("FactoryTestBeta2").get()), nullptr);
   EXPECT_EQ(Beta().className(), "FactoryTestBeta2");  // the type finds the last one
}

TEST(FactoryTest, ClassNameFindsTypesRegisteredAfterTheFirstQuestion) {
   // Late must not be registered before this point. The early "unknown" must not be remembered as
   // the final answer, or the questions after registration would fail.
   EXPECT_EQ(ObjectGetClassName<Late>(), "unknown");
   EXPECT_EQ(Late().className(), "unknown");
   Object::addObjectType<Late>("FactoryTestLate", new ObjectFactory<Late>("FactoryTestLate"));
   EXPECT_EQ(ObjectGetClassName<Late>(), "FactoryTestLate");
   // Asked again so that a remembered answer is checked as well as a fresh one.
   EXPECT_EQ(ObjectGetClassName<Late>(), "FactoryTestLate");
   EXPECT_EQ(Late().className(), "FactoryTestLate");
}

TEST(FactoryTest, CoreTypesAreRegisteredUnderTheirNames) {
   EXPECT_EQ(ObjectGetClassName<NetCType<int>>(), "int");
   EXPECT_EQ(ObjectGetClassName<NetCType<float>>(), "float");
   EXPECT_EQ(ObjectGetClassName<NetCType<double>>(), "double");
   EXPECT_EQ(ObjectGetClassName<NetCType<bool>>(), "bool");
   EXPECT_EQ(ObjectGetClassName<NetCType<char>>(), "char");
   // The registered name has no std:: prefix.
   EXPECT_EQ(ObjectGetClassName<NetCType<std::complex<float>>>(), "complex<float>");
   EXPECT_EQ(ObjectGetClassName<String>(), "String");
}

TEST(FactoryTest, UnknownNamesAreRefused) {
   EXPECT_EQ(NV::test::thrownMessage([] { Object::newObject("NoSuchType"); }), "Unknown object type : NoSuchType");
}
