#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "CameraBridge.h"
#include "visca.h"

using namespace NV;

namespace {

QByteArray bytes(const char *hex) { return QByteArray::fromHex(hex); }

TEST(Visca, CommandBytes) {
   struct Case {
      const char *name;
      QByteArray command, expected;
   };
   const std::vector<Case> cases = {
       {"automatic speed off", visca::autoPanTiltSpeedOff(), bytes("8101062403FF")},
       {"position inquiry", visca::panTiltPositionInquiry(), bytes("81090612FF")},
       {"watch position", visca::absolutePosition(visca::panUnits(1400), visca::tiltUnits(0), 24, 20),
        bytes("810106021814" "00070E00" "00000000" "FF")},
       {"lowest corner", visca::absolutePosition(visca::panUnits(-1700), visca::tiltUnits(-575), 24, 20),
        bytes("810106021814" "0F060701" "0F0C0C05" "FF")},
       {"clamped positions and speeds", visca::absolutePosition(visca::panUnits(2000), visca::tiltUnits(-700), 30, -5),
        bytes("810106021800" "00090900" "0F0C0C05" "FF")},
       {"top of the tilt range", visca::absolutePosition(visca::panUnits(0), visca::tiltUnits(900), 0, 99),
        bytes("810106020014" "00000000" "00020604" "FF")},
   };
   for (const Case &c : cases) EXPECT_EQ(c.command.toHex(' '), c.expected.toHex(' ')) << c.name;
   EXPECT_EQ(visca::panUnits(1400), 2016);
   EXPECT_EQ(visca::panUnits(-1700), -2447);
   EXPECT_EQ(visca::tiltUnits(-575), -827);
}

// A pseudo-terminal pair: the driver opens the far end as its serial port,
// the test reads what it writes from the near end.
class PseudoTerminal {
 public:
   int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
   QString far;

   PseudoTerminal() {
      EXPECT_GE(master, 0);
      // A driver started by the test must not hold the near end open.
      fcntl(master, F_SETFD, FD_CLOEXEC);
      EXPECT_EQ(grantpt(master), 0);
      EXPECT_EQ(unlockpt(master), 0);
      far = QString::fromLocal8Bit(ptsname(master));
   }
   ~PseudoTerminal() {
      hangUp();
      if (keeper >= 0) close(keeper);
   }
   // Closing the near end hangs the far end up, as a pulled cable does. A
   // far end kept open holds the terminal's number, so that no other test's
   // terminal appears under the name the driver tries again.
   void hangUp() {
      if (master < 0) return;
      keeper = ::open(far.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      close(master);
      master = -1;
   }

   // The next `count` bytes written, or fewer when the time ran out. Bytes
   // beyond them are kept for the next call.
   QByteArray read(qsizetype count, int ms = 5000) {
      (void)QTest::qWaitFor(
          [&] {
             char chunk[256];
             ssize_t n;
             while ((n = ::read(master, chunk, sizeof chunk)) > 0) unread.append(chunk, n);
             return unread.size() >= count;
          },
          ms);
      const QByteArray got = unread.left(count);
      unread.remove(0, got.size());
      return got;
   }

 private:
   QByteArray unread;
   int keeper = -1;
};

class BridgeTest : public ::testing::Test {
 protected:
   PseudoTerminal terminal;
};

TEST_F(BridgeTest, OpensThePortAt19200EightNoneOneAndSwitchesTheAutomaticSpeedOff) {
   CameraBridge bridge(nullptr, terminal.far);
   ASSERT_TRUE(bridge.portOpened());
   EXPECT_EQ(bridge.text(), "Open COM success");
   EXPECT_EQ(terminal.read(6).toHex(' '), bytes("8101062403FF").toHex(' '));
   termios settings{};
   ASSERT_EQ(tcgetattr(terminal.master, &settings), 0);
   EXPECT_EQ(cfgetospeed(&settings), B19200);
   EXPECT_EQ(cfgetispeed(&settings), B19200);
   EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t(CS8));
   EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
   EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u);
}

TEST_F(BridgeTest, WritesEachCommandWhole) {
   CameraBridge bridge(nullptr, terminal.far);
   terminal.read(6);
   testing::internal::CaptureStderr();
   bridge.updateTimeout();
   bridge.absolutePanTilt(-1700, -575);
   bridge.absolutePanTilt(2000, -700, 30, -5);
   EXPECT_EQ(testing::internal::GetCapturedStderr(),
             "void CameraBridge::updateTimeout()\n"
             "Writing : 2016 , 0\n"
             "Writing : -2447 , -827\n"
             "Writing : 2448 , -827\n");
   const QByteArray expected = bytes("810106021814" "00070E00" "00000000" "FF") + bytes("81090612FF") +
                               bytes("810106021814" "0F060701" "0F0C0C05" "FF") +
                               bytes("810106021800" "00090900" "0F0C0C05" "FF");
   EXPECT_EQ(terminal.read(expected.size()).toHex(' '), expected.toHex(' '));
}

TEST_F(BridgeTest, TicksOnItsOwnOnceASecond) {
   CameraBridge bridge(nullptr, terminal.far);
   terminal.read(6);
   const QByteArray tick = bytes("810106021814" "00070E00" "00000000" "FF") + bytes("81090612FF");
   EXPECT_EQ(terminal.read(tick.size(), 3000).toHex(' '), tick.toHex(' '));
}

