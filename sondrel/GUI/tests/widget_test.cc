/*
 * Tests the widget that shows tracked sources over time, plays their recordings, turns a network
 * camera and runs recogniser processes. The tests feed sources into its time line, call timeout()
 * and cameraTimeout() directly, and read back labels, buttons and dots. Fakes stand at the edges:
 * a player that notes file names, a loopback server as the camera, and a shell script named java
 * found first on PATH. Settings and PATH are shared by the whole process, so what a widget reads
 * from them must be set before it is built.
 */
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>

#include "SNCRZ30View.h"
#include "TrackAudioWidget.h"
#include "viewer_fixture.h"

namespace NV {
namespace {

using namespace NV::test;

// A widget whose recordings play into a list.
struct WidgetRig {
   // Declared before the widget so that it is destroyed after it: the player is handed a pointer
   // to this vector.
   std::vector<QString> played;
   TrackAudioWidget widget{nullptr, false, 7000};

   WidgetRig() { widget.setPlayer(new FakePlayer(&played)); }
   AudioView &view() { return *widget.timeLine(); }
   QString label(int row, int column) { return widget.tableLabel(row, column)->text(); }
};

void expectEmptyRow(WidgetRig &rig, int row) {
   QPushButton *button = rig.widget.playButton(row);
   EXPECT_FALSE(button->isHidden()) << row;
   EXPECT_FALSE(button->isEnabled()) << row;
   // QButtonGroup::id gives -1 for a button that is not in the group, so an empty row has no
   // source to play.
   EXPECT_EQ(rig.widget.playGroup()->id(button), -1) << row;
   for (int column = 0; column < 5; column++) EXPECT_EQ(rig.label(row, column), "") << row;
}

TEST(TrackAudioWidgetTest, TheTableListsTheSourcesAtTheSelectedTime) {
   WidgetRig rig;
   rig.widget.timeout();  // following the present
   for (int row = 0; row < 4; row++) expectEmptyRow(rig, row);

   const SourceTime now = currentSourceTime();
   AudioSource first = source(5, 60.25f);
   first.phi = -16.5f, first.strength = 0.875f, first.distance = 1.0f;
   rig.view().addSource(now - 5 * second, first);
   rig.view().addSource(now - 5 * second, source(13, -120.0f));
   // The selection lies one second before the two sources, and the table must still list them: it
   // covers a span of time after the selected moment, not that moment alone.
   rig.view().selectTime(now - 6 * second);

   EXPECT_EQ(rig.label(0, 0), "5");
   EXPECT_EQ(rig.label(0, 1), "60.25");
   EXPECT_EQ(rig.label(0, 2), "-16.5");
   EXPECT_EQ(rig.label(0, 3), "0.875");
   EXPECT_EQ(rig.label(0, 4), "1");
   EXPECT_EQ(rig.label(1, 0), "13");
   EXPECT_EQ(rig.label(1, 1), "-120");
   for (int row : {0, 1}) EXPECT_TRUE(rig.widget.playButton(row)->isEnabled());
   // The id in the group is the source's id, not the row: row 0 holds source 5.
   EXPECT_EQ(rig.widget.playGroup()->id(rig.widget.playButton(0)), 5);
   EXPECT_EQ(rig.widget.playButton(1)->palette().color(QPalette::Button), rig.view().getSourceColor(13));
   expectEmptyRow(rig, 2);
   expectEmptyRow(rig, 3);

   // Pressing Play in the first row plays source 5's recording: from the
   // working folder while the document's folder is unknown, else from there.
   QTest::mouseClick(rig.widget.playButton(0), Qt::LeftButton);
   rig.widget.setRecordingFolder("/runs/talk");
   QTest::mouseClick(rig.widget.playButton(0), Qt::LeftButton);
   EXPECT_EQ(rig.played, (std::vector<QString>{"log/source_5.wav", "/runs/talk/log/source_5.wav"}));

   // An earlier selection with a single source empties the second row again.
   rig.view().addSource(now - 8 * second, source(2));
   // Source 2 comes one second after this selection, sources 5 and 13 four seconds after it, so
   // one row is left.
   rig.view().selectTime(now - 9 * second);
   EXPECT_EQ(rig.label(0, 0), "2");
   expectEmptyRow(rig, 1);
}

TEST(TrackAudioWidgetTest, ASourceOfTheLastSecondCannotBePlayedYet) {
   WidgetRig rig;
   rig.widget.timeout();
   const SourceTime now = currentSourceTime();
   rig.view().addSource(now, source(2));
   rig.view().selectTime(now - 500000);
   EXPECT_EQ(rig.label(0, 0), "2");
   EXPECT_TRUE(rig.widget.isSourceActive(2));
   EXPECT_FALSE(rig.widget.isSourceActive(3));
   EXPECT_FALSE(rig.widget.playButton(0)->isEnabled());
   QTest::mouseClick(rig.widget.playButton(0), Qt::LeftButton);
   EXPECT_TRUE(rig.played.empty());
}

TEST(TrackAudioWidgetTest, TheSelectionFollowsThePresentUntilTheUserLooksBack) {
   WidgetRig rig;
   rig.widget.timeout();
   const SourceTime followed = rig.view().selectedTime();
   EXPECT_GE(followed, rig.view().startTime());
   const SourceTime past = followed - 10 * second;
   rig.view().selectTime(past);
   // Lets the clock move on, so that a widget still following the present would now select a later
   // time.
   QTest::qWait(5);
   rig.widget.timeout();
   EXPECT_EQ(rig.view().selectedTime(), past);
   // Picking a time at or after the last one followed resumes following.
   rig.view().selectTime(followed);
   // Without the wait both timeouts could read the same time, and the strict comparison below
   // would fail.
   QTest::qWait(5);
   rig.widget.timeout();
   EXPECT_GT(rig.view().selectedTime(), followed);
}

TEST(TrackAudioWidgetTest, AllSourcesOfOneListArriveAtOneTime) {
   WidgetRig rig;
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (int id : {0, 1, 2}) list->push_back(ObjectRef(new SourceInfo(record(id, 1, 0, 0))));
   rig.widget.getData(list);
   // An empty list must add no dot: the count stays at three.
   rig.widget.getData(RCPtr<Vector<ObjectRef>>(Vector<ObjectRef>::alloc(0)));
   EXPECT_EQ(dotCount(rig.view()), 3);
   EXPECT_EQ(rig.view().getSourcesAtTime(rig.view().startTime()).size(), 3u);
}

TEST(TrackAudioWidgetTest, TheCameraTurnsToASourceOfTheLastSecondOnly) {
   const float nan = std::numeric_limits<float>::quiet_NaN();
   // Expected positions are in tenths of a degree, the vertical one less 425: phi -10.25 gives
   // -102.5 - 425 = -527.5, cut to -527, and phi 90 gives 900 - 425 = 475. Angles that are not
   // finite, or too large for an int such as 3e9, give no position.
   struct Case {
      float theta, phi;
      std::optional<QPoint> position;
   } cases[] = {{12.5f, -10.25f, QPoint{125, -527}},
                {-45.55f, 0.0f, QPoint{-455, -425}},
                {180.0f, 90.0f, QPoint{1800, 475}},
                {nan, 0.0f, std::nullopt},
                {0.0f, -std::numeric_limits<float>::infinity(), std::nullopt},
                {3e9f, 0.0f, std::nullopt}};
   for (const Case &c : cases) {
      AudioSource s = source(1, c.theta);
      s.phi = c.phi;
      EXPECT_EQ(cameraPosition(s), c.position) << c.theta << " " << c.phi;
   }

   RecordingServer camera;
   // The server's address is set before the rig is built, because the widget's client greets the
   // camera it finds then. After that a closed port is set, so that widgets built later do not
   // reach this server.
   useLoopbackCamera(camera.port());
   WidgetRig rig;
   useLoopbackCamera(closedPort());
   ASSERT_TRUE(camera.waitFor("VISCA=81010605FF"));  // the client's greeting
   rig.view().addSource(currentSourceTime() - 3 * second, source(4, 30.0f));
   rig.widget.cameraTimeout();
   // A command that is not sent raises no event to wait for, so a wrong one gets 300 ms to arrive.
   QTest::qWait(300);
   EXPECT_FALSE(camera.received().contains("VISCA=81010602")) << camera.received().toStdString();

   AudioSource heard = source(6, 12.5f);
   heard.phi = -10.25f;
   rig.view().addSource(currentSourceTime(), heard);
   rig.widget.cameraTimeout();
   const QByteArray body = absolutePositionBody(cameraPositionUnits(125), cameraPositionUnits(-527),
                                                SNCRZ30_Capture::pan_speed, SNCRZ30_Capture::tilt_speed);
   EXPECT_TRUE(camera.waitFor(body)) << camera.received().toStdString();
}

TEST(ViewerSettingsTest, StoredValuesWinAndAPortThatIsNoPortFallsBack) {
   QSettings stored("norvane", "viewer");
   // Values set before the test are kept here and written back at its end.
   const QVariant host = stored.value(ViewerSettings::cameraHostKey), port = stored.value(ViewerSettings::cameraPortKey);
   stored.remove(ViewerSettings::cameraHostKey);
   stored.remove(ViewerSettings::cameraPortKey);
   ViewerSettings defaults = ViewerSettings::load();
   EXPECT_EQ(defaults.cameraHost, SNCRZ30_Capture::defaultHost);
   EXPECT_EQ(defaults.cameraPort, 80);
   EXPECT_TRUE(defaults.recogniserFolder.endsWith("/sondrel/sphinx4")) << defaults.recogniserFolder.toStdString();

   stored.setValue(ViewerSettings::cameraHostKey, "camera.local");
   stored.setValue(ViewerSettings::recogniserFolderKey, "/opt/recognisers");
   struct Case {
      QVariant port;
      int used;
   } cases[] = {{8080, 8080}, {"81", 81}, {0, 80}, {70000, 80}, {"eighty", 80}, {-1, 80}};
   // load() opens its own QSettings. Qt shows a value set through one object to others in the same
   // process at once, so no sync is needed. 0, -1 and 70000 lie outside 1 to 65535 and "eighty" is
   // no number, so these give 80, while the text "81" converts.
   for (const Case &c : cases) {
      stored.setValue(ViewerSettings::cameraPortKey, c.port);
      const ViewerSettings read = ViewerSettings::load();
      EXPECT_EQ(read.cameraHost, "camera.local");
      EXPECT_EQ(read.cameraPort, c.used) << c.port.toString().toStdString();
      EXPECT_EQ(read.recogniserFolder, "/opt/recognisers");
   }
   stored.remove(ViewerSettings::recogniserFolderKey);
   stored.setValue(ViewerSettings::cameraHostKey, host);
   stored.setValue(ViewerSettings::cameraPortKey, port);
}

// A stand-in for the recognisers' runtime: notes where and how it was
// started and its process id, prints one result, then ends or, like a real
// recogniser server, keeps running.
class FakeRecognisers {
 public:
   QTemporaryDir bin, work;
   QByteArray oldPath = qgetenv("PATH");

