#include <gtest/gtest.h>

#include <QCoreApplication>

// Qt's sockets want an application object, though the nodes run no event
// loop.
int main(int argc, char **argv) {
   QCoreApplication app(argc, argv);
   ::testing::InitGoogleTest(&argc, argv);
   return RUN_ALL_TESTS();
}
