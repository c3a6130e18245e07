#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QSet>
#include <QTcpServer>
#include <QThread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "NorvaneTCPServer.h"
#include "NorvaneWire.h"
#include "ObjectParser.h"
#include "ProbeProtocol.h"
#include "doc_recipes.h"
#include "documents.h"
#include "harness.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

// A probe client on a thread of its own, on a blocking socket: sends all its
// requests at once, then reads until the reply that ends with `last`.
bool sendAndAwait(int port, const std::string &requests, const std::string &last) {
   const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   const timeval patience{30, 0};
   ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
   ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   address.sin_port = htons(static_cast<std::uint16_t>(port));
   bool done = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
   for (std::size_t sent = 0; done && sent < requests.size();) {
      const ssize_t n = ::send(fd, requests.data() + sent, requests.size() - sent, MSG_NOSIGNAL);
      done = n > 0;
      if (done) sent += static_cast<std::size_t>(n);
   }
   std::string received;
   while (done && received.find(last) == std::string::npos) {
      char block[65536];
      const ssize_t n = ::recv(fd, block, sizeof block, 0);
      done = n > 0;
      if (done) received.append(block, static_cast<std::size_t>(n));
   }
   ::close(fd);
   return done;
}

}  // namespace

TEST(ProbeServerTest, ListConnectAndValues) {
   DocumentFile doc(countingLoop(300, 2000));
   Runner runner({doc.path()});
   // Asked at once: the links are listed before the network is built.
   ProbeClient client(runner.serverPort());
   ASSERT_EQ(client.ask("list\n"), "size: 2");
   QList<QByteArray> links = {client.line(), client.line()};
   for (const QByteArray &entry : links) {
      QList<QByteArray> fields = entry.split(' ');
      ASSERT_EQ(fields.size(), 6) << entry.constData();
      EXPECT_EQ(fields[2], "OUTPUT");
   }

   EXPECT_EQ(client.ask("connect 9\n"), "connect failed 9");
   // Ids are read whole, and the reply echoes the id sent.
   EXPECT_EQ(client.ask("connect 1abc\n"), "connect failed 1abc");
   EXPECT_EQ(client.ask("connect 1e9\n"), "connect failed 1e9");
   // Two commands in one packet get two replies, in order.
   client.send("bogus words\ndisconnect 2\n");
   EXPECT_EQ(client.line(), "disconnect ok 2");
   EXPECT_EQ(client.ask("connect 1\n"), "connect ok 1");

   // From now on one line per frame, each an int one more than the last.
   int previous = -1;
   int values = 0;
   for (QByteArray text = client.line(); !text.isEmpty(); text = client.line()) {
      std::istringstream in(text.toStdString());
      ObjectRef value;
      in >> value;
      int count = dereference_cast<int>(value);
      if (previous >= 0) {
         EXPECT_EQ(count, previous + 1);
      }
      previous = count;
      values++;
   }
   EXPECT_EQ(previous, 299);
   EXPECT_GT(values, 10);
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.out(), "<int 299 >\n");
}

TEST(ProbeServerTest, WhichSendsTheDocumentText) {
   std::string text = countingLoop(100, 2000);
   DocumentFile doc(text);
   Runner runner({doc.path()});
   ProbeClient client(runner.serverPort());
   client.send("which\n");
   ASSERT_TRUE(client.waitFor(4));
   int32_t length = 0;
   std::memcpy(&length, client.received.constData(), 4);
   ASSERT_GT(length, 0);
   ASSERT_TRUE(client.waitFor(4 + length));
   QByteArray document = client.received.mid(4, length);
   EXPECT_TRUE(document.contains("<Network name=\"counting\" type=\"iterator\">"));
   EXPECT_TRUE(document.contains("type=\"TestPace\""));
   EXPECT_EQ(client.received.size(), 4 + length);
}

