/*
 * Drives the editor's process window through its two ways of working: running a document in a
 * child process, and attaching over TCP to a host and port. Local tests let the real runner or a
 * shell script play the child, while remote ones use a real runner or small servers that send
 * chosen bytes. Most checks read the window's output text, polling it with an event loop that
 * keeps sockets, timers and the child going. Modal dialogs block the call that opens them, so
 * their answers are registered before that call. Runner program and time limits are static
 * settings, which the fixture puts back after each test.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTemporaryDir>
#include <csignal>
#include <iostream>

#include "documents.h"
#include "../editor/editor_fixture.h"
#include "harness.h"
#include "resident_memory.h"
#include "QtChildRunner.h"
#include "QtConnectDialog.h"
#include "QtDocument.h"
#include "QtNetwork.h"
#include "QtNorvane.h"
#include "QtProbeConsole.h"
#include "QtProbesDialog.h"
#include "QtProcessWindow.h"
#include "NorvaneWire.h"
#include "QtRemoteAttach.h"
#include "wire.h"

namespace NV::test {
namespace {

// The editor's window on running documents, with the runner of this build
// (beside the test program) and the test toolbox given to it.
class ProcessWindowTest : public ::testing::Test {
 protected:
   // The variable is set before the main window exists, so whatever the window's construction
   // reads from the environment already sees it.
   void SetUp() override {
      qputenv("NORVANE_PATH", TEST_TOOLBOX_DIR);
      main = new QtNorvane;
   }
   // Leftover answers go first, so that none of them acts on a dialog of a later test. The
   // settings are put back after the main window is deleted, so its process windows still go down
   // under the limits their test chose.
   void TearDown() override {
      stopPendingAnswers();
      delete main;
      QtChildRunner::setRunnerProgram({});
      QtChildRunner::setTerminateWait(30000);
      QtRemoteAttach::setRemoteWait(3000);
      QtRemoteAttach::setDownloadLimit(60000);
   }

   static QString output(QtProcessWindow *window) { return window->outputView()->toPlainText(); }
   // Returns at once when the text is already there and false when the time runs out. The event
   // loop runs during the wait, so output, timers and deferred deletions are handled meanwhile.
   static bool waitForOutput(QtProcessWindow *window, const QString &text, int ms = 10000) {
      return QTest::qWaitFor([&] { return output(window).contains(text); }, ms);
   }
   // Null when the index is out of range or the page is no QtNetwork.
   static QtNetwork *tab(QtProcessWindow *window, int index) {
      return qobject_cast<QtNetwork *>(window->networkTabs()->widget(index));
   }
   // Clicks the first button with exactly this text. The click is synchronous: when it opens a
   // modal dialog, press returns only after that dialog closes. A missing button is recorded as a
   // failure, but the test goes on.
   static void press(QWidget *window, const QString &text) {
      for (QPushButton *button : window->findChildren<QPushButton *>())
         if (button->text() == text) return button->click();
      ADD_FAILURE() << "no button " << text.toStdString();
   }
   // A console probe on a link of the window's network tab, once it shows values.
   static QtProbeConsole *probeOn(QtProcessWindow *window, int tabIndex, int linkId) {
      // Emitting the view's signal directly takes the place of a choice in the link's context
      // menu.
      emit tab(window, tabIndex)->signalLinkProbed(linkId, "QtProbeConsole");
      QtProbeConsole *console = nullptr;
      for (QtProbeConsole *c : window->findChildren<QtProbeConsole *>())
         if (c->getLinkId() == linkId) console = c;
      if (!console) return nullptr;
      auto text = [console] { return console->findChild<QTextBrowser *>()->toPlainText(); };
      // Two values show that the probe keeps receiving, not just that one arrived. A timeout is
      // recorded as a failure and the console is still returned.
      EXPECT_TRUE(QTest::qWaitFor([&] { return text().count("<int ") >= 2; }, 10000)) << text().toStdString();
      return console;
   }
   // The child becomes a shell script in folder with this body.
   static bool useFakeRunner(const QTemporaryDir &folder, const QByteArray &body) {
      const QString script = folder.filePath("qtvane");
      QFile file(script);
      if (!file.open(QIODevice::WriteOnly)) return false;
      file.write("#!/bin/sh\n" + body);
      // Closing writes out the buffered text, and it has to come before the script is run: Linux
      // refuses to execute a file that is open for writing.
      file.close();
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      QtChildRunner::setRunnerProgram(script);
      return true;
   }
   static QString text(QtProbe *probe) { return probe->findChild<QTextBrowser *>()->toPlainText(); }
   // Stops the child and waits for its end, which a stop makes a clean one.
   static void stop(QtProcessWindow *window) {
      press(window, "Stop");
      EXPECT_TRUE(waitForOutput(window, "Finished with exit code : ")) << output(window).toStdString();
      // The two lines have to follow each other directly, so nothing may be printed between the
      // stop and the exit code.
      EXPECT_TRUE(output(window).contains("Process stopped\nFinished with exit code : 0"))
          << output(window).toStdString();
      EXPECT_FALSE(output(window).contains("Crashed"));
   }

   // Parent of the process windows, which is how findChild reaches them. Windows a test creates
   // with new and does not delete go with it in TearDown.
   QtNorvane *main = nullptr;
};

TEST_F(ProcessWindowTest, RunShowsTheChildProbesItsLinksAndStopsIt) {
   DocumentFile file(countingLoop(1000000, 2000));
   QtDocument *documentWindow = main->loadDocument(file.path().toStdString());
   press(documentWindow, "RUN");
   QtProcessWindow *window = main->findChild<QtProcessWindow *>();
   ASSERT_NE(window, nullptr);
   EXPECT_TRUE(window->isVisible());

   ASSERT_TRUE(waitForOutput(window, "NorvaneTCPServer starting on port : ")) << output(window).toStdString();
   EXPECT_TRUE(output(window).startsWith("Process started"));
   const int port = window->getProcessPort();
   EXPECT_TRUE(output(window).contains(QString("NorvaneTCPServer starting on port : %1\n").arg(port)));
   EXPECT_EQ(window->windowTitle(), QString("Process \"doc.n\" - port %1").arg(port));
   // The port chosen for the run stays with the window; the document's own setting remains 0.
   EXPECT_EQ(documentWindow->getDocument()->getConnectionPort(), 0);

   ASSERT_EQ(window->networkTabs()->count(), 2);
   EXPECT_EQ(window->networkTabs()->tabText(0), "MAIN");
   EXPECT_EQ(window->networkTabs()->tabText(1), "counting");
   for (int i = 0; i < 2; ++i) EXPECT_TRUE(tab(window, i)->isReadOnly());
   EXPECT_FALSE(window->getDocument()->isEditable());

   QtProbeConsole *console = probeOn(window, 1, 1);
   ASSERT_NE(console, nullptr);
   EXPECT_TRUE(text(console).startsWith("Connected\nconnect ok 1"));
   // Where the child writes its files, for probes that read them.
   EXPECT_EQ(console->getRunFolder(), QFileInfo(file.path()).absolutePath());

   QString listed;
   // Registered before the click, since the dialog runs inside press. Three line ends mean
   // "Connected", "size: 2" and the first link's line are complete. The wait's result is dropped
   // because the captured text is checked afterwards.
   onNext<QtProbesDialog>([&](QtProbesDialog *dialog) {
      (void)QTest::qWaitFor([&] { return dialog->textView()->toPlainText().count('\n') >= 3; }, 5000);
      listed = dialog->textView()->toPlainText();
      dialog->accept();
   });
   press(window, "Probes");
   EXPECT_TRUE(listed.startsWith("Connected\nsize: 2\n")) << listed.toStdString();
   EXPECT_TRUE(listed.contains(" 1 OUTPUT ")) << listed.toStdString();

   stop(window);
   // The probe outlives the child: its window stays open with the values received, while its
   // socket is disconnected.
   EXPECT_TRUE(QTest::qWaitFor([&] { return text(console).endsWith("Stopped."); }, 5000)) << text(console).toStdString();
   EXPECT_EQ(console->getSocket()->state(), QAbstractSocket::UnconnectedState);
   EXPECT_TRUE(console->isVisible());
   EXPECT_TRUE(window->isVisible());
}

TEST_F(ProcessWindowTest, OutputColoursAndTheExitCode) {
   auto doc = loadDocument(countingLoop(3, 0).c_str());
   QtProcessWindow window(main, doc.get());
   // The window lives on the stack, so closing it must not delete it.
   window.setAttribute(Qt::WA_DeleteOnClose, false);
   // Kept to show at the end that colouring single pieces of output does not change the view's
   // current colour.
   const QColor before = window.outputView()->textColor();
   ASSERT_TRUE(waitForOutput(&window, "Finished with exit code : 0")) << output(&window).toStdString();
   const QString html = window.outputView()->toHtml();
   // toHtml escapes the angle brackets, so the trace "<int 2 >" is searched for as "&lt;int 2
   // &gt;". Each expected string joins the end of the style to the start of the text, which ties
   // the colour to that very piece.
   EXPECT_TRUE(html.contains("color:#00ff00;\">&lt;int 2 &gt;")) << html.toStdString();
   EXPECT_TRUE(html.contains("color:#ff0000;\">NorvaneTCPServer starting on port")) << html.toStdString();
   EXPECT_TRUE(html.contains("font-weight:700;\">Process started")) << html.toStdString();
   EXPECT_EQ(window.outputView()->textColor(), before);
}

TEST_F(ProcessWindowTest, ABusyPortIsReplacedAndProbesStillReachTheChild) {
   // Port 0 lets the system pick a free port, and the server keeps listening until the test ends,
   // so the number stays taken while the child runs.
   QTcpServer busy;
   ASSERT_TRUE(busy.listen(QHostAddress::AnyIPv4, 0));
   const int taken = busy.serverPort();
   auto doc = loadDocument(countingLoop(1000000, 2000, taken).c_str());
   QString warning;
   // The warning appears inside the window's constructor, so its answer has to be waiting before
   // that.
   closeMessage(&warning);
   auto *window = new QtProcessWindow(main, doc.get());
   const int chosen = window->getProcessPort();
   EXPECT_NE(chosen, taken);
   EXPECT_EQ(warning, QString("Port '%1' is already used. The port '%2' was chosen automatically.").arg(taken).arg(chosen));
   // The replacement holds for this run only; the document keeps the port it asked for.
   EXPECT_EQ(doc->getConnectionPort(), taken);
   ASSERT_TRUE(waitForOutput(window, "NorvaneTCPServer starting on port : ")) << output(window).toStdString();
   ASSERT_NE(probeOn(window, 1, 1), nullptr);
   stop(window);
}

TEST_F(ProcessWindowTest, ClosingAsksWhileTheChildRuns) {
   auto doc = loadDocument(countingLoop(1000000, 2000).c_str());
   // The QPointer turns null when the window is deleted, which tells a refused close from an
   // accepted one.
   QPointer<QtProcessWindow> window = new QtProcessWindow(main, doc.get());
   ASSERT_TRUE(waitForOutput(window, "Process started"));
   QString question;
   onNext<QMessageBox>([&](QMessageBox *box) {
      question = box->text();
      box->button(QMessageBox::Cancel)->click();
   });
   EXPECT_FALSE(window->close());
   EXPECT_EQ(question, "A process is still running.\nDo you want to terminate the process?");
   EXPECT_EQ(window->getProcess()->state(), QProcess::Running);

   // The main window does not close while a process window refuses.
   onNext<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Cancel)->click(); });
   EXPECT_FALSE(main->close());
   ASSERT_FALSE(window.isNull());

   // Taken before the close, because the window may be gone afterwards. Both pointers have to
   // become null: the window is deleted on close, and the process object once its child has ended.
   QPointer<QProcess> child = window->getProcess();
   onNext<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
   EXPECT_TRUE(window->close());
   EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() && child.isNull(); }, 10000));
}

TEST_F(ProcessWindowTest, AChildIgnoringTerminateIsKilledWithoutBlocking) {
   QTemporaryDir fakes;
   // The trap comes before the echo, so once "deaf" is seen the signal is already ignored. cat
   // returns when standard input is closed, and the endless loop after it makes sure that this
   // does not end the child either.
   ASSERT_TRUE(useFakeRunner(fakes, "trap '' TERM\necho deaf\ncat > /dev/null\nwhile :; do sleep 0.1; done\n"));
   QtChildRunner::setTerminateWait(500);

   auto doc = loadDocument(countingLoop(3, 0).c_str());
   auto *window = new QtProcessWindow(main, doc.get());
   ASSERT_TRUE(waitForOutput(window, "deaf"));
   QPointer<QProcess> child = window->getProcess();
   QElapsedTimer clock;
   clock.start();
   delete window;
   // Half of the 500 ms wait: a destructor that waited for the child would exceed it. The process
   // object then lives on without its window.
   EXPECT_LT(clock.elapsed(), 250);
   ASSERT_FALSE(child.isNull());
   EXPECT_TRUE(QTest::qWaitFor([&] { return child.isNull(); }, 10000));
   // The child must get its full 500 ms to end by itself before it is killed.
   EXPECT_GE(clock.elapsed(), 500);
}

// The README's way: the editor started from the sources' root opens
// examples/mfcc.n and RUNs it; the runner finds the document's audio beside it.
TEST_F(ProcessWindowTest, RunStartsTheRunnerInTheDocumentsFolder) {
   struct InFolder {
      // Initialised before the constructor's body changes the folder, so it holds the old one. The
      // destructor goes back there even when an ASSERT leaves the test early.
      const QString before = QDir::currentPath();
      InFolder() { EXPECT_TRUE(QDir::setCurrent(NORVANE_SOURCE_DIR)); }
      ~InFolder() { QDir::setCurrent(before); }
   } root;
   QtDocument *documentWindow = main->loadDocument("examples/mfcc.n");
   press(documentWindow, "RUN");
   QtProcessWindow *window = main->findChild<QtProcessWindow *>();
   ASSERT_NE(window, nullptr);
   EXPECT_TRUE(window->windowTitle().startsWith("Process \"mfcc.n\" - port ")) << window->windowTitle().toStdString();
   ASSERT_TRUE(waitForOutput(window, "Finished with exit code : ", 60000)) << output(window).toStdString();
   EXPECT_TRUE(output(window).endsWith("Finished with exit code : 0")) << output(window).toStdString();
   EXPECT_GT(output(window).count("<Vector<float>"), 100) << output(window).toStdString();
}

// A document that traces every frame at full speed: the view keeps its last
// lines under one that counts the others, the editor's memory stays bounded,
// and Stop still ends the child.
TEST_F(ProcessWindowTest, TheOutputViewKeepsTheLastLines) {
   const long start = residentKiB();
   auto doc = loadDocument(countingLoop(1000000000, 0, 0, true).c_str());
   auto *window = new QtProcessWindow(main, doc.get());
   const QRegularExpression header("^(\\d+) earlier lines were dropped$");
   // Looks at the first block only, which stays cheap however much the view holds. Until the
   // header line appears the answer is 0.
   auto dropped = [&] {
      const QRegularExpressionMatch match = header.match(window->outputView()->document()->firstBlock().text());
      return match.hasMatch() ? match.captured(1).toLongLong() : 0;
   };
   ASSERT_TRUE(QTest::qWaitFor([&] { return dropped() > 200000; }, 120000)) << dropped();
   // The bound is 100 x 1024 = 102400 KiB over the value taken before the document was loaded.
   EXPECT_LT(residentKiB() - start, 100L << 10) << "KiB";
   stop(window);
   const QTextDocument *view = window->outputView()->document();
   // The extra block is the header that counts the dropped lines.
   EXPECT_EQ(view->blockCount(), QtProcessWindow::outputLineLimit + 1);
   EXPECT_TRUE(header.match(view->firstBlock().text()).hasMatch()) << view->firstBlock().text().toStdString();
   EXPECT_EQ(view->lastBlock().text(), "Finished with exit code : 0");
   // What is kept is the end, in order.
   const QString kept = window->outputView()->toPlainText();
   const qsizetype lastTrace = kept.lastIndexOf("<int ");
   const qsizetype firstTrace = kept.indexOf("<int ");
   // Adding 5 skips "<int ", and the part before the next space is the number: "<int 250000 >"
   // gives 250000. Twelve characters are enough, as the values stay below ten digits here.
   EXPECT_LT(kept.mid(firstTrace + 5, 12).split(' ').value(0).toLongLong(),
             kept.mid(lastTrace + 5, 12).split(' ').value(0).toLongLong());
   EXPECT_GT(kept.mid(firstTrace + 5, 12).split(' ').value(0).toLongLong(), 100000);
}

// A main network without outputs computes nothing; the child says so.
TEST_F(ProcessWindowTest, ADocumentWithoutOutputsSaysItComputesNothing) {
   auto doc = loadDocument(withoutOutputs().c_str());
   auto *window = new QtProcessWindow(main, doc.get());
   ASSERT_TRUE(waitForOutput(window, "Finished with exit code : ")) << output(window).toStdString();
   EXPECT_TRUE(output(window).contains("The main network has no output, so nothing is computed\n"))
       << output(window).toStdString();
   EXPECT_TRUE(output(window).endsWith("Finished with exit code : 0"));
}

// However the editor ends, the runners it started end with it, cleanly.
TEST_F(ProcessWindowTest, ARunnerEndsWithTheEditorThatStartedIt) {
   DocumentFile file(countingLoop(1000000000, 1000));
   QProcess editor;
   QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
   env.insert("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   env.insert("NORVANE_PATH", TEST_TOOLBOX_DIR);
   editor.setProcessEnvironment(env);
   editor.start(EDITOR_HOST_PATH, {file.path()});
   // Also ends the wait when the editor exits early, so a failed start is reported at once instead
   // of after 30 s.
   ASSERT_TRUE(QTest::qWaitFor([&] { return editor.canReadLine() || editor.state() == QProcess::NotRunning; }, 30000));
   const QByteArray line = editor.readLine().trimmed();
   ASSERT_TRUE(line.startsWith("runner ")) << line.toStdString();
   // The number follows the 7 characters of "runner ", so "runner 4321" gives 4321. Text that is
   // no number gives 0, which the next check refuses: kill with 0 would signal this test's whole
   // process group.
   const pid_t runner = static_cast<pid_t>(line.mid(7).toLongLong());
   ASSERT_GT(runner, 0);
   // Dead or a zombie nobody reaps: no longer running.
   auto running = [runner] {
      QFile stat(QString("/proc/%1/stat").arg(runner));
      if (!stat.open(QIODevice::ReadOnly)) return false;
      const QByteArray text = stat.readAll();
      // The state letter follows the program's name in parentheses, as in "4321 (name) S". The
      // name may itself contain parentheses or spaces, so the search goes from the last closing
      // one.
      return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
   };
   // The runner has to be alive after a pause, or its later end would prove nothing. SIGKILL then
   // leaves the editor no chance to stop it.
   QTest::qWait(500);
   ASSERT_TRUE(running());
   ::kill(static_cast<pid_t>(editor.processId()), SIGKILL);
   ASSERT_TRUE(editor.waitForFinished(10000));
   EXPECT_TRUE(QTest::qWaitFor([&] { return !running(); }, 10000));
   // Cleans up after a failed check, so that no runner is left behind.
   if (running()) ::kill(runner, SIGKILL);
}

// Remote attach to a runner started on its own.

TEST_F(ProcessWindowTest, RemoteAttachDownloadsTheDocumentAndNoticesItsEnd) {
   DocumentFile file(countingLoop(1000000, 2000));
   Runner runner({file.path()});
   const int port = runner.serverPort();
   QByteArray served;
   {
      ProbeClient client(port);
      // The test asks for the document itself, to have the bytes the window's copy is compared
      // with. The reply is a 4-byte length followed by that many bytes, so the length is awaited
      // and read first.
      client.send("which\n");
      ASSERT_TRUE(client.waitFor(4));
      qint32 length = 0;
      std::memcpy(&length, client.received.constData(), 4);
      ASSERT_TRUE(client.waitFor(4 + length));
      served = client.received.mid(4, length);
   }

   auto *window = new QtProcessWindow(main, "127.0.0.1", port);
   ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle().startsWith("Remote"); }, 10000))
       << output(window).toStdString();
   const QString name = QString::fromStdString(window->getDocument()->getName());
   EXPECT_EQ(window->windowTitle(), QString("Remote \"%1\" - host \"127.0.0.1\" - port %2").arg(name).arg(port));
   EXPECT_EQ(output(window), QString("Connected on 127.0.0.1:%1.\nDocument '%2' downloaded (size = %3).")
                                 .arg(port)
                                 .arg(name)
                                 .arg(served.size()));
   int size = 0;
   // The buffer belongs to the caller and is released with std::free. Equal bytes mean that
   // loading and saving the downloaded document changes nothing.
   char *copy = window->getDocument()->saveToMemory(size);
   EXPECT_EQ(QByteArray(copy, size), served);
   std::free(copy);
   std::vector<int> ids;
   for (UILink *link : window->getDocument()->getNetworkNamed("counting")->getLinks()) ids.push_back(link->getId());
   // Probes address links by id, so the copy must keep the runner's numbers.
   EXPECT_EQ(ids, (std::vector<int>{1, 2}));
   ASSERT_EQ(window->networkTabs()->count(), 2);
   EXPECT_TRUE(tab(window, 1)->isReadOnly());
   ASSERT_NE(probeOn(window, 1, 1), nullptr);

   runner.process.kill();
   const QString lost = QString("Connection lost with the host : 127.0.0.1:%1").arg(port);
   ASSERT_TRUE(waitForOutput(window, lost));
   // Leaves time for a second notice, which the count below would catch.
   QTest::qWait(300);
   EXPECT_EQ(output(window).count(lost), 1);
   EXPECT_EQ(window->networkTabs()->count(), 2);
}

// Chosen from the connect dialog's list, a remote window is titled with the
// name its document is announced under.
TEST_F(ProcessWindowTest, ARemoteWindowChosenFromTheListIsTitledWithTheDocument) {
   DocumentFile file(countingLoop(1000000, 2000));
   Runner runner({file.path()});
   const int port = runner.serverPort();
   onNext<QtConnectDialog>([&](QtConnectDialog *dialog) {
      // Puts the row in directly instead of waiting for an announcement. Other rows may be listed
      // too, so the loop selects by host in column 1 and port in column 2.
      dialog->updateModel("doc.n", "127.0.0.1", QString::number(port));
      const QAbstractItemModel *rows = dialog->listModel();
      for (int row = 0; row < rows->rowCount(); ++row)
         if (rows->index(row, 1).data() == "127.0.0.1" && rows->index(row, 2).data() == QString::number(port))
            dialog->listView()->setCurrentIndex(rows->index(row, 0));
      dialog->accept();
   });
   QString ignored;
   closeMessage(&ignored);  // the announcement port may be taken
   main->connectDocumentClicked();
   // When no message came up, its answer is still waiting and would otherwise take a later dialog.
   stopPendingAnswers();
   QtProcessWindow *window = main->findChild<QtProcessWindow *>();
   ASSERT_NE(window, nullptr);
   EXPECT_TRUE(QTest::qWaitFor([&] { return window->windowTitle().startsWith("Remote"); }, 10000))
       << output(window).toStdString();
   EXPECT_EQ(window->windowTitle(), QString("Remote \"doc.n\" - host \"127.0.0.1\" - port %1").arg(port));
}

// A server that answers "which" with fixed bytes.
class FakeServer : public QTcpServer {
 public:
   explicit FakeServer(QByteArray reply) {
      EXPECT_TRUE(listen(QHostAddress::LocalHost, 0));
      // The reply is captured by value, because connections arrive after the constructor's
      // argument is gone.
      connect(this, &QTcpServer::newConnection, this, [this, reply] {
         QTcpSocket *peer = nextPendingConnection();
         connect(peer, &QTcpSocket::readyRead, peer, [peer, reply] {
            if (peer->readAll().contains("which\n")) peer->write(reply);
         });
      });
   }
};

TEST_F(ProcessWindowTest, RemoteFailuresAreReported) {
   // A short wait, since the first two cases only end when it runs out.
   QtRemoteAttach::setRemoteWait(300);
   // In order: silence, 3 of 10 promised bytes, a negative length, a length of 1073741824 over the
   // limit, a complete text that is no document, and an empty one. %1 becomes the server's port.
   const struct {
      QByteArray reply;
      const char *message;
   } cases[] = {{"", "No document received from host : 127.0.0.1:%1"},
                {lengthBytes(10) + "abc", "No document received from host : 127.0.0.1:%1"},
                {lengthBytes(-1) + "abc", "Refused the document from host 127.0.0.1:%1: invalid length -1."},
                {lengthBytes(1 << 30), "Refused the document from host 127.0.0.1:%1: invalid length 1073741824."},
                {lengthBytes(5) + "hello", "Can't load the document from host : 127.0.0.1:%1"},
                // An empty text is no document for the engine.
                {lengthBytes(0), "Can't load the document from host : 127.0.0.1:%1"}};
   for (const auto &c : cases) {
      FakeServer server(c.reply);
      auto *window = new QtProcessWindow(main, "127.0.0.1", server.serverPort());
      const QString expected = QString(c.message).arg(server.serverPort());
      EXPECT_TRUE(waitForOutput(window, expected, 5000)) << output(window).toStdString();
      EXPECT_EQ(window->networkTabs()->count(), 0);
      EXPECT_EQ(window->windowTitle(), "QtProcessWindow");
      delete window;
   }
   // Listening and closing again yields a port number on which nobody answers.
   QTcpServer closed;
   ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
   const int port = closed.serverPort();
   closed.close();
   auto *window = new QtProcessWindow(main, "127.0.0.1", port);
   EXPECT_TRUE(waitForOutput(window, QString("Can't connect to host : 127.0.0.1:%1").arg(port), 5000));
   // Longer than the 300 ms remote wait, so a second message from that timer would show up in the
   // exact comparison.
   QTest::qWait(500);
   EXPECT_EQ(output(window), QString("Can't connect to host : 127.0.0.1:%1").arg(port));
   delete window;
}

// A peer that answers "which" with reply and then goes on: streaming
// without end, or a byte at a time. It counts what it could send, and
// notices when the editor closes the connection.
class PushingPeer : public QTcpServer {
 public:
   enum Tail { Stream, Trickle };
   PushingPeer(QByteArray reply, Tail tail) {
      EXPECT_TRUE(listen(QHostAddress::LocalHost, 0));
      connect(this, &QTcpServer::newConnection, this, [this, reply, tail] {
         QTcpSocket *peer = nextPendingConnection();
         connect(peer, &QTcpSocket::disconnected, this, [this] { closed = true; });
         connect(peer, &QTcpSocket::readyRead, peer, [this, peer, reply, tail] {
            if (!peer->readAll().contains("which\n")) return;
            peer->write(reply);
            if (tail == Stream) {
               // Only as fast as the editor takes it, so that this side keeps little.
               const auto more = [peer] {
                  // Adds 262144 bytes only while fewer than that are queued, so the queue stays
                  // below 512 KiB. Each bytesWritten calls this again; when the editor stops
                  // reading, the sending stops too.
                  if (peer->bytesToWrite() < (256 << 10)) peer->write(QByteArray(256 << 10, 'x'));
               };
               connect(peer, &QTcpSocket::bytesWritten, peer, more);
               more();
            } else {
               auto *timer = new QTimer(peer);
               connect(timer, &QTimer::timeout, peer, [peer] { peer->write("x"); });
               // One byte every 20 ms never pauses for long, yet brings only about 150 bytes in 3
               // s, far from the 1000 promised. Only the limit on the whole download can end it.
               timer->start(20);
            }
         });
      });
   }
   bool closed = false;
};

// However the peer goes on, the editor keeps no more than the document and
// closes the connection with a line that says why.
TEST_F(ProcessWindowTest, ARemotePeerGetsNoMoreThanTheDocument) {
   // The pauses keep their usual wait, which a busy machine needs.
   QtRemoteAttach::setDownloadLimit(3000);
   const std::string text = countingLoop(3, 0);
   const QByteArray document = lengthBytes(static_cast<qint32>(text.size())) + QByteArray::fromStdString(text);
   // The first case sends a valid document and then surplus, so the window is attached although
   // the connection is closed. The last promises one byte more than the limit of 67108864.
   const struct {
      QByteArray reply;
      PushingPeer::Tail tail;
      const char *message;
      bool attached;
   } cases[] = {
       {document, PushingPeer::Stream, "Host 127.0.0.1:%1 sent more than its document; the connection is closed.",
        true},
       {lengthBytes(1000), PushingPeer::Trickle,
        "The document from host 127.0.0.1:%1 did not arrive within 3 s; the connection is closed.", false},
       {lengthBytes(wire::maxDocumentBytes + 1), PushingPeer::Stream,
        "Refused the document from host 127.0.0.1:%1: invalid length 67108865.", false}};
   // Taken once for all cases, so memory kept from one case counts against the next.
   const long start = residentKiB();
   for (const auto &c : cases) {
      PushingPeer peer(c.reply, c.tail);
      auto *window = new QtProcessWindow(main, "127.0.0.1", peer.serverPort());
      const QString expected = QString(c.message).arg(peer.serverPort());
      EXPECT_TRUE(waitForOutput(window, expected, 10000)) << output(window).toStdString();
      EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closed; }, 5000)) << expected.toStdString();
      EXPECT_EQ(window->windowTitle().startsWith("Remote"), c.attached) << expected.toStdString();
      // The editor closed the connection itself, so the message for a lost host must not follow.
      EXPECT_FALSE(output(window).contains("Connection lost")) << output(window).toStdString();
      if (residentMemoryTellsGrowth) EXPECT_LT(residentKiB() - start, 50L << 10) << "KiB";
      std::cout << "resident memory before " << start << " KiB, after \"" << expected.toStdString() << "\" "
                << residentKiB() << " KiB" << std::endl;
      delete window;
   }
}

// A peer that answers "list" without end: one line that never ends, or
// lines that never stop, as fast as the editor takes them. It notices when
// the list's connection is closed.
class EndlessListPeer : public QTcpServer {
 public:
   explicit EndlessListPeer(QByteArray unit) {
      EXPECT_TRUE(listen(QHostAddress::LocalHost, 0));
      connect(this, &QTcpServer::newConnection, this, [this, unit] {
         QTcpSocket *peer = nextPendingConnection();
         connect(peer, &QTcpSocket::readyRead, peer, [this, peer, unit] {
            if (!peer->readAll().contains("list\n")) return;
            // Connected only after "list" was asked for, so the end of the window's own connection
            // does not count as the list's.
            connect(peer, &QTcpSocket::disconnected, this, [this] { closed = true; });
            const auto more = [peer, unit] {
               // Whole units only, so no line is cut between two writes. The 25-byte line is
               // repeated 262144 / 25 = 10485 times, already more than the 10000 lines the dialog
               // may keep.
               if (peer->bytesToWrite() < (256 << 10)) peer->write(unit.repeated((256 << 10) / unit.size()));
            };
            connect(peer, &QTcpSocket::bytesWritten, peer, more);
            more();
         });
      });
   }
   bool closed = false;
};

// The probes dialog keeps the last lines of a list that never ends, and
// closes a connection whose line never ends.
TEST_F(ProcessWindowTest, TheProbesDialogKeepsABoundedList) {
   const long start = residentKiB();
   const struct {
      QByteArray unit;
      bool closes;
   } cases[] = {{"x", true}, {"1 2 OUTPUT any INPUT any\n", false}};
   for (const auto &c : cases) {
      SCOPED_TRACE(c.unit.left(10).toStdString());
      EndlessListPeer peer(c.unit);
      QtProcessWindow window(main, "127.0.0.1", peer.serverPort());
      window.setAttribute(Qt::WA_DeleteOnClose, false);
      QString shown;
      qsizetype lines = 0;
      bool closed = false;
      onNext<QtProbesDialog>([&](QtProbesDialog *dialog) {
         const QTextDocument *text = dialog->textView()->document();
         if (c.closes)
            (void)QTest::qWaitFor([&] { return peer.closed; }, 10000);
         else
            (void)QTest::qWaitFor([&] { return text->toPlainText().contains("earlier lines were dropped"); }, 10000);
         // Gives a list without a bound time to grow past it, and a connection that should stay
         // open time to be closed by mistake.
         QTest::qWait(500);
         shown = dialog->textView()->toPlainText().left(200);
         lines = text->blockCount();
         // Read before accept, since ending the dialog may close the connection as well and hide
         // the difference.
         closed = peer.closed;
         dialog->accept();
      });
      press(&window, "Probes");
      EXPECT_EQ(closed, c.closes) << shown.toStdString();
      if (c.closes)
         EXPECT_TRUE(shown.contains("The server sent a line longer than 65536 bytes; the connection is closed."))
             << shown.toStdString();
      // 10000 lines and the one that counts those dropped.
      EXPECT_LE(lines, 10001) << shown.toStdString();
      if (residentMemoryTellsGrowth) EXPECT_LT(residentKiB() - start, 50L << 10) << "KiB";
   }
}

// The runner's standard error may carry lines of any length; the view keeps
// the start of each.
TEST_F(ProcessWindowTest, TheOutputViewCutsLongLines) {
   QTemporaryDir fakes;
   // Writes one line of 3000000 letters to standard error, ends it, and adds a short line.
   ASSERT_TRUE(useFakeRunner(fakes, "head -c 3000000 /dev/zero | tr '\\0' a >&2\necho >&2\necho short >&2\n"));
   auto doc = loadDocument(countingLoop(3, 0).c_str());
   auto *window = new QtProcessWindow(main, doc.get());
   ASSERT_TRUE(waitForOutput(window, "Finished with exit code : 0")) << output(window).left(2000).toStdString();
   qsizetype longest = 0;
   for (QTextBlock block = window->outputView()->document()->begin(); block.isValid(); block = block.next())
      longest = std::max(longest, block.text().size());
   // The 40 characters leave room for the note that follows the cut, which starts with " [... ".
   EXPECT_LE(longest, QtProcessWindow::outputLineLength + 40);
   EXPECT_TRUE(output(window).contains(QString(QtProcessWindow::outputLineLength, 'a') + " [... "));
   // The cut ends with its own line: the next one appears whole and separate.
   EXPECT_TRUE(output(window).contains("\nshort\n")) << output(window).right(200).toStdString();
}

}  // namespace
}  // namespace NV::test
