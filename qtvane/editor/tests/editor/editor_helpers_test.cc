/*
 * Tests two helpers that need no document: the splash screen, which finds its picture through the
 * installation root, and the stream buffer that turns text written to a std::ostream into Qt
 * signals. The splash tests redirect the root through an environment variable for as long as a
 * guard object lives. The redirector tests compare the emitted pieces, first within one thread and
 * then across two.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <ostream>
#include <thread>

#include "EditorPaths.h"
#include "QtIORedirector.h"
#include "QtNorvaneSplash.h"

using namespace NV;

namespace {

// Points the editor's installation root somewhere for one test.
class RootOverride {
   // Initialised before the constructor's body runs, so it holds the value from before the
   // override.
   QByteArray saved = qgetenv("NORVANE_ROOT");

 public:
   explicit RootOverride(const QString &root) { qputenv("NORVANE_ROOT", root.toLocal8Bit()); }
   ~RootOverride() { qputenv("NORVANE_ROOT", saved); }
};

}  // namespace

TEST(SplashTest, ShowsTheInstalledPictureAtItsSize) {
   // Set before the splash is built, since the picture is loaded during construction.
   RootOverride root(NORVANE_BUILD_ROOT);
   QtNorvaneSplash splash;
   ASSERT_FALSE(splash.pixmap().isNull()) << QtNorvaneSplash::picturePath().toStdString();
   EXPECT_EQ(splash.size(), splash.pixmap().size());
   EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
   splash.displayMessage("libaudio.tlb");
   EXPECT_EQ(splash.message(), "Loading : libaudio.tlb");
}

TEST(SplashTest, WithoutARootTheProgramsOwnTreeIsUsed) {
   RootOverride unset("");
   // Canonical paths are compared so that links and ".." in either spelling do not matter.
   EXPECT_EQ(QDir(norvaneRoot()).canonicalPath(), QDir(NORVANE_BUILD_ROOT).canonicalPath());
}

TEST(SplashTest, AMissingPictureGivesAnEmptySplash) {
   QTemporaryDir empty;
   RootOverride root(empty.path());
   QtNorvaneSplash splash;
   EXPECT_TRUE(splash.pixmap().isNull());
   EXPECT_EQ(splash.size(), QSize(0, 0));
}

namespace {


// Sender and slot share a thread, so the signals arrive while write runs and the list is complete
// without an event loop.
QList<QByteArray> written(const std::function<void(std::ostream &)> &write) {
   QtIORedirector redirector;
   QList<QByteArray> texts;
   QObject::connect(&redirector, &QtIORedirector::newOutput, [&](const QByteArray &text) { texts.append(text); });
   std::ostream out(&redirector);
   write(out);
   return texts;
}

}  // namespace

TEST(RedirectorTest, EveryWriteBecomesOneSignal) {
   EXPECT_EQ(written([](std::ostream &out) { out << "loading"; }), QList<QByteArray>{"loading"});
   // Even a write of no characters gives a signal, with an empty text.
   EXPECT_EQ(written([](std::ostream &out) { out.write("", 0); }), QList<QByteArray>{""});
   // std::endl writes its newline as a single character.
   EXPECT_EQ(written([](std::ostream &out) { out << "done" << std::endl; }), (QList<QByteArray>{"done", "\n"}));
   EXPECT_EQ(written([](std::ostream &out) { out << 'x' << 42; }), (QList<QByteArray>{"x", "42"}));
}

TEST(RedirectorTest, TextWrittenOnAnotherThreadArrivesIntact) {
   QtIORedirector redirector;
   // Lives in the test's thread, which makes Qt queue a signal emitted by the worker instead of
   // calling the slot there.
   QObject receiver;
   QList<QByteArray> texts;
   QObject::connect(&redirector, &QtIORedirector::newOutput, &receiver,
                    [&](const QByteArray &text) { texts.append(text); });
   std::thread writer([&] {
      char line[] = "from a worker";
      std::ostream out(&redirector);
      // The size leaves out the terminating zero: 14 - 1 = 13 characters.
      out.write(line, sizeof line - 1);
      // The writer's buffer is reused before the receiver runs.
      std::fill(std::begin(line), std::end(line), 'X');
   });
   writer.join();
   // The worker has finished, but the queued signal waits for this thread's event loop, which the
   // next line runs.
   EXPECT_TRUE(texts.isEmpty());
   ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }));
   EXPECT_EQ(texts, QList<QByteArray>{"from a worker"});
}
