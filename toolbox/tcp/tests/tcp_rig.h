#ifndef NV_TCP_RIG_H
#define NV_TCP_RIG_H

// The TCP nodes in the one-node rig, and loopback peers in Python.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "nvtest.h"
#include "plugin.h"

namespace NV::test {

// Qt's sockets and processes want an application object, though the nodes
// run no event loop.
class QtApplication : public testing::Environment {
   int argc = 1;
   char name[8] = "nvtests";
   char *argv[2] = {name, nullptr};
   std::unique_ptr<QCoreApplication> app;

 public:
   void SetUp() override { app = std::make_unique<QCoreApplication>(argc, argv); }
   void TearDown() override { app.reset(); }
};

inline testing::Environment *const qtApplication = testing::AddGlobalTestEnvironment(new QtApplication);

// A port nobody listens on just now.
inline int freePort() {
   QTcpServer probe;
   EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
   return probe.serverPort();
}

// peer.py as a child process.
class Peer {
   QProcess process;

 public:
   explicit Peer(const QStringList &args) {
      process.start("/usr/bin/python3", QStringList{NORVANE_TEST_SOURCE_DIR "/peer.py"} + args);
      EXPECT_TRUE(process.waitForStarted());
   }
   ~Peer() {
      if (process.state() != QProcess::NotRunning) {
         process.kill();
         process.waitForFinished();
      }
   }
   // The port a serving peer prints first.
   int port() {
      while (!process.canReadLine() && process.waitForReadyRead(10000)) {
      }
      return process.readLine().trimmed().toInt();
   }
   // What the peer printed so far.
   std::string output() { return process.readAllStandardOutput().toStdString(); }
   // Polls: without an event loop the state changes only in a wait.
   bool running() { return process.state() != QProcess::NotRunning && !process.waitForFinished(0); }
   // Waits for the end; true when the peer ended well.
   bool finish(int ms = 20000) {
      if (process.state() != QProcess::NotRunning) process.waitForFinished(ms);
      return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
             process.exitCode() == 0;
   }
};

// The bytes of a packet that peer.py packs (its arguments after OUT).
inline std::string packed(const QStringList &fields) {
   const std::string out = scratchFile("packet.bin");
   Peer pack(QStringList{"pack", QString::fromStdString(out)} + fields);
   EXPECT_TRUE(pack.finish());
   return fileContents(out);
}

inline std::string writeScratch(const std::string &name, const std::string &bytes) {
   const std::string path = scratchFile(name);
   std::ofstream(path, std::ios::binary) << bytes;
   return path;
}

// Pulls frames from first on until done(frame) holds, for at most 10 s;
// answers the frame that satisfied it, or -1.
inline int frameUntil(int first, const std::function<bool(int)> &done) {
   QElapsedTimer clock;
   clock.start();
   for (int count = first; clock.elapsed() < 10000; ++count)
      if (done(count)) return count;
   return -1;
}

}  // namespace NV::test

#endif
