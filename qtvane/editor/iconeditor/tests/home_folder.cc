#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Whatever the icon editor saves goes to a home folder of the run's own.
class OwnHomeFolder : public ::testing::Environment {
 public:
   void SetUp() override { qputenv("HOME", home.path().toLocal8Bit()); }

 private:
   QTemporaryDir home;
};

const auto *ownHomeFolder = ::testing::AddGlobalTestEnvironment(new OwnHomeFolder);

}  // namespace
