// The editor program as a user starts it: its own start-up loads the
// toolboxes, the probe plug-ins and the console into the one probe registry,
// and the test drives its windows as a user would. Nothing is replaced.
// Each test runs the program once; ctest gives each test its own process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QAudioDevice>
#include <QButtonGroup>
#include <QDir>
#include <QGraphicsEllipseItem>
#include <QLabel>
#include <QMdiArea>
#include <QMediaDevices>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTextBrowser>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "../editor/editor_fixture.h"
#include "documents.h"
#include "harness.h"
#include "NorvaneWire.h"
#include "resident_memory.h"
#include "EditorMain.h"
#include "QtConnectDialog.h"
#include "QtDocument.h"
#include "QtIconEditor.h"
#include "QtNode.h"
#include "QtNorvane.h"
#include "QtProbe.h"
#include "QtProbeConsole.h"
#include "QtProcessWindow.h"
#include "fake_player.h"

namespace NV::test {
namespace {

std::function<void(QtNorvane *)> &scenario() {
   static std::function<void(QtNorvane *)> pending;
   return pending;
}

// What a test sets up as soon as the application exists, e.g. the answer
// to a message the start-up shows.
std::function<void()> &atStart() {
   static std::function<void()> pending;
   return pending;
}

// Called as each application is built: waits for the editor's own event
// loop, its documents open, then plays the scenario and ends the program.
// A start-up message runs an event loop of its own before the editor's: the
// editor's is the one that still runs a tick after no message is shown.
void playScenarioOnceRunning() {
   if (auto setUp = std::exchange(atStart(), {})) setUp();
   auto *poll = new QTimer;
   auto settled = std::make_shared<bool>(false);
   QObject::connect(poll, &QTimer::timeout, [poll, settled] {
      QtNorvane *main = nullptr;
      for (QWidget *widget : QApplication::topLevelWidgets())
         if (auto *found = qobject_cast<QtNorvane *>(widget)) main = found;
      const bool ready = main && main->isVisible() && QThread::currentThread()->loopLevel() >= 1 &&
                         !QApplication::activeModalWidget();
      if (!std::exchange(*settled, ready) || !ready) return;
      poll->stop();
      poll->deleteLater();
      if (auto play = std::exchange(scenario(), {})) play(main);
      stopPendingAnswers();
      QCoreApplication::exit(0);
   });
   poll->start(20);
}

// Runs the editor program on the arguments, from folder.
int runEditorProgram(const QStringList &arguments, const QString &folder, std::function<void(QtNorvane *)> play,
                     std::function<void()> setUp = {}) {
   static const bool hooked = (qAddPreRoutine(playScenarioOnceRunning), true);
   (void)hooked;
   scenario() = std::move(play);
   atStart() = std::move(setUp);
   const QString before = QDir::currentPath();
   QDir::setCurrent(folder);
   std::vector<QByteArray> texts{"qtvane-editor"};
   for (const QString &argument : arguments) texts.push_back(argument.toLocal8Bit());
   std::vector<char *> argv;
   for (QByteArray &text : texts) argv.push_back(text.data());
   argv.push_back(nullptr);
   int argc = static_cast<int>(texts.size());
   const int status = runEditor(argc, argv.data());
   QDir::setCurrent(before);
   return status;
}

// The tracking example in a folder of its own, its recording a FIFO that
// the test feeds once the probes watch.
struct TrackingExample {
   QTemporaryDir folder;
   QString document = folder.filePath("track.n");
   std::string recording = folder.filePath("array8.raw").toStdString();
   FifoFeeder feeder{recording, fileText(NORVANE_EXAMPLES_DIR "/array8.raw")};

