/*
 * Tests the audio viewer as a probe: how it is registered and created, how it talks to a probe
 * server, and what it shows of a running document. ViewerUnderTest notes the raw bytes on their
 * way in and the ids of the records passed on, while the dots on the time line show what was
 * drawn. Bytes come from a local server, straight through feed(), or from a real runner. Socket
 * traffic needs the Qt event loop, so those tests wait with qWait and qWaitFor.
 */
#include <sys/stat.h>

#include <QLibrary>
#include <QPointer>
#include <QSignalSpy>
#include <sstream>

#include "QtProbeAudioViewer.h"
#include "QtProbeRegistry.h"
#include "TrackAudioWidget.h"
#include "harness.h"
#include "viewer_fixture.h"

namespace NV {
namespace {

using namespace NV::test;

// A viewer that also keeps every byte it is handed.
class ViewerUnderTest : public QtProbeAudioViewer {
 public:
   using QtProbeAudioViewer::QtProbeAudioViewer;
   using QtProbeAudioViewer::setupUi;
   QByteArray received;
   std::vector<int> ids;  // of every record it passed on

   // Takes the path of bytes from the socket without a connection; setupUi() is enough to prepare
   // the viewer for it.
   void feed(const std::string &bytes) { dataReceived(QByteArray::fromStdString(bytes)); }

   void init() override {
      QtProbeAudioViewer::init();
      connect(this, &QtProbeAudioViewer::putData, this, [this](RCPtr<Vector<ObjectRef>> list) {
         for (const ObjectRef &element : *list) ids.push_back(object_cast<SourceInfo>(element).source_id);
      });
   }

 protected:
   // The bytes are noted before the viewer handles them, so a test can also see the connect reply,
   // which is no value.
   void dataReceived(const QByteArray &data) override {
      received += data;
      QtProbeAudioViewer::dataReceived(data);
   }
};

std::string listText(const std::vector<SourceInfo> &records) {
   RCPtr<Vector<ObjectRef>> list(Vector<ObjectRef>::alloc(0));
   for (const SourceInfo &r : records) list->push_back(ObjectRef(new SourceInfo(r)));
   std::ostringstream text;
   list->printOn(text);
   return text.str() + "\n";
}

// All records share one finite direction. The ids must differ if each is to get a dot, as a bucket
// takes an id only once.
std::string listText(std::initializer_list<int> ids) {
   std::vector<SourceInfo> records;
   for (int id : ids) records.push_back(record(id, 0, 1, 0));
   return listText(records);
}

TEST(AudioViewerProbeTest, RegistersOnceForSourceListsAndTitlesItsWindow) {
   auto &factories = QtProbeRegistry::getFactoryMap();
   ASSERT_EQ(factories.count("QtProbeAudioViewer"), 1u);
   QtProbeBaseFactory *factory = factories["QtProbeAudioViewer"];
   EXPECT_EQ(factory->acceptedTypes, QVector<QString>{"Vector<ObjectRef>"});
   EXPECT_TRUE(QtProbeRegistry::getAllowedProbe("Vector<ObjectRef>").contains("QtProbeAudioViewer"));
   EXPECT_FALSE(QtProbeRegistry::getAllowedProbe("Vector<float>").contains("QtProbeAudioViewer"));

   // This binary registered the viewer already: the plug-in's own
   // registration keeps that factory and its one type, and still counts.
   const int count = probe_id_count;
   testing::internal::CaptureStderr();
   // Loading the library runs its static registration, which prints the message captured here.
   QLibrary plugin(VIEWER_PLUGIN);
   ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "Registering probe factory : QtProbeAudioViewer\n");
   EXPECT_EQ(factories["QtProbeAudioViewer"], factory);
   EXPECT_EQ(factory->acceptedTypes, QVector<QString>{"Vector<ObjectRef>"});
   // The counter goes up even though the factory stays the same, so it counts registrations and
   // not factories.
   EXPECT_EQ(probe_id_count, count + 1);

