#include <gtest/gtest.h>

#include <QSet>
#include <QTcpServer>
#include <QThread>
#include <cstring>
#include <memory>
#include <sstream>

#include "NorvaneTCPServer.h"
#include "NorvaneWire.h"
#include "ObjectParser.h"
#include "documents.h"
#include "harness.h"

using namespace NV;
using namespace NV::test;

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
   ASSERT_TRUE(runner.finish(60000));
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

// A peer's garbage does not reach the runner's log: one unknown request is
// shown, cut short, and the others are counted when the client leaves.
TEST(ProbeServerTest, UnknownRequestsAreShownOnceAndCounted) {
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
   const std::string counted = "The probe client sent 999 more unknown commands, not shown\n";
   QElapsedTimer clock;
   clock.start();
   while (runner.err().find(counted) == std::string::npos && clock.elapsed() < 10000)
      runner.process.waitForReadyRead(100);
   const std::string err = runner.err();
   EXPECT_NE(err.find("unknown command : zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??zq#??...\n"),
             std::string::npos)
       << err.substr(before, 4096);
   EXPECT_NE(err.find(counted), std::string::npos);
   EXPECT_LT(err.size() - before, std::size_t{1} << 20);
}
