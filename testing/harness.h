#ifndef QTVANE_TEST_HARNESS_H
#define QTVANE_TEST_HARNESS_H

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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

   // Waits for the end; false on time-out. A runner that has already ended
   // counts as finished (waitForFinished alone says false then). The wait
   // only catches a hang: a sanitized runner on busy cores takes several
   // times as long as alone (a 100,000-node document, 7 s alone, took 35).
   bool finish(int ms = 120000) {
      process.closeWriteChannel();
      return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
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

// A file's bytes, empty when it cannot be read.
inline std::string fileText(const std::string &path) {
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), {});
}

// Feeds bytes to a FIFO without ever blocking, so a runner that never reads
// cannot hang the test. Until start(), a reader waits in its open.
class FifoFeeder {
 public:
   FifoFeeder(std::string fifo, std::string data) : fifo(std::move(fifo)), data(std::move(data)) {}
   ~FifoFeeder() {
      stopping = true;
      if (worker.joinable()) worker.join();
   }
   void start() {
      worker = std::thread([this] {
         // Read-write: opening does not wait for the reader.
         const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
         if (fd < 0) return;
         std::size_t at = 0;
         while (at < data.size() && !stopping) {
            const ssize_t wrote = ::write(fd, data.data() + at, std::min<std::size_t>(4096, data.size() - at));
            if (wrote > 0)
               at += static_cast<std::size_t>(wrote);
            else
               std::this_thread::sleep_for(std::chrono::milliseconds(1));
         }
         // Let the reader drain what is in the pipe before it sees the end.
         while (!stopping) {
            int queued = 0;
            if (::ioctl(fd, FIONREAD, &queued) != 0 || queued == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
         }
         ::close(fd);
      });
   }

 private:
   std::string fifo, data;
   std::atomic<bool> stopping{false};
   std::thread worker;
};

}  // namespace NV::test

#endif
