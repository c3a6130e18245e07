#include <gtest/gtest.h>

#include <QCoreApplication>

// The runner's classes need an application object for their event loops.
int main(int argc, char **argv) {
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   QCoreApplication app(argc, argv);
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