   // An absolute recording path lets a runner started anywhere read it.
   explicit TrackingExample(bool absoluteRecording = false) {
      std::string text = fileText(NORVANE_EXAMPLES_DIR "/track.n");
      if (absoluteRecording) {
         const std::string relative = "value=\"array8.raw\"";
         EXPECT_NE(text.find(relative), std::string::npos);
         text.replace(text.find(relative), relative.size(), "value=\"" + recording + "\"");
      }
      QFile file(document);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text.data(), static_cast<qint64>(text.size()));
      EXPECT_EQ(::mkfifo(recording.c_str(), 0600), 0);
   }
};

template <class W>
W *waitForChild(QObject *parent, const std::function<bool(W *)> &wanted = {}, int ms = 20000) {
   W *found = nullptr;
   QTest::qWaitFor(
       [&] {
          for (W *child : parent->findChildren<W *>())
             if (!wanted || wanted(child)) found = child;
          return found != nullptr;
       },
       ms);
   return found;
}

bool outputShows(QtProcessWindow *window, const QString &text, int ms = 20000) {
   return QTest::qWaitFor([&] { return window->outputView()->toPlainText().contains(text); }, ms);
}

// Right-clicks a link of a process window's network and chooses a probe
// (none: closes the menu); answers what "Probe it!" offered.
QStringList probeLink(QtProcessWindow *window, const QString &network, int linkId, const QString &probe) {
   auto *view = window->findChild<QtNetwork *>(network);
   EXPECT_NE(view, nullptr) << network.toStdString();
   if (!view) return {};
   window->networkTabs()->setCurrentWidget(view);
   QtLink *link = nullptr;
   for (UILink *candidate : view->getUINetwork()->getLinks())
      if (candidate->getId() == linkId) link = view->linkItem(candidate);
   EXPECT_NE(link, nullptr) << linkId;
   if (!link) return {};
   // The tab shown and the pointer on the link where nothing covers it, as a
   // user would have them.
   EXPECT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
   view->centerOn((link->sourcePoint() + link->destPoint()) / 2);
   QCoreApplication::processEvents();
   QPoint at;
   for (int step = 1; step < 20 && view->itemAt(at) != link; step++)
      for (const QPoint nudge : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1)}) {
         const QPoint tried = view->mapFromScene(link->sourcePoint() + (link->destPoint() - link->sourcePoint()) * step / 20) + nudge;
         if (view->itemAt(tried) == link) at = tried;
      }
   EXPECT_EQ(view->itemAt(at), link) << linkId;
   QStringList offered;
   onNext<QMenu>([&](QMenu *menu) {
      QMenu *probes = menu->actions().value(0) ? menu->actions()[0]->menu() : nullptr;
      if (!probes) {
         menu->close();
         return;
      }
      offered = menuEntries(probes);
      QAction *chosen = nullptr;
      for (QAction *action : probes->actions())
         if (action->text() == probe) chosen = action;
      if (!chosen) {
         menu->close();
         return;
      }
      menu->setActiveAction(menu->actions()[0]);
      QTest::keyClick(menu, Qt::Key_Right);
      probes->setActiveAction(chosen);
      QTest::keyClick(probes, Qt::Key_Return);
   }, 2000);
   QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
   QApplication::sendEvent(view->viewport(), &event);
   // A menu that never opened leaves no answer waiting for the next one.
   stopPendingAnswers();
   return offered;
}

// The probe window of a class (its name without namespace) on a link.
QtProbe *probeOf(QtProcessWindow *window, const char *className, int linkId) {
   return waitForChild<QtProbe>(window, [&](QtProbe *probe) {
      const QByteArray name = probe->metaObject()->className();
      return probe->getLinkId() == linkId && name.mid(name.lastIndexOf(':') + 1) == className;
   });
}

int dotsShown(QtProbe *viewer) {
   int dots = 0;
   for (QGraphicsView *view : viewer->findChildren<QGraphicsView *>())
      for (QGraphicsItem *item : view->scene()->items())
         if (dynamic_cast<QGraphicsEllipseItem *>(item)) dots++;
   return dots;
}

// Clicks a dot on the viewer's time line, which lists its talkers, until
// their Play buttons are enabled (once the talkers are a second old);
// answers those buttons, or none. The click goes a pixel left of the dot's
// centre: rounded to the pixel right of it, it would pick a later time.
std::vector<QPushButton *> playableAtADot(QtProbe *viewer) {
   QGraphicsView *timeLine = nullptr;
   QGraphicsItem *dot = nullptr;
   for (QGraphicsView *view : viewer->findChildren<QGraphicsView *>())
      for (QGraphicsItem *item : view->scene()->items())
         if (dynamic_cast<QGraphicsEllipseItem *>(item)) timeLine = view, dot = item;
   EXPECT_NE(dot, nullptr);
   if (!dot) return {};
   timeLine->centerOn(dot);
   std::vector<QPushButton *> playable;
   QTest::qWaitFor([&] {
      QTest::mouseClick(timeLine->viewport(), Qt::LeftButton, {},
                        timeLine->mapFromScene(dot->sceneBoundingRect().center() - QPointF(1, 0)));
      playable.clear();
      for (QPushButton *button : viewer->findChildren<QPushButton *>())
         if (button->text() == "Play" && button->isEnabled()) playable.push_back(button);
      return !playable.empty();
   }, 20000);
   return playable;
}

// Presses RUN on the active document: its process window once the child
// serves its probes, or null.
QtProcessWindow *runActiveDocument(QtNorvane *main) {
   QtDocument *document = main->activeDocument();
   EXPECT_NE(document, nullptr);
   if (!document) return nullptr;
   QPushButton *run = nullptr;
   for (QPushButton *button : document->findChildren<QPushButton *>())
      if (button->text() == "RUN") run = button;
   EXPECT_NE(run, nullptr);
   if (!run) return nullptr;
   run->click();
   QtProcessWindow *window = waitForChild<QtProcessWindow>(main);
   EXPECT_NE(window, nullptr);
   if (!window) return nullptr;
   // Under the sanitizers on busy cores, loading the toolboxes takes long.
   const bool serving = outputShows(window, "NorvaneTCPServer starting on port", 60000);
   EXPECT_TRUE(serving) << window->outputView()->toPlainText().toStdString();
   return serving ? window : nullptr;
}