   explicit FakeRecognisers(bool keepRunning = false) {
      QFile script(bin.filePath("java"));
      EXPECT_TRUE(script.open(QIODevice::WriteOnly));
      // Each process appends its lines, so the four can share the files. The process id is written
      // before the result, so a test that has seen a result can rely on the id being there.
      script.write("#!/bin/sh\n"
                   "echo \"$(pwd) $*\" >> started.txt\n"
                   "echo $$ >> pids.txt\n"
                   "echo \"RESULT: go left\"\n");
      // exec puts sleep in the shell's place under the same process id, so the id in pids.txt is
      // that of the process that keeps running.
      if (keepRunning) script.write("exec sleep 60\n");
      script.close();
      script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
      qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
      QSettings("norvane", "viewer").setValue(ViewerSettings::recogniserFolderKey, work.path());
   }
   ~FakeRecognisers() {
      qputenv("PATH", oldPath);
      QSettings("norvane", "viewer").remove(ViewerSettings::recogniserFolderKey);
   }
   // A file not yet written gives an empty list, so tests can poll before a process has started.
   QStringList lines(const char *name) {
      QFile file(work.filePath(name));
      if (!file.open(QIODevice::ReadOnly)) return {};
      return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
   }
   QStringList started() { return lines("started.txt"); }
};

TEST(TrackAudioWidgetTest, RecognisersRunInTheSetFolderAndTheirResultsReachTheTimeLine) {
   FakeRecognisers java;
   TrackAudioWidget widget(nullptr, true, 7100);
   widget.timeLine()->addSource(currentSourceTime() - 2 * second, source(3, 0.0f, 7002));
   ASSERT_EQ(widget.recogniserProcesses().size(), 4);
   // Four processes starting at once on busy cores can take a while.
   ASSERT_TRUE(QTest::qWaitFor([&] { return java.started().size() == 4; }, 60000));
   QStringList started = java.started();
   // The processes start in no fixed order. Their lines differ only in the port, so sorting puts
   // 7100 to 7103 in turn.
   started.sort();
   const QString classpath = ".:sphinx4.jar:TIDIGITS_8gau_13dCep_16k_40mel_130Hz_6800Hz.jar";
   for (int i = 0; i < 4; i++)
      EXPECT_EQ(started[i], QString("%1 -classpath %2 Sphinx4TcpServer -p %3").arg(java.work.path(), classpath).arg(7100 + i));
   ASSERT_TRUE(QTest::qWaitFor([&] { return recognised(*widget.timeLine()).size() == 4; }, 10000));
   int coloured = 0;
   for (RecogTextItem *item : recognised(*widget.timeLine())) {
      // The prefix RESULT: and the line end are gone; the space after the colon stays.
      EXPECT_EQ(item->textItem()->toPlainText(), " go left");
      if (item->brush().style() == Qt::SolidPattern) {
         coloured++;
         EXPECT_EQ(item->brush().color(), widget.timeLine()->getSourceColor(3));
      }
   }
   EXPECT_EQ(coloured, 1);  // only recogniser 2 listens to the port of source 3
}

// Recognisers still running when the viewer closes end with it, and none
// reports its end to the widget on its way out.
TEST(TrackAudioWidgetTest, RecognisersStillRunningEndWithTheWidget) {
   FakeRecognisers java(true);
   auto widget = std::make_unique<TrackAudioWidget>(nullptr, true, 7200);
   ASSERT_TRUE(QTest::qWaitFor([&] { return recognised(*widget->timeLine()).size() == 4; }, 10000));
   const QStringList pids = java.lines("pids.txt");
   ASSERT_EQ(pids.size(), 4);
   widget.reset();
   // Signal 0 delivers nothing and only tests whether the process exists. One that has ended but
   // was not waited for still exists, so the widget must also have reaped its children.
   for (const QString &pid : pids) EXPECT_NE(::kill(pid.toInt(), 0), 0) << pid.toStdString();
}

TEST(TrackAudioWidgetTest, WithRecognisersOffNoProcessStarts) {
   FakeRecognisers java;
   TrackAudioWidget widget(nullptr, false, 7000);
   QTest::qWait(300);
   EXPECT_TRUE(widget.recogniserProcesses().isEmpty());
   EXPECT_TRUE(java.started().isEmpty());
}

}  // namespace
}  // namespace NV