// A client that sends a batch of requests and goes at once leaves a line or
// two in the log, not one for each request it left behind.
TEST(ProbeServerTest, RequestsLeftByAClientThatWentAreNotServed) {
   DocumentFile doc(countingLoop(3000, 1000));
   Runner runner({doc.path()});
   ProbeClient client(runner.serverPort());
   const std::size_t before = runner.err().size();
   client.send(QByteArray("connect 999\n").repeated(10000));
   client.socket.close();
   ASSERT_TRUE(runner.finish());
   const std::string err = runner.err().substr(before);
   EXPECT_EQ(err.find("not open"), std::string::npos) << err.substr(0, 1024);
   EXPECT_LT(err.size(), std::size_t{512}) << err.substr(0, 1024);
}

// The client and the recipe of docs/probe-protocol.md, run as written (by
// Debian's python3), watch the tracker of the example that runs until it is
// stopped: each list of sources arrives whole, though it takes several lines;
// the recording's first 23 frames have none.
TEST(ProbeServerTest, TheProtocolPagesRecipeWatchesTheTracker) {
   TempDir tmp;
   namespace fs = std::filesystem;
   // The recipe runs in examples/, beside build/ and probe.py.
   fs::create_directories(tmp / "examples");
   fs::create_directories(tmp / "path");
   for (const std::string name : {"track-loop.n", "array8.wav"})
      fs::create_symlink(NORVANE_EXAMPLES_DIR "/" + name, tmp / ("examples/" + name));
   fs::create_directory_symlink(fs::path(QTVANE_PATH).parent_path().parent_path(), tmp / "build");
   fs::create_symlink("/usr/bin/python3", tmp / "path/python3");
   std::ofstream(tmp / "probe.py") << docBlock("probe-protocol.md", "python", "probe.py");
   std::ofstream(tmp / "recipe.sh") << docBlock("probe-protocol.md", "sh", "watch 30 frames");
   // The time-out stops the recipe's runner too, should the recipe hang.
   runCommand("cd " + tmp / "" + " && PATH=" + tmp / "path" + ":$PATH timeout 300 bash recipe.sh > out.txt");
   const QString out = QString::fromStdString(fileContents(tmp / "out.txt"));
   const QRegularExpression listed("^(link \\d+: \\S+ \\(\\S+\\) -> \\S+ \\(\\S+\\)\n){5}connect ok 5\n"
                                   "(<Vector<ObjectRef>( <SourceInfo \n(<[a-z_]+ [^<>\n]* >\n)+>\n)* > \n){30}$");
   EXPECT_TRUE(listed.match(out).hasMatch()) << out.toStdString();
   EXPECT_GE(out.count("<SourceInfo"), 30 - 23) << out.toStdString();
}

// A document larger than the client's queue bound still goes out whole.
TEST(ProbeServerTest, WhichSendsADocumentLargerThanTheQueueBound) {
   // Runs long enough for a slow (sanitized) runner to answer.
   std::string text = countingLoop(10000, 2000);
   const std::string comments = "<Comments>" + std::string(6 << 20, 'x') + "</Comments>\n";
   text.insert(text.find("  <Network"), comments);
   DocumentFile doc(text);
   Runner runner({doc.path()});
   ProbeClient client(runner.serverPort());
   client.send("which\n");
   ASSERT_TRUE(client.waitFor(4));
   int32_t length = 0;
   std::memcpy(&length, client.received.constData(), 4);
   ASSERT_GT(length, 6 << 20);
   EXPECT_TRUE(client.waitFor(4 + length, 20000));
   EXPECT_EQ(client.received.size(), 4 + length);
}

TEST(ProbeServerTest, TakenPortFallsBackToAFreeOne) {
   QTcpServer holder;
   ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
   int taken = holder.serverPort();
   DocumentFile doc(countingLoop(6000, 2000, taken));
   Runner runner({doc.path()});
   int port = runner.serverPort();
   EXPECT_NE(port, taken);
   ProbeClient client(port);
   EXPECT_EQ(client.ask("connect 77\n"), "connect failed 77");
   // The port announced is the one really listened on.
   QList<QByteArray> heard = listenForAnnouncements(doc.path().toLatin1(), 10000, 1, &runner.process);
   ASSERT_EQ(heard.size(), 1);
   EXPECT_EQ(heard[0].split('|').value(3).toInt(), port);
}