// Open, RUN, probe two links from the process window, see values arrive in
// both probes, Stop.
TEST(EditorProgram, ProbesTheLinksOfADocumentItRuns) {
   TrackingExample example;
   bool played = false;
   const int status = runEditorProgram({example.document}, example.folder.path(), [&](QtNorvane *main) {
      QtProcessWindow *window = runActiveDocument(main);
      ASSERT_NE(window, nullptr);

      // The viewer is offered where sources pass, the console everywhere.
      EXPECT_EQ(probeLink(window, "MAIN", 1, QString()), QStringList{"QtProbeConsole"});
      EXPECT_EQ(probeLink(window, "localize_frames", 5, "QtProbeAudioViewer"),
                (QStringList{"QtProbeAudioViewer", "QtProbeConsole"}));
      EXPECT_EQ(probeLink(window, "localize_frames", 4, "QtProbeConsole"),
                (QStringList{"QtProbeAudioViewer", "QtProbeConsole"}));
      QtProbe *viewer = probeOf(window, "QtProbeAudioViewer", 5);
      auto *console = qobject_cast<QtProbeConsole *>(probeOf(window, "QtProbeConsole", 4));
      ASSERT_NE(viewer, nullptr);
      ASSERT_NE(console, nullptr);
      EXPECT_TRUE(viewer->isVisible());
      ASSERT_TRUE(QTest::qWaitFor([&] { return console->view()->toPlainText().contains("connect ok 4"); }, 10000))
          << console->view()->toPlainText().toStdString();

      example.feeder.start();
      EXPECT_TRUE(QTest::qWaitFor([&] { return console->view()->toPlainText().contains("<SourceInfo"); }, 30000))
          << window->outputView()->toPlainText().toStdString();
      EXPECT_TRUE(QTest::qWaitFor([&] { return dotsShown(viewer) > 0; }, 30000));

      for (QPushButton *button : window->findChildren<QPushButton *>())
         if (button->text() == "Stop") button->click();
      EXPECT_TRUE(QTest::qWaitFor([&] { return window->getProcess()->state() == QProcess::NotRunning; }, 10000));
      played = true;
   });
   EXPECT_EQ(status, 0);
   EXPECT_TRUE(played);
}

