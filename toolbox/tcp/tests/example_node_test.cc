/*
 * Runs the listening and the sending example document against each other on a free port and judges
 * both by what they print. The listener runs on a thread of its own while the sender is retried on
 * the test's thread. The listener's result may be read only after the join.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "document_rig.h"
#include "python_reference.h"
#include "tcp_rig.h"

using namespace NV::test;

namespace {

// The example document, copied beside its ticks with the port replaced.
std::string exampleOnPort(const std::string &dir, const std::string &name, int port) {
   // If the example no longer holds this exact text, find gives npos and replace throws, so the
   // test can't silently run on the wrong port.
   std::string text = fileContents(NORVANE_EXAMPLES_DIR "/" + name);
   const std::string original = "value=\"47474\"";
   text.replace(text.find(original), original.size(), "value=\"" + std::to_string(port) + "\"");
   // The temporary stream closes at the end of this statement, so the file is complete before its
   // path is returned.
   std::ofstream(dir + "/" + name) << text;
   return dir + "/" + name;
}

}  // namespace

// One runner listens, another sends it the example's 3 by 2 matrix over
// loopback; the sender starts again until the listener listens.
TEST(TcpExample, MatrixGoesFromOneRunnerToAnother) {
   TempDir dir;
   const std::string folder = std::filesystem::path(dir / "x").parent_path().string();
   std::filesystem::copy_file(NORVANE_EXAMPLES_DIR "/matrix.ticks", dir / "matrix.ticks");
   const int port = freePort();
   const std::string listenDoc = exampleOnPort(folder, "matrix-listen.n", port);
   const std::string sendDoc = exampleOnPort(folder, "matrix-send.n", port);

   DocumentRun listened;
   std::thread listener([&] { listened = runRunner(listenDoc, NORVANE_TEST_TOOLBOX_DIR, folder); });
   DocumentRun sent;
   // An early attempt may find nobody listening yet; the sender printing a true flag ends the
   // loop.
   for (int attempt = 0; attempt < 40; ++attempt) {
      sent = runRunner(sendDoc, NORVANE_TEST_TOOLBOX_DIR, folder);
      if (sent.out.find("<bool 1 >") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   listener.join();
   EXPECT_NE(sent.out.find("<bool 1 >"), std::string::npos) << sent.out << sent.err;
   EXPECT_EQ(listened.exitCode, 0) << listened.err;
   // Two rows of stride 12 make 24 data bytes, 48 hex digits. They arrive in the order sent, since
   // only the header's numbers are reversed on the wire.
   EXPECT_NE(listened.out.find("<planecount 1> <type 2> <dimcount 2> <dim 3 2> <dimstride 4 12> <time 0> "
                               "<data 0000803f0000004000004040000080400000a0400000c040> >"),
             std::string::npos)
       << listened.out << listened.err;
}