TEST(ProbeServerTest, EachDocumentListsOnlyItsOwnLinks) {
   DocumentFile first(countingLoop(400, 2000));
   DocumentFile second(countingLoop(300, 2000));
   Runner runner({first.path(), second.path()});
   int ports[2] = {runner.serverPort(0), runner.serverPort(1)};
   QSet<QByteArray> seen;
   for (int port : ports) {
      ProbeClient client(port);
      ASSERT_EQ(client.ask("list\n"), "size: 2");
      for (int i = 0; i < 2; i++) seen.insert(client.line().split(' ').value(0));
   }
   // Four different links: neither server shows the other document's.
   EXPECT_EQ(seen.size(), 4);
}

TEST(ProbeServerTest, AClientThatStopsReadingDoesNotStallTheDocument) {
   // A million frames as fast as possible; the client never reads a byte.
   DocumentFile doc(countingLoop(1000000, 0));
   Runner runner({doc.path()});
   ProbeClient client(runner.serverPort());
   ASSERT_EQ(client.ask("list\n"), "size: 2");
   client.send("connect 1\n");
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.out(), "<int 999999 >\n");
   EXPECT_NE(runner.err().find("cannot keep up"), std::string::npos);
}

// A client that reads again once it is dropped learns why: the value it
// was receiving ends whole, then one line says it, then the connection closes.
TEST(ProbeServerTest, ADroppedClientIsToldWhy) {
   DocumentFile doc(countingLoop(1000000000, 0));
   Runner runner({doc.path()});
   ProbeClient client(runner.serverPort());
   ASSERT_EQ(client.ask("list\n"), "size: 2");
   client.line();
   client.line();
   client.send("connect 1\n");
   QElapsedTimer clock;
   clock.start();
   while (runner.err().find("cannot keep up") == std::string::npos && clock.elapsed() < 30000)
      runner.process.waitForReadyRead(50);
   ASSERT_NE(runner.err().find("cannot keep up"), std::string::npos);
   while (client.socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 60000)
      client.waitFor(client.received.size() + 1, 1000);
   EXPECT_EQ(client.socket.state(), QAbstractSocket::UnconnectedState);
   ASSERT_TRUE(client.received.endsWith(wire::droppedNotice)) << client.received.right(200).toStdString();
   const QList<QByteArray> lines = client.received.chopped(1).split('\n');
   ASSERT_GE(lines.size(), 3);
   EXPECT_EQ(lines[0], "connect ok 1");
   EXPECT_EQ(lines.count(lines.last()), 1);
   // Every value shown is a whole one, in order.
   long previous = -1;
   for (qsizetype i = 1; i + 1 < lines.size(); i++) {
      ASSERT_TRUE(lines[i].startsWith("<int ") && lines[i].endsWith(" >")) << lines[i].toStdString();
      const long value = lines[i].mid(5, lines[i].size() - 7).toLong();
      EXPECT_GT(value, previous);
      previous = value;
   }
}

// Replies count against the same bound as values: requests sent without ever
// reading a reply end the connection, not the runner's memory.
TEST(ProbeServerTest, AClientThatNeverReadsItsRepliesIsDisconnected) {
   DocumentFile doc(countingLoop(3000, 2000));
   Runner runner({doc.path()});
   ProbeClient client(runner.serverPort());
   client.socket.setReadBufferSize(1);
   const QByteArray requests = QByteArray("which\n").repeated(64 << 10);
   for (int sent = 0; sent < 16 && client.socket.state() == QAbstractSocket::ConnectedState; sent++) {
      client.socket.write(requests);
      client.socket.waitForBytesWritten(2000);
      if (runner.err().find("cannot keep up") != std::string::npos) break;
   }
   QElapsedTimer clock;
   clock.start();
   while (runner.err().find("cannot keep up") == std::string::npos && clock.elapsed() < 10000)
      runner.process.waitForReadyRead(100);
   EXPECT_NE(runner.err().find("cannot keep up"), std::string::npos);
   ASSERT_TRUE(runner.finish());
   EXPECT_EQ(runner.out(), "<int 2999 >\n");
}