// Processor time this process (or, with RUSAGE_THREAD, the calling thread)
// used, in milliseconds.
qint64 cpuMs(int who = RUSAGE_SELF) {
   rusage usage{};
   ::getrusage(who, &usage);
   return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// The longest the editor's event loop went without answering a timer that
// should fire every few milliseconds: in time, and in the processor time
// its thread spent meanwhile. Only the latter is the editor's own doing:
// on cores that other programs hold, the time grows while the editor waits.
class EventLoopWatch {
 public:
   struct Stretch {
      qint64 ms = 0;
      qint64 workMs = 0;
   };

   EventLoopWatch() {
      timer.setTimerType(Qt::PreciseTimer);
      QObject::connect(&timer, &QTimer::timeout, [this] { lap(); });
   }
   void start() {
      worst = {};
      since.start();
      workBefore = cpuMs(RUSAGE_THREAD);
      timer.start(10);
   }
   Stretch stop() {
      timer.stop();
      lap();
      return worst;
   }

 private:
   void lap() {
      const qint64 work = cpuMs(RUSAGE_THREAD);
      worst.ms = std::max(worst.ms, since.restart());
      worst.workMs = std::max(worst.workMs, work - std::exchange(workBefore, work));
   }

   QTimer timer;
   QElapsedTimer since;
   qint64 workBefore = 0;
   Stretch worst;
};

// How long the editor may work without answering. A console that kept all it
// was sent worked 2.6 s at a stretch (and grew by 430 MB, which the memory
// bound refuses); a sound one, under AddressSanitizer with twelve copies and
// their runners on two busy cores, worked at most 0.2 s, though it went up to
// 7 s unanswered while it waited for the cores.
constexpr qint64 workWithinMs = 1000;

// A link that carries values as fast as the runner makes them: a console
// on it keeps the editor responsive and small, Stop still ends the runner
// and nothing of it remains; a console the runner drops because the editor
// was busy elsewhere says so, and the editor goes idle.
TEST(EditorProgram, AFloodedConsoleKeepsTheEditorResponsive) {
   // Placed apart, so that a pointer can reach the link between them.
   std::string text = countingLoop(1000000000, 0);
   for (const auto &[node, place] : {std::pair{"\"count\"", " x=\"40\" y=\"60\""},
                                     std::pair{"\"pace\"", " x=\"300\" y=\"60\""},
                                     std::pair{"\"below\"", " x=\"300\" y=\"200\""}}) {
      const std::size_t at = text.find(std::string("name=") + node);
      ASSERT_NE(at, std::string::npos) << node;
      text.insert(at + 5 + std::strlen(node), place);
   }
   DocumentFile file(text);
   qputenv("NORVANE_PATH", TEST_TOOLBOX_DIR);
   bool played = false;
   runEditorProgram({file.path()}, file.folder(), [&](QtNorvane *main) {
      const long memoryBefore = residentKiB();
      QtProcessWindow *window = runActiveDocument(main);
      ASSERT_NE(window, nullptr);
      auto openConsole = [&]() -> QPointer<QtProbeConsole> {
         probeLink(window, "counting", 1, "QtProbeConsole");
         QtProbeConsole *console = nullptr;
         waitForChild<QtProbeConsole>(window, [&](QtProbeConsole *found) {
            if (found->view()->toPlainText().contains("Connected")) return false;
            console = found;
            return true;
         });
         return console;
      };
      // Only a console that hangs outlasts this: twelve copies under
      // AddressSanitizer on two cores took over 20 s to show a queue.
      auto shows = [](QtProbeConsole *console, const QString &text) {
         return QTest::qWaitFor([&] { return console->view()->toPlainText().contains(text); }, 60000);
      };

      // Busy elsewhere, the editor reads nothing, here until the runner has
      // dropped the console (reading its standard error meanwhile).
      QPointer<QtProbeConsole> dropped = openConsole();
      ASSERT_TRUE(dropped);
      ASSERT_TRUE(shows(dropped, "<int ")) << dropped->view()->toPlainText().toStdString();
      QProcess *runner = window->getProcess();
      runner->setReadChannel(QProcess::StandardError);
      QElapsedTimer clock;
      clock.start();
      while (!window->outputView()->toPlainText().contains("cannot keep up") && clock.elapsed() < 60000)
         runner->waitForReadyRead(100);
      runner->setReadChannel(QProcess::StandardOutput);
      const QString notice = QString::fromLatin1(wire::droppedNotice).trimmed();
      ASSERT_TRUE(shows(dropped, "Connection lost.")) << window->outputView()->toPlainText().toStdString();
      EXPECT_EQ(dropped->view()->toPlainText().count(notice), 1);
      EXPECT_TRUE(dropped->view()->toPlainText().endsWith(notice + "\n\nConnection lost."));
      // Then the editor rests: a second costs it little processor time.
      const qint64 cpuBefore = cpuMs();
      QElapsedTimer idle;
      idle.start();
      QTest::qWait(1000);
      EXPECT_LT(cpuMs() - cpuBefore, idle.elapsed() / 4) << "ms of processor time while idle";

      QPointer<QtProbeConsole> flooded = openConsole();
      ASSERT_TRUE(flooded);
      EventLoopWatch watch;
      watch.start();
      ASSERT_TRUE(shows(flooded, "<int ")) << flooded->view()->toPlainText().toStdString();
      QTest::qWait(10000);
      const QString shown = flooded->view()->toPlainText();
      EXPECT_TRUE(shown.contains("earlier lines were dropped") || shown.contains(notice)) << shown.left(200).toStdString();
      if (residentMemoryTellsGrowth) EXPECT_LT(residentKiB() - memoryBefore, 100L << 10) << "KiB";

      const auto pid = static_cast<pid_t>(runner->processId());
      for (QPushButton *button : window->findChildren<QPushButton *>())
         if (button->text() == "Stop") button->click();
      EXPECT_TRUE(QTest::qWaitFor([&] { return runner->state() == QProcess::NotRunning; }, 10000));
      EXPECT_TRUE(shows(flooded, "Stopped."));
      flooded->close();
      EXPECT_TRUE(QTest::qWaitFor([&] { return flooded.isNull(); }, 5000));
      const EventLoopWatch::Stretch longest = watch.stop();
      std::cout << "longest without an answer " << longest.ms << " ms, " << longest.workMs
                << " ms of it working; resident memory grew by " << residentKiB() - memoryBefore << " KiB"
                << std::endl;
      EXPECT_LT(longest.workMs, workWithinMs) << "ms of work without an answer";
      // Reaped: not a child of the editor any more.
      errno = 0;
      EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
      EXPECT_EQ(errno, ECHILD);
      played = true;
   });
   qunsetenv("NORVANE_PATH");
   EXPECT_TRUE(played);
}

// The separation example, its recordings named as the viewer plays them, run
// from its own folder while the editor works in another: the viewer's Play
// takes the recordings the run wrote in the document's folder.
TEST(EditorProgram, TheViewerPlaysTheRecordingsTheRunWroteInTheDocumentsFolder) {
   QTemporaryDir editorFolder, documentFolder;
   std::string text = fileText(NORVANE_EXAMPLES_DIR "/separate.n");
   const std::string basename = "value=\"separated_\"";
   ASSERT_NE(text.find(basename), std::string::npos);
   text.replace(text.find(basename), basename.size(), "value=\"log/source_\"");
   const QString document = documentFolder.filePath("separate.n");
   QFile file(document);
   ASSERT_TRUE(file.open(QIODevice::WriteOnly));
   file.write(text.data(), static_cast<qint64>(text.size()));
   file.close();
   const QDir logs(documentFolder.filePath("log"));
   ASSERT_TRUE(QDir(documentFolder.path()).mkdir("log"));
   const std::string recording = documentFolder.filePath("talkers8.raw").toStdString();
   ASSERT_EQ(::mkfifo(recording.c_str(), 0600), 0);
   FifoFeeder feeder(recording, fileText(NORVANE_EXAMPLES_DIR "/talkers8.raw"));

   std::vector<QString> played;
   bool ran = false;
   runEditorProgram({document}, editorFolder.path(), [&](QtNorvane *main) {
      QtProcessWindow *window = runActiveDocument(main);
      ASSERT_NE(window, nullptr);
      probeLink(window, "separate_frames", 6, "QtProbeAudioViewer");
      QtProbe *viewer = probeOf(window, "QtProbeAudioViewer", 6);
      ASSERT_NE(viewer, nullptr);
      // No sound device here: the viewer plays into a list.
      ASSERT_TRUE(QMetaObject::invokeMethod(viewer->centralWidget(), "setPlayer", Qt::DirectConnection,
                                            Q_ARG(NV::SourcePlayer *, new FakePlayer(&played))));
      // The viewer's request is out before the console connects, so the
      // server has taken it once it answers the console.
      ASSERT_TRUE(QTest::qWaitFor([&] {
         const QTcpSocket *socket = viewer->getSocket();
         return socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0;
      }, 10000));
      probeLink(window, "separate_frames", 6, "QtProbeConsole");
      auto *console = qobject_cast<QtProbeConsole *>(probeOf(window, "QtProbeConsole", 6));
      ASSERT_NE(console, nullptr);
      ASSERT_TRUE(QTest::qWaitFor([&] { return console->view()->toPlainText().contains("connect ok 6"); }, 10000));
      feeder.start();
      // The document ends with its recording, and its recorder with it.
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->getProcess()->state() == QProcess::NotRunning; }, 60000))
          << window->outputView()->toPlainText().toStdString();
      ASSERT_FALSE(logs.entryList(QDir::Files).isEmpty()) << window->outputView()->toPlainText().toStdString();

      const std::vector<QPushButton *> playable = playableAtADot(viewer);
      ASSERT_FALSE(playable.empty());
      for (QPushButton *button : playable) button->click();
      ran = true;
   });
   ASSERT_TRUE(ran);
   ASSERT_FALSE(played.empty());
   int found = 0;
   for (const QString &path : played) {
      EXPECT_TRUE(path.startsWith(documentFolder.filePath("log/source_"))) << path.toStdString();
      found += QFile::exists(path);
   }
   EXPECT_GT(found, 0) << played.front().toStdString();
   EXPECT_FALSE(QDir(editorFolder.path()).exists("log"));
}

