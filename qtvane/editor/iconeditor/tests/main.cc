#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// The editor is a widget: it runs on the offscreen platform, and whatever it
// saves goes to a home folder of its own.
int main(int argc, char **argv) {
   if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
   QTemporaryDir home;
   qputenv("HOME", home.path().toLocal8Bit());
   QApplication app(argc, argv);
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