   std::unique_ptr<QtProbe> probe(QtProbeRegistry::createProbe("QtProbeAudioViewer", nullptr, "127.0.0.1", 1, 12));
   auto *viewer = dynamic_cast<QtProbeAudioViewer *>(probe.get());
   ASSERT_NE(viewer, nullptr);
   // Creating a probe opens no connection, so the port number 1 is never used here.
   EXPECT_EQ(viewer->getSocket(), nullptr);
   ViewerUnderTest titled(nullptr, "127.0.0.1", 1, 12);
   titled.setupUi();
   EXPECT_EQ(titled.windowTitle(), "AudioViewer - Link 12");
   EXPECT_EQ(titled.size(), QSize(1024, 768));
   ASSERT_NE(titled.trackWidget(), nullptr);
   EXPECT_TRUE(titled.trackWidget()->recogniserProcesses().isEmpty());
}

// A server that answers the connect line in one write with the first value,
// then sends values cut across writes, and something that is no source list.
TEST(AudioViewerProbeTest, EveryRecordArrivesHoweverTheServerCutsTheStream) {
   QTcpServer server;
   ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
   // The QPointer turns null if the viewer is deleted elsewhere, so the delete at the end cannot
   // free it twice.
   QPointer<ViewerUnderTest> viewer = new ViewerUnderTest(nullptr, "127.0.0.1", server.serverPort(), 3);
   viewer->init();
   ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }));
   QTcpSocket *peer = server.nextPendingConnection();
   // TCP may deliver the request in pieces, so it is gathered up to its line end before it is
   // compared.
   QByteArray request;
   ASSERT_TRUE(QTest::qWaitFor([&] {
      request += peer->readAll();
      return request.contains('\n');
   }));
   EXPECT_EQ(request, "connect 3\n");

   const std::string second = listText({3});
   const std::string third = listText({4, 5});
   // The first write joins the reply, a whole value and 30 bytes of the next. Later ones hold two
   // values of other types, a single byte, and the end of a list together with an empty one.
   const std::vector<std::string> writes = {
       "connect ok 3\n" + listText({1, 2}) + second.substr(0, 30),
       second.substr(30),
       "<Vector<float> 1 2 >\n<Matrix<float> <rows 3> <cols 1> <data 1 2 3 > >\n",
       third.substr(0, 1),
       third.substr(1, 40),
       third.substr(41) + listText({}),
   };
   testing::internal::CaptureStderr();
   for (const std::string &chunk : writes) {
      peer->write(chunk.data(), static_cast<qint64>(chunk.size()));
      // Flushing and waiting after each write makes it likely that the viewer reads the chunks
      // separately, as they were cut.
      peer->flush();
      QTest::qWait(30);
   }
   ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ids.size() >= 5; }));
   // Waits a little longer after the fifth record, so that a surplus or repeated one would show up
   // in the ids.
   QTest::qWait(100);
   const std::string errors = testing::internal::GetCapturedStderr();
   EXPECT_EQ(viewer->ids, (std::vector<int>{1, 2, 3, 4, 5}));
   EXPECT_EQ(dotCount(*viewer->trackWidget()->timeLine()), 5);
   // A value of another type is refused with a message naming it, and the lists after it still
   // arrive.
   EXPECT_NE(errors.find("Vector<float>"), std::string::npos) << errors;
   EXPECT_NE(errors.find("Matrix<float>"), std::string::npos) << errors;
   delete viewer;
}

// Records as a runner prints them when its tracker has gone astray.
TEST(AudioViewerProbeTest, RecordsWithCoordinatesThatAreNoNumbersAreIgnoredWithOneMessage) {
   const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
   ViewerUnderTest viewer(nullptr, "127.0.0.1", 1, 4);
   viewer.setupUi();
   testing::internal::CaptureStderr();
   // The 200 bad records pass the framer and the reader as text; it is the view that turns them
   // away, and it reports this once. The good record afterwards is still drawn.
   for (int i = 0; i < 100; ++i) viewer.feed(listText({record(1, nan, nan, nan), record(2, inf, 0, -inf)}));
   viewer.feed(listText({record(3, 0, 1, 0)}));
   const std::string messages = testing::internal::GetCapturedStderr();
   EXPECT_EQ(dotCount(*viewer.trackWidget()->timeLine()), 1);
   EXPECT_EQ(QString::fromStdString(messages).count("not a finite number"), 1) << messages;
}

// The tracking example run by the real runner, its recording given through a
// FIFO once the viewer watches the tracker's output.
TEST(AudioViewerProbeTest, ShowsTheTrackedTalkerOfARunningDocument) {
   QTemporaryDir dir;
   const std::string fifo = dir.filePath("array8.raw").toStdString();
   // Opening a FIFO for reading normally blocks until a writer opens it, so the document gets no
   // audio before the feeder starts.
   ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
   std::string document = fileText(NORVANE_EXAMPLES_DIR "/track.n");
   const std::string audio = "value=\"array8.raw\"";
   // Without this check a changed example would make the replace below throw.
   ASSERT_NE(document.find(audio), std::string::npos);
   document.replace(document.find(audio), audio.size(), "value=\"" + fifo + "\"");
   DocumentFile doc(document, "track.n");
   FifoFeeder feeder(fifo, fileText(NORVANE_EXAMPLES_DIR "/array8.raw"));

   Runner runner({doc.path()});
   // Under the sanitizers on busy cores, loading the toolboxes takes long.
   const int port = runner.serverPort(0, 60000);
   ASSERT_GT(port, 0);
   QPointer<ViewerUnderTest> viewer = new ViewerUnderTest(nullptr, "127.0.0.1", port, 5);
   viewer->init();
   // The feeder may start only after the server has confirmed the link; otherwise the first
   // records could pass before the viewer listens.
   ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->received.contains("connect ok 5\n"); }, 10000))
       << viewer->received.toStdString() << runner.err();
   TrackAudioWidget *widget = viewer->trackWidget();
   widget->timeout();
   // Taken before any audio flows, so a lookup from this time finds the first bucket filed
   // afterwards.
   const SourceTime beforeData = currentSourceTime();
   feeder.start();

   ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ids.size() >= 5; }, 30000)) << runner.err();
   EXPECT_EQ(viewer->ids.front(), 0);
   EXPECT_GE(dotCount(*widget->timeLine()), 1);
   // Looking back to just before the data: the talker is in the table, near
   // the azimuth it was simulated at.
   widget->timeLine()->selectTime(beforeData);
   EXPECT_EQ(widget->tableLabel(0, 0)->text(), "0");
   // Column 0 holds the id and column 1 the azimuth; anything from 50 to 70 degrees passes.
   EXPECT_NEAR(widget->tableLabel(0, 1)->text().toDouble(), 60.0, 10.0);
   EXPECT_TRUE(runner.finish());
   delete viewer;
}

}  // namespace
}  // namespace NV