// The viewer's walk-through on the bundled data: the looping tracking
// example runs until Stop, and the viewer on the tracker's output keeps
// drawing the talker. Play, with the real player on this machine as it is,
// says in the viewer that the recording is missing, then, once it is there,
// that it plays or that there is no audio output; the editor lives on.
TEST(EditorProgram, TheViewerDrawsTheLoopingTalkerAndSaysWhatPlayCameTo) {
   QTemporaryDir folder;
   for (const QString name : {"track-loop.n", "array8.wav"})
      ASSERT_TRUE(QFile::copy(NORVANE_EXAMPLES_DIR "/" + name, folder.filePath(name))) << name.toStdString();
   bool played = false;
   const int status = runEditorProgram({folder.filePath("track-loop.n")}, folder.path(), [&](QtNorvane *main) {
      QtProcessWindow *window = runActiveDocument(main);
      ASSERT_NE(window, nullptr);
      probeLink(window, "localize_frames", 5, "QtProbeAudioViewer");
      QtProbe *viewer = probeOf(window, "QtProbeAudioViewer", 5);
      ASSERT_NE(viewer, nullptr);
      ASSERT_TRUE(QTest::qWaitFor([&] { return dotsShown(viewer) > 0; }, 30000))
          << window->outputView()->toPlainText().toStdString();
      // Where track.n ends, the recording starts again and the run goes on.
      EXPECT_TRUE(outputShows(window, "circle buffer", 60000));
      EXPECT_EQ(window->getProcess()->state(), QProcess::Running);
      for (QPushButton *button : window->findChildren<QPushButton *>())
         if (button->text() == "Stop") button->click();
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->getProcess()->state() == QProcess::NotRunning; }, 10000));

      const std::vector<QPushButton *> playable = playableAtADot(viewer);
      ASSERT_FALSE(playable.empty());
      QPushButton *play = playable.front();
      auto *said = viewer->findChild<QLabel *>("playStatus");
      ASSERT_NE(said, nullptr);
      const int id = viewer->findChild<QButtonGroup *>()->id(play);
      const QString recording = QDir(folder.path()).filePath(QString("log/source_%1.wav").arg(id));
      play->click();
      EXPECT_EQ(said->text(), "The recording " + recording + " is missing.");

      ASSERT_TRUE(QDir(folder.path()).mkpath("log"));
      ASSERT_TRUE(QFile::copy(NORVANE_EXAMPLES_DIR "/chirp.wav", recording));
      play->click();
      EXPECT_EQ(said->text(), QMediaDevices::audioOutputs().isEmpty()
                                  ? "There is no audio output to play " + recording + " on."
                                  : "Playing " + recording + ".");
      // Alive a while later, while a player would play.
      QTest::qWait(1500);
      EXPECT_TRUE(viewer->isVisible());
      played = true;
   });
   EXPECT_EQ(status, 0);
   EXPECT_TRUE(played);
}

