#include <gtest/gtest.h>

#include <QApplication>

// Widgets need a GUI application; tests never need a display.
int main(int argc, char **argv) {
   qputenv("QT_QPA_PLATFORM", "offscreen");
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   QApplication app(argc, argv);
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
