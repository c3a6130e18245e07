/*
 * Tests the probe registry, the probe windows' exchange with a server, the console's text view and
 * the bounded log. In most socket tests the probe and a fake server share the test's thread, so
 * each step waits by running the event loop; a blocking wait would stall both ends. Where
 * something must not happen, the test waits a fixed time and then compares the whole text. The
 * registry is shared by the process, so fixture tests remove what they add, while a loaded
 * plug-in's registrations stay for the tests that follow.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <functional>
#include <memory>

#include "BoundedTextLog.h"
#include "NorvaneWire.h"
#include "QtProbeConsole.h"
#include "QtProbeRegistry.h"
#include "documents.h"
#include "harness.h"

using namespace NV;
using namespace NV::test;

namespace {

// A probe that only records what it receives.
class RecordingProbe : public QtProbe {
 public:
   using QtProbe::QtProbe;
   // All chunks joined, so a test can compare the bytes without caring how TCP split them.
   QByteArray received;

 protected:
   void dataReceived(const QByteArray &data) override { received += data; }
   void setupUi() override {}
};

// A loopback server that takes one probe connection and records its bytes.
class FakeProbeServer {
 public:
   QTcpServer server;
   // Null until accept() succeeds, so accept() must come before waitForText(). The server owns the
   // socket and deletes it with itself.
   QTcpSocket *peer = nullptr;
   QByteArray received;

   FakeProbeServer() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost)); }
   int port() const { return server.serverPort(); }

   bool accept() {
      // Runs the event loop while it waits, which also lets the probe in this same thread make its
      // connection.
      if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); })) return false;
      peer = server.nextPendingConnection();
      return true;
   }
   // Reads until the recorded bytes hold text, or the time runs out.
   bool waitForText(const QByteArray &text, int ms = 5000) {
      return QTest::qWaitFor(
          [&] {
             // Bytes add up over calls, so text that came in with an earlier wait is still found,
             // and a test can compare everything sent so far.
             received += peer->readAll();
             return received.contains(text);
          },
          ms);
   }
};

// A port on loopback where nothing listens.
int closedPort() {
   // The system picks a free port, and the listener closes on return, so connecting to that port
   // is refused.
   QTcpServer probe;
   EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
   return probe.serverPort();
}

// Registers test factories and takes them out again, so tests stay independent.
class ProbeRegistryTest : public ::testing::Test {
 protected:
   std::vector<QString> added;

   // Use only names that are not registered yet. The name is noted even if the registry refuses
   // the factory, and TearDown would then remove the factory that was there first.
   void add(const QString &name, QtProbeBaseFactory *factory) {
      QtProbeRegistry::registerFactory(name, factory);
      added.push_back(name);
   }
   void TearDown() override {
      for (const QString &name : added) {
         auto found = QtProbeRegistry::getFactoryMap().find(name);
         // A name added twice is already gone the second time round.
         if (found == QtProbeRegistry::getFactoryMap().end()) continue;
         // The map holds plain pointers, so erasing the entry alone would leak the factory.
         delete found->second;
         QtProbeRegistry::getFactoryMap().erase(found);
      }
   }
};

// Lives outside the factory because it is read after the factory has been destroyed.
int freedFactories = 0;
class CountedFactory : public QtProbeFactory<RecordingProbe> {
 public:
   ~CountedFactory() override { freedFactories++; }
};

}  // namespace

TEST_F(ProbeRegistryTest, TheConsoleIsOfferedForEveryType) {
   // The empty string is a type name like the others here: a factory that lists no types accepts
   // it too.
   for (const QString type : {"", "int", "Vector<float>", "Vector<ObjectRef>"})
      EXPECT_TRUE(QtProbeRegistry::getAllowedProbe(type).contains("QtProbeConsole")) << type.toStdString();
}

TEST_F(ProbeRegistryTest, RestrictedProbesMatchTypesExactlyInNameOrder) {
   add("QtProbeAaViewer", new QtProbeFactory<RecordingProbe>);
   // The counter is shared by the process and may already have moved, so the checks are relative
   // to this first value. If it is 5, the three calls return 5, 6 and 7 and leave the counter at
   // 8.
   const int first = QtProbeRegistry::registerDataType("QtProbeAaViewer", "Vector<ObjectRef>");
   // A second registration of the same type keeps one entry, but counts.
   EXPECT_EQ(QtProbeRegistry::registerDataType("QtProbeAaViewer", "Vector<ObjectRef>"), first + 1);
   EXPECT_EQ(QtProbeRegistry::getFactoryMap()["QtProbeAaViewer"]->acceptedTypes,
             QVector<QString>{"Vector<ObjectRef>"});
   // An unknown name adds nothing and still counts.
   EXPECT_EQ(QtProbeRegistry::registerDataType("NoSuchProbe", "int"), first + 2);
   EXPECT_EQ(probe_id_count, first + 3);
   // Uses count() because operator[] would itself create the missing entry, with a null factory.
   EXPECT_EQ(QtProbeRegistry::getFactoryMap().count("NoSuchProbe"), 0u);

   struct Case {
      QString type;
      bool offered;
   } cases[] = {{"Vector<ObjectRef>", true},  {"vector<objectref>", false}, {"Vector< ObjectRef>", false},
                {"Vector<ObjectRef> ", false}, {"Vector<float>", false},     {"", false}};
   // The refused cases differ from the registered type by letter case, an inner space, a trailing
   // space, the element type, or by being empty. The console must still be offered for each of
   // them.
   for (const Case &c : cases) {
      QVector<QString> allowed = QtProbeRegistry::getAllowedProbe(c.type);
      if (c.offered) {
         // Stops the test before allowed[0] is read from a list that is too short.
         ASSERT_GE(allowed.size(), 2);
         EXPECT_EQ(allowed[0], "QtProbeAaViewer");
         EXPECT_LT(allowed.indexOf("QtProbeAaViewer"), allowed.indexOf("QtProbeConsole"));
      } else {
         EXPECT_FALSE(allowed.contains("QtProbeAaViewer")) << c.type.toStdString();
         EXPECT_TRUE(allowed.contains("QtProbeConsole"));
      }
   }
}

TEST_F(ProbeRegistryTest, ATakenNameKeepsTheFirstFactoryAndFreesTheSecond) {
   QtProbeBaseFactory *first = new CountedFactory;
   add("QtProbeTwice", first);
   // Set to zero after the first factory is in place, so that only the refused one is counted.
   freedFactories = 0;
   // Capturing starts after add(), whose own registration line would otherwise be part of the
   // compared text.
   testing::internal::CaptureStderr();
   // Calls the registry directly, because add() would note the name a second time for TearDown.
   EXPECT_EQ(QtProbeRegistry::registerFactory("QtProbeTwice", new CountedFactory), 0);
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "Registering probe factory : QtProbeTwice\n");
   EXPECT_EQ(freedFactories, 1);
   EXPECT_EQ(QtProbeRegistry::getFactoryMap()["QtProbeTwice"], first);
}

TEST_F(ProbeRegistryTest, CreateProbeMakesAnUninitialisedWindowOrNothing) {
   // No connection is attempted in this test: init() is never called, so the port number is
   // arbitrary and the socket stays null.
   EXPECT_EQ(QtProbeRegistry::createProbe("NoSuchProbe", nullptr, "localhost", 1, 2), nullptr);
   std::unique_ptr<QtProbe> probe(QtProbeRegistry::createProbe("QtProbeConsole", nullptr, "localhost", 1, 7));
   ASSERT_NE(dynamic_cast<QtProbeConsole *>(probe.get()), nullptr);
   EXPECT_EQ(probe->getLinkId(), 7);
   EXPECT_EQ(probe->getSocket(), nullptr);
}

// The registry is the library's: a plug-in's registrations are seen here.
TEST(ProbePluginTest, APluginSharesTheRegistry) {
   const int countBefore = probe_id_count;
   // The QLibrary object goes at the end of the test without unloading the file, so the plug-in's
   // factories stay registered and their code stays mapped.
   QLibrary plugin(TEST_PROBE_PLUGIN);
   ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
   // The plug-in calls registerDataType once, and its two factory registrations do not touch the
   // counter.
   EXPECT_EQ(probe_id_count, countBefore + 1);
   // Compares the whole list, so a factory left behind by an earlier test would show up here as
   // well.
   EXPECT_EQ(QtProbeRegistry::getAllowedProbe("Vector<ObjectRef>"),
             (QVector<QString>{"QtProbeArrayViewer", "QtProbeConsole"}));
   EXPECT_EQ(QtProbeRegistry::getAllowedProbe("Vector<float>"), QVector<QString>{"QtProbeConsole"});
   // Its second factory, under the console's name, was refused and freed.
   auto *freed = reinterpret_cast<int *>(plugin.resolve("testprobe_refused_factories_freed"));
   ASSERT_NE(freed, nullptr);
   EXPECT_EQ(*freed, 1);
   std::unique_ptr<QtProbe> console(QtProbeRegistry::createProbe("QtProbeConsole", nullptr, "localhost", 1, 1));
   // The refused factory would have made a QtProbeArrayViewer, and this cast would then give null.
   EXPECT_NE(dynamic_cast<QtProbeConsole *>(console.get()), nullptr);
}

// Runs after the test above: loading the plug-in first here would spend its
// registrations before that test counts them.
TEST(ProbePluginTest, PluginsLoadedThroughTheRegistryAreListedOnce) {
   const DocumentFile junk("not a library", "libbroken.probe");
   const QString broken = junk.path();
   // The second round is answered from the two lists, without another attempt to load either file.
   for (int attempt = 0; attempt < 2; attempt++) {
      EXPECT_TRUE(QtProbeRegistry::loadLibrary(TEST_PROBE_PLUGIN));
      EXPECT_FALSE(QtProbeRegistry::loadLibrary(broken));
   }
   const auto named = [](const std::vector<QLibrary *> &list, const QString &path) {
      return std::count_if(list.begin(), list.end(), [&](QLibrary *library) { return library->fileName() == path; });
   };
   EXPECT_EQ(named(QtProbeRegistry::getLoadedLibraries(), TEST_PROBE_PLUGIN), 1);
   EXPECT_EQ(named(QtProbeRegistry::getFailedLibraries(), broken), 1);
   EXPECT_EQ(named(QtProbeRegistry::getLoadedLibraries(), broken), 0);
   // The broken file is the latest failure, so its entry is the last one in the list.
   EXPECT_TRUE(QtProbeRegistry::getFailedLibraries().back()->errorString().contains("libbroken.probe"));
}

TEST(ProbeWindowTest, SendsTheConnectLineOnceConnectedAndHandsOverEveryChunk) {
   // Zero and a negative number show that the id is sent as it is given, without a range check.
   for (int id : {0, -3, 42}) {
      FakeProbeServer server;
      auto *probe = new RecordingProbe(nullptr, "127.0.0.1", server.port(), id);
      probe->init();
      EXPECT_TRUE(probe->testAttribute(Qt::WA_DeleteOnClose));
      ASSERT_TRUE(server.accept());
      const QByteArray line = "connect " + QByteArray::number(id) + "\n";
      ASSERT_TRUE(server.waitForText(line));
      // Equality, where the wait only asks for containment, shows that nothing came before or
      // after the line.
      EXPECT_EQ(server.received, line);
      // A reply and values in one write reach the probe as the server sent them.
      const QByteArray sent = "connect ok 1\n<int 1 >\n<int 2";
      server.peer->write(sent);
      // Waits for the size because TCP may deliver one write in several chunks. The last value is
      // cut off on purpose: the probe must get it without waiting for a line end.
      ASSERT_TRUE(QTest::qWaitFor([&] { return probe->received.size() >= sent.size(); }));
      EXPECT_EQ(probe->received, sent);
      delete probe;
   }
}

TEST(ProbeWindowTest, StopWithdrawsOnceAndDestructionWithdrawsAStreamingProbe) {
   FakeProbeServer server;
   auto *probe = new RecordingProbe(nullptr, "127.0.0.1", server.port(), 5);
   probe->init();
   ASSERT_TRUE(server.accept());
   ASSERT_TRUE(server.waitForText("connect 5\n"));
   probe->stop();
   probe->stop();
   ASSERT_TRUE(server.waitForText("disconnect 5\n"));
   // Gives a second disconnect line, if one were sent, time to arrive before the exact comparison.
   QTest::qWait(200);
   server.received += server.peer->readAll();
   EXPECT_EQ(server.received, "connect 5\ndisconnect 5\n");
   // stop() closes the socket but keeps the object, so its state can still be read.
   EXPECT_EQ(probe->getSocket()->state(), QAbstractSocket::UnconnectedState);
   delete probe;

   FakeProbeServer other;
   // Becomes null when the window is destroyed, which is how the test sees that closing deleted
   // it. There is no delete at the end for the same reason.
   QPointer<QtProbe> streaming = new QtProbeConsole(nullptr, "127.0.0.1", other.port(), 6);
   streaming->init();
   ASSERT_TRUE(other.accept());
   ASSERT_TRUE(other.waitForText("connect 6\n"));
   // Closing the window destroys it, and it leaves the link on its way.
   streaming->close();
   ASSERT_TRUE(QTest::qWaitFor([&] { return streaming.isNull(); }));
   ASSERT_TRUE(other.waitForText("disconnect 6\n"));
}

TEST(ProbeWindowTest, StopBeforeTheConnectionStandsSendsNothing) {
   FakeProbeServer server;
   auto *probe = new RecordingProbe(nullptr, "127.0.0.1", server.port(), 3);
   probe->init();
   probe->stop();
   // Either outcome is accepted. The system may complete the connection before stop() ends it, or
   // the server may never see one; only bytes sent over it would be wrong.
   if (server.accept()) {
      QTest::qWait(200);
      EXPECT_TRUE(server.peer->readAll().isEmpty());
   }
   delete probe;
}

namespace {

// The using-declarations make these members public, so a test can feed chunks straight into the
// console without a socket.
class ConsoleUnderTest : public QtProbeConsole {
 public:
   using QtProbeConsole::dataReceived;
   using QtProbeConsole::QtProbeConsole;
   using QtProbeConsole::setupUi;
   QString text() const { return view()->toPlainText(); }
};

}  // namespace

TEST(ProbeConsoleTest, EachChunkIsOneParagraphUpToAZeroByte) {
   ConsoleUnderTest console(nullptr, "localhost", 1, 12);
   console.setupUi();
   EXPECT_EQ(console.windowTitle(), "Link 12");
   EXPECT_EQ(console.geometry(), QRect(0, 252, 251, 150));
   // The trailing break belongs to the chunk and the next chunk opens a paragraph of its own,
   // hence the blank line after "<int 3 >" in the expected text.
   console.dataReceived("<int 1 >\n<int 2 >\n<int 3 >\n");
   console.dataReceived("<float 1.");
   // Continues the value begun in the chunk before, yet gets its own paragraph: chunks are not
   // joined into lines.
   console.dataReceived("5 >\n");
   // The length is given because a plain literal would end at the zero byte: 8 characters, the
   // zero and 6 hidden ones make 15.
   console.dataReceived(QByteArray("<int 4 >\0hidden", 15));
   // Values are text, even where they look like markup.
   console.dataReceived("<b>bold</b>");
   // A line without end keeps its start.
   const QByteArray endless(QtProbeConsole::lineLength + 10, 'x');
   // Ten characters over the limit, so the note at the end of the expected text counts exactly 10.
   console.dataReceived(endless);
   const QString shown = "<int 1 >\n<int 2 >\n<int 3 >\n\n<float 1.\n5 >\n\n<int 4 >\n<b>bold</b>\n" +
                         endless.left(QtProbeConsole::lineLength) + " [... 10 more characters]";
   EXPECT_TRUE(QTest::qWaitFor([&] { return console.text() == shown; })) << console.text().toStdString();
}

// Chunks that arrive between two passes of the event loop reach the view in
// one update, not one each; an event line comes after what arrived before it.
TEST(ProbeConsoleTest, ShowsWhatArrivesInBatches) {
   ConsoleUnderTest console(nullptr, "localhost", 1, 2);
   console.setupUi();
   int updates = 0;
   QObject::connect(console.view()->document(), &QTextDocument::contentsChanged, [&] { updates++; });
   for (int i = 0; i < 500; i++) console.dataReceived("<int " + QByteArray::number(i) + " >");
   // The loop above never returns to the event loop, so the view must still be untouched.
   EXPECT_EQ(updates, 0);
   ASSERT_TRUE(QTest::qWaitFor([&] { return console.text().endsWith("<int 499 >"); }));
   EXPECT_EQ(updates, 1);
   console.dataReceived("<int 500 >");
   // Called before the event loop can show value 500, so the message would overtake that value if
   // it did not wait for the pending text.
   console.error(QAbstractSocket::RemoteHostClosedError);
   ASSERT_TRUE(QTest::qWaitFor([&] { return console.text().endsWith("Connection lost."); }));
   EXPECT_TRUE(console.text().endsWith("<int 499 >\n<int 500 >\nConnection lost.")) << console.text().toStdString();
}

// A flood keeps the last lines under one line that counts the rest, however
// it arrives: in many small chunks or in chunks larger than the view. It
// reaches the view a bounded step at a time.
TEST(ProbeConsoleTest, KeepsTheLastLinesOfAFlood) {
   const int limit = BoundedTextLog::defaultLineLimit;
   // Each size divides 300000, so the last chunk is complete and no line is left unsent. A size of
   // 8 gives 37500 chunks.
   for (const int chunkLines : {1, 8, 300000}) {
      ConsoleUnderTest console(nullptr, "localhost", 1, 3);
      console.setupUi();
      int largestStep = 0;
      QObject::connect(console.view()->document(), &QTextDocument::contentsChange,
                       [&](int, int, int added) { largestStep = std::max(largestStep, added); });
      const int total = 300000;
      QByteArray chunk;
      for (int i = 0; i < total; i++) {
         chunk += "<int " + QByteArray::number(i) + " >";
         if ((i + 1) % chunkLines == 0) {
            console.dataReceived(chunk);
            chunk.clear();
         } else {
            chunk += '\n';
         }
      }
      const QString last = QString("<int %1 >").arg(total - 1);
      ASSERT_TRUE(QTest::qWaitFor([&] { return console.text().endsWith(last); }, 20000)) << chunkLines;
      const QTextDocument *view = console.view()->document();
      // The kept lines plus the one that counts the dropped ones.
      EXPECT_EQ(view->blockCount(), limit + 1) << chunkLines;
      EXPECT_EQ(view->firstBlock().text(), QString("%1 earlier lines were dropped").arg(total - limit));
      // Values are numbered from 0, so the number of dropped lines is also the number of the first
      // line kept.
      EXPECT_EQ(view->findBlockByNumber(1).text(), QString("<int %1 >").arg(total - limit));
      // A step adds a bounded number of lines, of 14 characters at most.
      EXPECT_LT(largestStep, QtProbeConsole::linesPerStep * 20) << chunkLines;
   }
}

// The runner says why it drops a client that cannot keep up, then closes:
// the console shows that line, then the lost connection, once.
TEST(ProbeConsoleTest, SaysWhenTheRunnerDropsIt) {
   FakeProbeServer server;
   QPointer<ConsoleUnderTest> console = new ConsoleUnderTest(nullptr, "127.0.0.1", server.port(), 4);
   console->init();
   ASSERT_TRUE(server.accept());
   ASSERT_TRUE(server.waitForText("connect 4\n"));
   // The reply, a value and the notice go out in one write, and disconnectFromHost() closes only
   // after the pending bytes are sent.
   server.peer->write(QByteArray("connect ok 4\n<int 1 >\n") + wire::droppedNotice);
   server.peer->disconnectFromHost();
   const QString dropped = QString::fromLatin1(wire::droppedNotice).trimmed();
   ASSERT_TRUE(QTest::qWaitFor([&] { return console->text().endsWith("Connection lost."); }))
       << console->text().toStdString();
   // The notice ends with its own line break, so a blank line stands between it and the connection
   // message.
   EXPECT_TRUE(console->text().endsWith("<int 1 >\n" + dropped + "\n\nConnection lost.")) << console->text().toStdString();
   EXPECT_EQ(console->text().count("Connection lost."), 1);
   delete console;
}

TEST(ProbeConsoleTest, ErrorMessages) {
   struct Case {
      QAbstractSocket::SocketError error;
      const char *message;
   } cases[] = {{QAbstractSocket::RemoteHostClosedError, "Connection lost."},
                {QAbstractSocket::HostNotFoundError, "Host not found."},
                {QAbstractSocket::ConnectionRefusedError, "Host unavailable."},
                {QAbstractSocket::SocketTimeoutError, "QTcpSocket: Unknown error occured!"}};
   // Texts are compared letter for letter, spelling included, so a change to a message has to be
   // made here too.
   for (const Case &c : cases) EXPECT_EQ(probeErrorMessage(c.error), c.message);
}

TEST(ProbeConsoleTest, ARefusedConnectionSaysSoOnce) {
   QPointer<ConsoleUnderTest> console = new ConsoleUnderTest(nullptr, "127.0.0.1", closedPort(), 1);
   console->init();
   ASSERT_TRUE(QTest::qWaitFor([&] { return !console->text().isEmpty(); }));
   // Leaves time for a repeated message, which the exact comparison below would reveal.
   QTest::qWait(300);
   EXPECT_EQ(console->text(), "Host unavailable.");
   delete console;
}

// Against a real runner: values arrive as text, Stop withdraws exactly once.
TEST(ProbeConsoleTest, WatchesALinkOfARunningDocument) {
   DocumentFile doc(countingLoop(100000, 2000));
   Runner runner({doc.path()});
   const int port = runner.serverPort();
   {
      // The link must be listed before a probe can watch it.
      ProbeClient lister(port);
      // Asks again until the runner lists at least one link; a connect to an id it does not know
      // is answered with "failed".
      ASSERT_TRUE(QTest::qWaitFor([&] { return lister.ask("list\n") != "size: 0"; }, 10000));
   }
   QPointer<ConsoleUnderTest> console = new ConsoleUnderTest(nullptr, "127.0.0.1", port, 1);
   console->init();
   ASSERT_TRUE(QTest::qWaitFor([&] { return console->text().count("<int ") >= 3; }, 10000)) << console->text().toStdString();
   // The first line is the console's own and the second is the runner's reply, which the runner
   // queues before it attaches the client to the link, so no value can come first.
   EXPECT_TRUE(console->text().startsWith("Connected\nconnect ok 1\n"));
   // Both "Host not found." and "Host unavailable." would match.
   EXPECT_FALSE(console->text().contains("Host"));
   console->stop();
   console->stop();
   // Each stop() writes its line in the view, though only the first may reach the runner.
   EXPECT_TRUE(QTest::qWaitFor([&] { return console->text().endsWith("Stopped.\nStopped."); }));
   ASSERT_TRUE(QTest::qWaitFor([&] { return QString::fromStdString(runner.err()).contains("disconnect"); }, 5000));
   QTest::qWait(300);
   // The runner logs each disconnect request it answers, so its error output shows how many
   // arrived.
   EXPECT_EQ(QString::fromStdString(runner.err()).count("disconnect"), 1) << runner.err();
   delete console;
}

TEST(BoundedTextLogTest, LongLinesKeepTheirStart) {
   const struct {
      QString text, bounded;
   } cases[] = {{"", ""},
                {"abcd", "abcd"},
                {"abcde", "abcd [... 1 more characters]"},
                {"abcdefghij\nab\n", "abcd [... 6 more characters]\nab\n"},
                {"\n\nabcdef", "\n\nabcd [... 2 more characters]"}};
   // The limit is 4 characters per line, and breaks do not count. "abcdefghij" keeps "abcd" and
   // reports the other 6, while "ab" after it is short enough to stay whole.
   for (const auto &c : cases) EXPECT_EQ(boundLineLengths(c.text, 4), c.bounded) << c.text.toStdString();
}

TEST(BoundedTextLogTest, TheLastLinesStartAfterTheRightBreak) {
   const struct {
      QString text;
      qsizetype lines, start;
   } cases[] = {{"", 2, 0},         {"a\nb\nc", 2, 2}, {"a\nb\nc", 3, 0}, {"a\nb\nc", 9, 0},
                {"a\nb\n", 2, 2},  {"\nb", 1, 1},      {"\nb", 2, 0},      {"a\nb", 0, 3}};
   // The result is an offset into the text. For "a\nb\nc" the last 2 lines start at "b", offset 2.
   // A trailing break opens an empty last line, so the last 2 lines of "a\nb\n" also start at 2.
   // Asking for more lines than there are gives 0, and asking for none gives the length.
   for (const auto &c : cases)
      EXPECT_EQ(lastLinesStart(c.text, c.lines), c.start) << c.text.toStdString() << " " << c.lines;
}

// The log counts every line it drops, whether the view is trimmed or a text
// replaces it, and writes new text in the view's current format.
TEST(BoundedTextLogTest, CountsEveryDroppedLineAndKeepsTheFormat) {
   QTextBrowser view;
   BoundedTextLog log(&view, 5);
   // Numbers from..from+count-1, one per line with no trailing break, so a text holds exactly
   // count lines.
   auto lines = [](int from, int count) {
      QStringList text;
      for (int i = from; i < from + count; i++) text << QString::number(i);
      return text.join('\n');
   };
   log.append(lines(0, 3));
   EXPECT_EQ(view.toPlainText(), "0\n1\n2");
   // Three lines and four more make 7; the limit of 5 pushes out 0 and 1.
   log.append(lines(3, 4));
   EXPECT_EQ(view.toPlainText(), "2 earlier lines were dropped\n2\n3\n4\n5\n6");
   view.setTextColor(Qt::green);
   // Alone longer than the view: what it showed goes too.
   log.append(lines(7, 8), Qt::PlainText);
   // Fifteen lines have been appended and 5 remain, so 10 are gone: the 2 counted before, the 5
   // that were shown and the first 3 of the new text.
   EXPECT_EQ(view.toPlainText(), "10 earlier lines were dropped\n10\n11\n12\n13\n14");
   EXPECT_EQ(log.droppedLines(), 10);
   const QTextBlock last = view.document()->lastBlock();
   // Replacing the whole text must not lose the colour set above.
   EXPECT_EQ(last.begin().fragment().charFormat().foreground().color(), QColor(Qt::green));
   log.append(lines(15, 5));
   EXPECT_EQ(view.toPlainText(), "15 earlier lines were dropped\n15\n16\n17\n18\n19");
   // Lines that never reached the view count as well.
   log.dropShown(3);
   // The 15 counted before, the 5 on view and the 3 passed in make 23.
   EXPECT_EQ(view.toPlainText(), "23 earlier lines were dropped");
   log.append(lines(23, 2));
   EXPECT_EQ(view.toPlainText(), "23 earlier lines were dropped\n23\n24");
}