// RUN on a document whose two nodes feed each other: the runner ends with
// the loop's message and exit status 1, which the process window shows.
TEST(EditorProgram, RunningALoopOfLinksShowsWhyTheRunEnded) {
   QTemporaryDir folder;
   const QString path = folder.filePath("loop.n");
   QFile file(path);
   ASSERT_TRUE(file.open(QIODevice::WriteOnly));
   file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="a" type="Gain" x="40" y="40"><Parameter name="GAIN" type="float" value="2"/></Node>
    <Node name="b" type="Gain" x="200" y="40"><Parameter name="GAIN" type="float" value="0.5"/></Node>
    <Link id="1" from="a" output="OUTPUT" to="b" input="INPUT"/>
    <Link id="2" from="b" output="OUTPUT" to="a" input="INPUT"/>
    <NetTerminal kind="output" node="b" terminal="OUTPUT" name="OUT" type="any" description=""/>
  </Network>
</Document>
)");
   file.close();
   bool played = false;
   runEditorProgram({path}, folder.path(), [&](QtNorvane *main) {
      QtDocument *document = main->activeDocument();
      ASSERT_NE(document, nullptr);
      for (QPushButton *button : document->findChildren<QPushButton *>())
         if (button->text() == "RUN") button->click();
      QtProcessWindow *window = waitForChild<QtProcessWindow>(main);
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(outputShows(window, "Finished with exit code")) << window->outputView()->toPlainText().toStdString();
      const QString shown = window->outputView()->toPlainText();
      EXPECT_TRUE(shown.contains(QRegularExpression("^Finished with exit code : 1$", QRegularExpression::MultilineOption)))
          << shown.toStdString();
      EXPECT_TRUE(shown.contains("Node b: frame 0 of output OUTPUT depends on itself")) << shown.toStdString();
      EXPECT_FALSE(shown.contains("Crashed")) << shown.toStdString();
      played = true;
   });
   EXPECT_TRUE(played);
}

// Save As writes the new file; the next Save goes there too, and the file
// the document came from keeps its bytes.
TEST(EditorProgram, SaveGoesToTheFileLastSavedAs) {
   QTemporaryDir folder;
   const QString original = folder.filePath("mfcc.n");
   ASSERT_TRUE(QFile::copy(NORVANE_EXAMPLES_DIR "/mfcc.n", original));
   const std::string before = fileText(original.toStdString());
   const QString copy = folder.filePath("copy.n");
   bool played = false;
   runEditorProgram({original}, folder.path(), [&](QtNorvane *main) {
      QtDocument *document = main->activeDocument();
      ASSERT_NE(document, nullptr);
      answerFile(copy);
      main->findChild<QAction *>("actionSaveAs_Document")->trigger();
      ASSERT_TRUE(QFile::exists(copy));

      document->getDocument()->addNetwork("more", UINetwork::Type(0));
      onNext<QFileDialog>([](QFileDialog *dialog) {
         ADD_FAILURE() << "Save asked for a name";
         dialog->reject();
      }, 1000);
      main->findChild<QAction *>("actionSave_Document")->trigger();
      QTest::qWait(1200);
      EXPECT_FALSE(document->isWindowModified());
      played = true;
   });
   EXPECT_TRUE(played);
   EXPECT_EQ(fileText(original.toStdString()), before);
   UIDocument saved(copy.toStdString());
   saved.load();
   EXPECT_NE(saved.getNetworkNamed("more"), nullptr);
   EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{"copy.n", "mfcc.n"}));
}

// A document whose third network fails, named on the command line, opens
// with the two networks read before the failure, the engine's message shown
// and on standard error. Save on it asks for a name: the file keeps its
// bytes and the copy holds the two networks. A truncated document chosen in
// File > Load Document opens without tabs.
TEST(EditorProgram, ADocumentThatFailsHalfWayKeepsTheNetworksReadBeforeIt) {
   QTemporaryDir folder;
   const DocumentFile halfWay(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document version="1">
  <Network name="MAIN" type="plain">
    <Node name="a" type="Load" x="0" y="0"/>
  </Network>
  <Network name="second" type="plain"/>
  <Network name="third" type="plain">
    <Node name="b" type="Save" x="0" y="0"/>
    <Link id="1" from="nobody" output="OUTPUT" to="b" input="INPUT"/>
  </Network>
</Document>
)", "halfway.n");
   const std::string whole = fileText(NORVANE_EXAMPLES_DIR "/mfcc.n");
   const DocumentFile truncated(whole.substr(0, whole.size() / 2), "truncated.n");
   const std::string halfWayBytes = fileText(halfWay.path().toStdString());
   const std::string truncatedBytes = fileText(truncated.path().toStdString());
   const QString copy = folder.filePath("copy.n");
   auto tabs = [](const QtDocument *document) {
      QStringList texts;
      for (int i = 0; i < document->tabs()->count(); i++) texts << document->tabs()->tabText(i);
      return texts.join(' ').toStdString();
   };
   QString atStartUp, onLoad;
   bool played = false;
   testing::internal::CaptureStderr();
   runEditorProgram({halfWay.path()}, folder.path(), [&](QtNorvane *main) {
      QtDocument *kept = main->activeDocument();
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(tabs(kept), "MAIN second");
      EXPECT_FALSE(kept->isWindowModified());
      answerFile(copy);
      main->findChild<QAction *>("actionSave_Document")->trigger();

      answerFile(truncated.path());
      closeMessage(&onLoad);
      main->findChild<QAction *>("actionLoad_Document")->trigger();
      QtDocument *empty = main->activeDocument();
      ASSERT_NE(empty, nullptr);
      EXPECT_NE(empty, kept);
      EXPECT_EQ(empty->windowTitle(), "[*]" + truncated.path());
      EXPECT_EQ(tabs(empty), "");
      EXPECT_EQ(main->workspace()->subWindowList().size(), 2);
      played = true;
   }, [&] { closeMessage(&atStartUp); });
   const std::string err = testing::internal::GetCapturedStderr();
   EXPECT_TRUE(played);
   const QString thirdFails = "halfway.n', line 9: network 'third' has no node named 'nobody'";
   const QRegularExpression malformed("truncated.n', line \\d+: malformed XML");
   EXPECT_TRUE(atStartUp.contains(thirdFails)) << atStartUp.toStdString();
   EXPECT_TRUE(onLoad.contains(malformed)) << onLoad.toStdString();
   const QString printed = QString::fromLocal8Bit(err);
   EXPECT_TRUE(printed.contains(thirdFails) && printed.contains(malformed)) << err;
   EXPECT_EQ(fileText(halfWay.path().toStdString()), halfWayBytes);
   EXPECT_EQ(fileText(truncated.path().toStdString()), truncatedBytes);
   ASSERT_TRUE(QFile::exists(copy));
   UIDocument saved(copy.toStdString());
   saved.load();
   std::vector<std::string> networks;
   for (const UINetwork *net : saved.get_networks()) networks.push_back(net->getName());
   EXPECT_EQ(networks, (std::vector<std::string>{"MAIN", "second"}));
}

