#ifndef QTVANE_TEST_HARNESS_H
#define QTVANE_TEST_HARNESS_H

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <string>

namespace NV::test {

// A document file in a temporary folder.
class DocumentFile {
   QTemporaryDir dir;
   QString filePath;

 public:
   explicit DocumentFile(const std::string &text, const QString &name = "doc.n")
       : filePath(dir.filePath(name)) {
      QFile file(filePath);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(text.data(), static_cast<qint64>(text.size()));
   }
   const QString &path() const { return filePath; }
   QString folder() const { return dir.path(); }
};

// The runner as a child process, with the test toolbox on NORVANE_PATH.
class Runner {
 public:
   QProcess process;

   explicit Runner(const QStringList &arguments, const QProcessEnvironment &extra = {}, const QString &folder = {}) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
      env.insert("NORVANE_PATH", TEST_TOOLBOX_DIR);
      for (const QString &key : extra.keys()) env.insert(key, extra.value(key));
      process.setProcessEnvironment(env);
      if (!folder.isEmpty()) process.setWorkingDirectory(folder);
      process.start(QTVANE_PATH, arguments);
      EXPECT_TRUE(process.waitForStarted());
   }
   ~Runner() {
      if (process.state() != QProcess::NotRunning) {
         process.kill();
         process.waitForFinished();
      }
   }

   // Waits for the end; false on time-out.
   bool finish(int ms = 30000) {
      process.closeWriteChannel();
      return process.waitForFinished(ms);
   }
   std::string out() { return stdoutText += process.readAllStandardOutput().toStdString(); }
   std::string err() { return stderrText += process.readAllStandardError().toStdString(); }
   // Waits until standard output holds at least n lines; false on time-out.
   bool waitForLines(qsizetype n, int ms = 20000) {
      QElapsedTimer clock;
      clock.start();
      auto lines = [this] {
         out();
         return std::count(stdoutText.begin(), stdoutText.end(), '\n');
      };
      while (lines() < n && clock.elapsed() < ms) process.waitForReadyRead(100);
      return lines() >= n;
   }

   // The probe server's port, from its start line on standard error.
   int serverPort(int index = 0, int ms = 10000) {
      QRegularExpression line("NorvaneTCPServer starting on port : (\\d+)");
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < ms) {
         auto matches = line.globalMatch(QString::fromStdString(err()));
         for (int i = 0; matches.hasNext(); i++) {
            auto match = matches.next();
            if (i == index) return match.captured(1).toInt();
         }
         process.waitForReadyRead(100);
      }
      ADD_FAILURE() << "no server port in: " << err();
      return -1;
   }

 private:
   std::string stdoutText, stderrText;
};

// A probe client on loopback.
class ProbeClient {
 public:
   QTcpSocket socket;
   QByteArray received;

   explicit ProbeClient(int port) {
      socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
      EXPECT_TRUE(socket.waitForConnected(5000));
   }
   void send(const QByteArray &text) {
      socket.write(text);
      socket.waitForBytesWritten(5000);
   }
   // Reads until `received` holds at least n bytes or the time runs out.
   bool waitFor(qsizetype n, int ms = 5000) {
      QElapsedTimer clock;
      clock.start();
      while (received.size() < n && clock.elapsed() < ms) {
         if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100) &&
             socket.state() != QAbstractSocket::ConnectedState)
            break;
         received += socket.readAll();
      }
      received += socket.readAll();
      return received.size() >= n;
   }
   // The next complete line (without its end), or empty on time-out.
   QByteArray line(int ms = 5000) {
      QElapsedTimer clock;
      clock.start();
      while (!received.contains('\n') && clock.elapsed() < ms) {
         if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100) &&
             socket.state() != QAbstractSocket::ConnectedState)
            break;
         received += socket.readAll();
      }
      qsizetype end = received.indexOf('\n');
      if (end < 0) return {};
      QByteArray text = received.left(end);
      received.remove(0, end + 1);
      return text;
   }
   // Sends a command and answers the reply's first line.
   QByteArray ask(const QByteArray &command) {
      send(command);
      return line();
   }
};

// The announcements of one document that reach 127.0.0.1:51515 within ms.
// Other runners of the test suite may announce at the same time.
inline QList<QByteArray> listenForAnnouncements(const QByteArray &documentName, int ms, int wanted,
                                                QProcess *process = nullptr) {
   QUdpSocket receiver;
   EXPECT_TRUE(receiver.bind(QHostAddress::LocalHost, 51515, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
   QList<QByteArray> got;
   QElapsedTimer clock;
   clock.start();
   while (clock.elapsed() < ms && got.size() < wanted) {
      if (process)
         process->waitForReadyRead(50);
      else
         QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      while (receiver.hasPendingDatagrams()) {
         QByteArray data = receiver.receiveDatagram().data();
         if (data.split('|').value(1) == documentName) got.append(data);
      }
   }
   return got;
}

}  // namespace NV::test

#endif
