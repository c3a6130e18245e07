#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "viewer_fixture.h"

// The widgets need a GUI application, never a display. The viewer's settings
// live in a folder of the run's own, and name a camera on loopback.
int main(int argc, char **argv) {
   qputenv("QT_QPA_PLATFORM", "offscreen");
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   QApplication app(argc, argv);
   QTemporaryDir settingsDir;
   QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
   NV::test::useLoopbackCamera(NV::test::closedPort());
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