// The document window's view answers its node items: a double-click opens
// the node's properties, "Edit icon" the icon editor of its type.
TEST(EditorProgram, TheDocumentsViewOpensTheNodeEditors) {
   QTemporaryDir folder;
   const QString path = folder.filePath("mfcc.n");
   ASSERT_TRUE(QFile::copy(NORVANE_EXAMPLES_DIR "/mfcc.n", path));
   qputenv("NORVANE_HELP_URL", "");
   bool played = false;
   runEditorProgram({path}, folder.path(), [&](QtNorvane *main) {
      QtDocument *document = main->activeDocument();
      ASSERT_NE(document, nullptr);
      QtNetwork *view = document->viewOf(document->getDocument()->getNetworkNamed("MAIN"));
      ASSERT_NE(view, nullptr);
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
      QtNode *times = view->nodeItem(view->getUINetwork()->getNodeNamed("times"));
      ASSERT_NE(times, nullptr);
      view->centerOn(times);
      const QPoint at = view->mapFromScene(times->getIcon()->sceneBoundingRect().center());
      EXPECT_EQ(openedBy([&] {
                   QMouseEvent press(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                                     Qt::LeftButton, Qt::NoModifier);
                   QApplication::sendEvent(view->viewport(), &press);
                }),
                "NV::QtNodeParameters");

      chooseFromMenu({"Edit icon"});
      QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &menu);
      QtIconEditor *editor = waitForChild<QtIconEditor>(view, {}, 5000);
      ASSERT_NE(editor, nullptr);
      EXPECT_TRUE(editor->isVisible());
      editor->close();
      played = true;
   });
   qunsetenv("NORVANE_HELP_URL");
   EXPECT_TRUE(played);
}

// The information box lists the probe plug-in the start-up loaded, and one
// that failed with its error, under the probe toolboxes.
TEST(EditorProgram, TheInformationBoxListsTheProbeLibraries) {
   const DocumentFile broken("not a library", "libbroken.probe");
   qputenv("NORVANE_PATH", broken.folder().toLocal8Bit());
   QString shown;
   runEditorProgram({}, broken.folder(), [&](QtNorvane *main) {
      onNext<QDialog>([&](QDialog *dialog) {
         shown = dialog->findChild<QTextEdit *>()->toPlainText();
         dialog->findChild<QPushButton *>()->click();
      });
      main->findChild<QAction *>("actionNorvane_Info")->trigger();
   });
   qunsetenv("NORVANE_PATH");
   const QString heading = "Loaded Probe Toolboxes :";
   ASSERT_TRUE(shown.contains(heading)) << shown.toStdString();
   const QStringList listed = shown.mid(shown.indexOf(heading) + heading.size()).split('\n', Qt::SkipEmptyParts);
   ASSERT_EQ(listed.size(), 2) << shown.toStdString();
   EXPECT_TRUE(listed[0].endsWith("/libsondrel.probe [OK]")) << listed[0].toStdString();
   EXPECT_TRUE(listed[1].startsWith(broken.path() + " [")) << listed[1].toStdString();
   EXPECT_TRUE(listed[1].endsWith("]"));
   EXPECT_GT(listed[1].size(), (broken.path() + " []").size()) << "no error text";
   EXPECT_TRUE(shown.contains("\nQtProbeAudioViewer\n")) << shown.toStdString();
}