// The device path is a link, so that the test can put a new device behind it.
TEST(Bridge, AHungUpPortIsReportedAndOpenedAgainOnceItIsBack) {
   QTemporaryDir folder;
   // Named after the folder: the port's lock file is named after the link.
   const QString link = folder.filePath(QFileInfo(folder.path()).fileName());
   PseudoTerminal first, second;
   ASSERT_TRUE(QFile::link(first.far, link));
   testing::internal::CaptureStderr();
   CameraBridge bridge(nullptr, link);
   ASSERT_TRUE(bridge.portOpened());
   first.read(6);
   first.hangUp();
   bridge.updateTimeout();
   EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge.portOpened(); }, 5000));
   EXPECT_EQ(bridge.text(), "Cannot write to " + link + ": the device hung up");
   // The next tick finds the device still gone, and says nothing.
   QTest::qWait(1500);
   ASSERT_TRUE(QFile::remove(link));
   ASSERT_TRUE(QFile::link(second.far, link));
   EXPECT_EQ(second.read(6).toHex(' '), bytes("8101062403FF").toHex(' '));
   EXPECT_TRUE(bridge.portOpened());
   EXPECT_EQ(bridge.text(), "Open COM success");
   const std::string messages = testing::internal::GetCapturedStderr();
   EXPECT_EQ(QString::fromStdString(messages).count("Cannot write to "), 1) << messages;
}

TEST(Bridge, APortThatCannotBeOpenedIsReportedAndNothingIsWritten) {
   testing::internal::CaptureStderr();
   CameraBridge bridge(nullptr, "/nonexistent/tty.camera");
   const std::string messages = testing::internal::GetCapturedStderr();
   EXPECT_FALSE(bridge.portOpened());
   EXPECT_TRUE(bridge.text().startsWith("Cannot open /nonexistent/tty.camera: ")) << bridge.text().toStdString();
   EXPECT_NE(messages.find("Cannot open /nonexistent/tty.camera: "), std::string::npos) << messages;
   testing::internal::CaptureStderr();
   bridge.updateTimeout();
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "void CameraBridge::updateTimeout()\n");
}

TEST(Bridge, TheFormIsNamedAfterItsParts) {
   CameraBridge bridge(nullptr, "/nonexistent/tty.camera");
   EXPECT_EQ(bridge.objectName(), "MainWindow");
   EXPECT_EQ(bridge.windowTitle(), "MainWindow");
   EXPECT_EQ(bridge.size(), QSize(800, 600));
   ASSERT_NE(bridge.centralWidget(), nullptr);
   EXPECT_EQ(bridge.centralWidget()->objectName(), "centralwidget");
   EXPECT_NE(bridge.findChild<QVBoxLayout *>("verticalLayout"), nullptr);
   EXPECT_NE(bridge.findChild<QTextEdit *>("textEdit"), nullptr);
   EXPECT_EQ(bridge.menuBar()->objectName(), "menubar");
   EXPECT_EQ(bridge.statusBar()->objectName(), "statusbar");
}

// Collects the driver's standard error until it holds `text`.
bool waitForMessage(QProcess &driver, QByteArray &errors, const QByteArray &text) {
   return QTest::qWaitFor(
       [&] {
          errors += driver.readAllStandardError();
          return errors.contains(text);
       },
       5000);
}

// Starts the program on the terminal's far end; it greets the camera.
void startOn(QProcess &driver, PseudoTerminal &terminal) {
   driver.start(PTZDRIVER_PATH, {"--device", terminal.far});
   ASSERT_TRUE(driver.waitForStarted());
   EXPECT_EQ(terminal.read(6).toHex(' '), bytes("8101062403FF").toHex(' '));
}

// The program itself, with the device given on its command line.
TEST(Program, DrivesTheDeviceItIsGivenAndSaysWhenItCannotOpenIt) {
   PseudoTerminal terminal;
   QProcess driver;
   startOn(driver, terminal);
   driver.kill();
   driver.waitForFinished();

   driver.start(PTZDRIVER_PATH, {"-d", "/nonexistent/tty.camera"});
   ASSERT_TRUE(driver.waitForStarted());
   QByteArray errors;
   EXPECT_TRUE(waitForMessage(driver, errors, "Cannot open /nonexistent/tty.camera")) << errors.toStdString();
   EXPECT_EQ(driver.state(), QProcess::Running);
   driver.kill();
   driver.waitForFinished();
}

long cpuTicks(qint64 pid) {
   QFile stat(QString("/proc/%1/stat").arg(pid));
   if (!stat.open(QIODevice::ReadOnly)) return -1;
   const QByteArray line = stat.readAll();
   // Fields after the command's closing parenthesis; utime and stime are
   // the 14th and 15th of the line.
   const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
   return fields.value(11).toLong() + fields.value(12).toLong();
}

// A device that hangs up once the driver runs: one message, then the driver
// idles (it spun on failed writes before) until the device is back.
TEST(Program, ReportsAHungUpPortOnceAndDoesNotSpin) {
   PseudoTerminal terminal;
   QProcess driver;
   startOn(driver, terminal);
   terminal.hangUp();
   QByteArray errors;
   EXPECT_TRUE(waitForMessage(driver, errors, "Cannot write to " + terminal.far.toLocal8Bit() + ": "))
       << errors.toStdString();
   const long before = cpuTicks(driver.processId());
   QTest::qWait(2000);
   const long used = cpuTicks(driver.processId()) - before;
   errors += driver.readAllStandardError();
   EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << "CPU ticks in 2 s";
   EXPECT_EQ(errors.count("Cannot write to "), 1) << errors.toStdString();
   driver.kill();
   driver.waitForFinished();
}

}  // namespace
