#include <gtest/gtest.h>

#include <QApplication>

// Windows are made headless; the runner children announce on loopback only.
int main(int argc, char **argv) {
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
   QApplication app(argc, argv);
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