// A runner started from a document whose port is 0 serves on whatever port
// the system hands out; the connect dialog takes it, the remote window
// shows the document, and its links are probed like a local run's.
TEST(EditorProgram, AttachesToARunnerOnASystemPort) {
   TrackingExample example(true);
   bool played = false;
   runEditorProgram({}, example.folder.path(), [&](QtNorvane *main) {
      Runner runner({example.document});
      const int port = runner.serverPort();
      ASSERT_GT(port, 0);
      onNext<QtConnectDialog>([&](QtConnectDialog *dialog) {
         dialog->tabWidget()->setCurrentIndex(1);
         dialog->hostField()->setText("127.0.0.1");
         dialog->portField()->setText(QString::number(port));
         dialog->accept();
         if (dialog->isVisible()) dialog->reject();
      });
      QString ignored;
      closeMessage(&ignored);  // the announcement port may be taken
      main->findChild<QAction *>("actionConnect_Document")->trigger();
      QtProcessWindow *window = waitForChild<QtProcessWindow>(main, {}, 5000);
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->getProcessPort(), port);
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle().startsWith("Remote"); }, 10000))
          << window->outputView()->toPlainText().toStdString();
      EXPECT_EQ(window->networkTabs()->count(), 2);

      EXPECT_EQ(probeLink(window, "localize_frames", 5, "QtProbeConsole"),
                (QStringList{"QtProbeAudioViewer", "QtProbeConsole"}));
      auto *console = qobject_cast<QtProbeConsole *>(probeOf(window, "QtProbeConsole", 5));
      ASSERT_NE(console, nullptr);
      EXPECT_TRUE(console->getRunFolder().isEmpty());  // the runner's folder is not known here
      ASSERT_TRUE(QTest::qWaitFor([&] { return console->view()->toPlainText().contains("connect ok 5"); }, 10000));
      example.feeder.start();
      EXPECT_TRUE(QTest::qWaitFor([&] { return console->view()->toPlainText().contains("<SourceInfo"); }, 30000))
          << runner.err();
      EXPECT_TRUE(runner.finish());
      played = true;
   });
   EXPECT_TRUE(played);
}


// Forged announcements at 5,000 a second, all different, while the user
// has the connect dialog open: Escape still closes it at once, the list
// keeps filling within its bound, and memory stays bounded.
TEST(EditorProgram, TheConnectDialogStaysUsableUnderAnAnnouncementFlood) {
   QTemporaryDir folder;
   bool played = false;
   runEditorProgram({}, folder.path(), [&](QtNorvane *main) {
      auto *dialog = main->findChild<QtConnectDialog *>();
      ASSERT_NE(dialog, nullptr);
      const long start = residentKiB();
      std::atomic<bool> flooding = true;
      std::atomic<qint64> escapeAtMs = -1;
      QElapsedTimer clock;
      clock.start();
      // Made here: a key event made on another thread would make the
      // keyboard device there.
      auto escape = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      std::thread flood([&] {
         QUdpSocket sender;
         int sent = 0;
         // Stops on its own some time after Escape, so that a dialog that
         // cannot keep up fails the test instead of hanging it.
         while (flooding && (escapeAtMs < 0 || clock.elapsed() < escapeAtMs + 5000)) {
            const qint64 now = clock.elapsed();
            // Catches up after a late wake-up, so the rate holds on busy cores.
            for (; sent < now * 5; ++sent)
               sender.writeDatagram("QtVane|flood-" + QByteArray::number(sent) + "|test-flood|50000",
                                    QHostAddress::LocalHost, wire::announcementPort);
            if (now >= 10000 && escapeAtMs < 0) {
               escapeAtMs = clock.elapsed();
               QCoreApplication::postEvent(dialog, escape.release());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
         }
      });
      QString warning;
      closeMessage(&warning);
      main->findChild<QAction *>("actionConnect_Document")->trigger();
      const qint64 closedAtMs = clock.elapsed();
      flooding = false;
      flood.join();
      played = true;
      if (!warning.isEmpty()) GTEST_SKIP() << "the announcement port is taken: " << warning.toStdString();
      ASSERT_GE(escapeAtMs, 0);
      std::cout << "closed " << closedAtMs - escapeAtMs << " ms after Escape; resident memory " << start
                << " KiB before, " << residentKiB() << " KiB after" << std::endl;
      EXPECT_LT(closedAtMs - escapeAtMs, 500);
      EXPECT_EQ(dialog->result(), QDialog::Rejected);
      EXPECT_EQ(main->findChild<QtProcessWindow *>(), nullptr);
      int listed = 0;
      for (int row = 0; row < dialog->listModel()->rowCount(); ++row)
         listed += dialog->listModel()->index(row, 1).data() == "test-flood";
      EXPECT_GT(listed, QtConnectDialog::datagramsPerPass);
      EXPECT_LE(listed, QtConnectDialog::rowLimit);
      if (residentMemoryTellsGrowth) EXPECT_LT(residentKiB() - start, 50L << 10) << "KiB";
   });
   EXPECT_TRUE(played);
}

}  // namespace
}  // namespace NV::test

// The viewer turns a network camera: the one of these tests is a closed
// port on loopback.
void useLoopbackCamera(const QString &configFolder) {
   const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof address;
   int port = 9;
   if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
       ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
      port = ntohs(address.sin_port);
   if (probe >= 0) ::close(probe);
   QDir(configFolder).mkpath("norvane");
   QFile settings(configFolder + "/norvane/viewer.conf");
   if (settings.open(QIODevice::WriteOnly))
      settings.write("[camera]\nhost=127.0.0.1\nport=" + QByteArray::number(port) + "\n");
}

namespace {

// Set up once the shared main has given the run its own settings folder.
class LoopbackCamera : public ::testing::Environment {
 public:
   void SetUp() override { useLoopbackCamera(qEnvironmentVariable("XDG_CONFIG_HOME")); }
};

const auto *loopbackCamera = ::testing::AddGlobalTestEnvironment(new LoopbackCamera);

}  // namespace