// Clients over the limit are told so in one line and closed; a place that
// frees up is taken by the next client.
TEST(ProbeServerTest, ServesABoundedNumberOfClientsAtOnce) {
   DocumentFile doc(countingLoop(100000, 2000));
   Runner runner({doc.path()});
   const int port = runner.serverPort();
   std::vector<std::unique_ptr<ProbeClient>> served;
   for (int i = 0; i < NorvaneTCPServer::maxClients; i++) {
      served.push_back(std::make_unique<ProbeClient>(port));
      ASSERT_EQ(served.back()->ask("list\n"), "size: 2") << i;
   }
   const QByteArray busy = "busy: this document serves at most " +
                           QByteArray::number(NorvaneTCPServer::maxClients) + " probe clients at once";
   ProbeClient over(port);
   EXPECT_EQ(over.ask("list\n"), busy);
   EXPECT_TRUE(over.socket.state() == QAbstractSocket::UnconnectedState || over.socket.waitForDisconnected(5000));
   EXPECT_TRUE(over.received.isEmpty());

   served.pop_back();
   QByteArray answer;
   QElapsedTimer clock;
   clock.start();
   while (answer != "size: 2" && clock.elapsed() < 10000) {
      ProbeClient next(port);
      answer = next.ask("list\n");
   }
   EXPECT_EQ(answer, "size: 2");
}

// A peer's garbage does not reach the runner's log: the first unknown
// requests are shown cut short and printable, and the others counted when
// the client leaves.
TEST(ProbeServerTest, UnknownRequestsAreShownCutShortAndCounted) {
   DocumentFile doc(countingLoop(1000000, 1000));
   Runner runner({doc.path()});
   ProbeClient client(runner.serverPort());
   const std::size_t before = runner.err().size();
   std::string line;
   while (line.size() < 59999) line += "zq#\x01\xfe";
   line.resize(59999);
   const QByteArray lines = QByteArray::fromStdString(line + "\n").repeated(1000);
   client.socket.write(lines);
   while (client.socket.bytesToWrite() > 0 && client.socket.waitForBytesWritten(10000)) {
   }
   // Answered after every line before it was handled.
   ASSERT_EQ(client.ask("list\n"), "size: 2");
   client.socket.disconnectFromHost();
   const std::string counted = "The probe client sent " + std::to_string(1000 - RequestLog::shownPerKind) +
                               " more unknown commands, not shown\n";
   QElapsedTimer clock;
   clock.start();
   while (runner.err().find(counted) == std::string::npos && clock.elapsed() < 10000)
      runner.process.waitForReadyRead(100);
   const std::string err = runner.err();
   const std::string shown =
       "unknown command : zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??...\n";
   EXPECT_EQ(occurrences(err, shown), RequestLog::shownPerKind) << err.substr(before, 4096);
   EXPECT_NE(err.find(counted), std::string::npos);
   EXPECT_LT(err.size() - before, std::size_t{1} << 20);
}

