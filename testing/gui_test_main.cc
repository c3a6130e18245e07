#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Widgets need a GUI application; tests never need a display. Set-up of a
// binary's own registers itself as a test environment.
int main(int argc, char **argv) {
   qputenv("QT_QPA_PLATFORM", "offscreen");
   // The file dialog keeps its last folder and history in the user's
   // settings; a folder of an earlier run, since removed, made it hang.
   QTemporaryDir config;
   qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   // Tests of a whole program build and end its application themselves.
#ifndef NORVANE_TESTS_OWN_APPLICATION
   QApplication app(argc, argv);
#endif
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
