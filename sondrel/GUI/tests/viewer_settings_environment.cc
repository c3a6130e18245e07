#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "viewer_fixture.h"

namespace {

// The viewer's settings live in a folder of the run's own, and name a camera
// on loopback.
class ViewerSettingsEnvironment : public ::testing::Environment {
 public:
   void SetUp() override {
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
      NV::test::useLoopbackCamera(NV::test::closedPort());
   }

 private:
   QTemporaryDir settingsDir;
};

const auto *viewerSettings = ::testing::AddGlobalTestEnvironment(new ViewerSettingsEnvironment);

}  // namespace