// Many clients at once, each sending every kind of request many times: the
// log shows the first few of each kind per client and one line of counts as
// each leaves, every line whole.
TEST(ProbeServerTest, ManyClientsRequestsLeaveAShortLogOfWholeLines) {
   DocumentFile doc(countingLoop(1000000, 1000));
   Runner runner({doc.path()});
   const int port = runner.serverPort();
   const std::size_t before = runner.err().size();
   constexpr int clients = 48;
   constexpr int rounds = 100;
   std::vector<std::thread> threads;
   std::vector<char> answered(clients, 0);
   std::atomic<int> finished{0};
   for (int c = 0; c < clients; c++) {
      threads.emplace_back([&, c] {
         std::string requests;
         for (int i = 0; i < 5; i++) requests += "which\n";
         for (int i = 0; i < rounds; i++)
            requests += "list\nconnect 9\x1b[31m\ndisconnect 1\nhello " + std::to_string(c) + " garbage\n";
         // The last reply says that every request before it was served.
         const std::string last = "connect failed end" + std::to_string(c) + "\n";
         requests += "connect end" + std::to_string(c) + "\n";
         answered[c] = sendAndAwait(port, requests, last);
         ++finished;
      });
   }
   QElapsedTimer clock;
   clock.start();
   const auto leftLines = [&] { return occurrences(runner.err().substr(before), " not shown\n"); };
   while ((finished < clients || leftLines() < clients) && clock.elapsed() < 60000)
      runner.process.waitForReadyRead(50);
   for (std::thread &t : threads) t.join();
   for (int c = 0; c < clients; c++) EXPECT_TRUE(answered[c]) << c;

   const std::string err = runner.err().substr(before);
   const long long hidden = rounds - RequestLog::shownPerKind;
   const std::string left = "The probe client sent 2 more which commands, " + std::to_string(hidden) +
                            " more disconnect commands, " + std::to_string(hidden + 1) + " more connect commands, " +
                            std::to_string(hidden) + " more list commands and " + std::to_string(hidden) +
                            " more unknown commands, not shown";
   const QRegularExpression wellFormed(
       "^(?:which|size: 2|\\d+ [12] OUTPUT \\S+ INPUT \\S+|connect failed 9\\?\\[31m|disconnect ok 1|"
       "unknown command : hello \\d+ garbage|QtVaneProcessingThread::run\\(\\)|" +
       QRegularExpression::escape(QString::fromStdString(left)) + ")$");
   long long lines = 0;
   for (const QString &line : QString::fromStdString(err).split('\n', Qt::SkipEmptyParts)) {
      EXPECT_TRUE(wellFormed.match(line).hasMatch()) << line.toStdString();
      lines++;
   }
   EXPECT_EQ(occurrences(err, left + "\n"), clients) << err.substr(0, 4096);
   // A logged reply is followed by an empty line, the list's after its last link.
   for (const char *kind : {"which\n", "disconnect ok 1\n\n", "connect failed 9?[31m\n\n", "size: 2\n"})
      EXPECT_EQ(occurrences(err, kind), clients * RequestLog::shownPerKind) << kind;
   EXPECT_EQ(occurrences(err, "which\n\n"), 0);
   long long listEnds = 0;
   for (auto ends = QRegularExpression("\n\\d+ [12] OUTPUT \\S+ INPUT \\S+\n\n").globalMatch(QString::fromStdString(err));
        ends.hasNext(); ends.next())
      listEnds++;
   EXPECT_EQ(listEnds, clients * RequestLog::shownPerKind);
   // Each client's shown requests and counts: a few hundred bytes, however
   // many requests it sent.
   EXPECT_LT(err.size(), std::size_t{clients} * 1024) << lines;
}

// A request line over the bound ends the connection without an answer,
// whether it arrives whole or in pieces; the lines before it are answered.
TEST(ProbeServerTest, ALineOverTheBoundIsRefusedHoweverItArrives) {
   DocumentFile doc(countingLoop(1000000, 1000));
   Runner runner({doc.path()});
   const int port = runner.serverPort();
   const QByteArray overlong = "list " + QByteArray(70000 - 6, 'x') + "\n";
   const QByteArray refused = "Probe client sent a request line longer than 65536 bytes; disconnecting it\n";
   for (const bool whole : {true, false}) {
      SCOPED_TRACE(whole ? "whole" : "in pieces");
      ProbeClient client(port);
      if (whole) {
         client.send("list\n" + overlong + "list\n");
      } else {
         client.send("list\n" + overlong.left(40000));
         ASSERT_EQ(client.line(), "size: 2");
         client.send(overlong.mid(40000) + "list\n");
      }
      while (client.socket.state() == QAbstractSocket::ConnectedState && client.socket.waitForReadyRead(10000))
         client.received += client.socket.readAll();
      client.received += client.socket.readAll();
      EXPECT_EQ(client.socket.state(), QAbstractSocket::UnconnectedState);
      EXPECT_EQ(client.received.count("size: 2\n"), whole ? 1 : 0) << client.received.toStdString();
   }
   QElapsedTimer clock;
   clock.start();
   while (occurrences(runner.err(), refused.toStdString()) < 2 && clock.elapsed() < 10000)
      runner.process.waitForReadyRead(100);
   EXPECT_EQ(occurrences(runner.err(), refused.toStdString()), 2) << runner.err();
}
