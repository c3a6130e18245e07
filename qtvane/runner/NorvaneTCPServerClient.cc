#include "NorvaneTCPServerClient.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "NorvaneTCPServer.h"
#include "NorvaneWire.h"
#include "ProbeProtocol.h"
#include "QtProbeManager.h"
#include "QtRunContext.h"
#include "RunnerLog.h"
#include "UIDocument.h"
#include "UITerminal.h"

namespace NV {

NorvaneTCPServerClient::NorvaneTCPServerClient(qintptr _socketDescriptor, NorvaneTCPServer *_server)
    : socketDescriptor(_socketDescriptor), server(_server) {}

UIDocument *NorvaneTCPServerClient::document() { return server->getProbeManager()->getContext()->getDocument(); }

ProbeDictionary &NorvaneTCPServerClient::dictionary() { return document()->getProbeDictionary(); }

void NorvaneTCPServerClient::run() {
   QTcpSocket connection;
   const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
   if (wake >= 0 && connection.setSocketDescriptor(socketDescriptor)) {
      connection.setReadBufferSize(maxReadAheadBytes);
      // Values are drained in batches: waking this thread for every value
      // would cost the document more than producing it. The first value
      // queued wakes it, through the event counter, to schedule the batch;
      // an idle client is never woken.
      QTimer timer;
      timer.setSingleShot(true);
      timer.setInterval(drainIntervalMs);
      QSocketNotifier woken(wake, QSocketNotifier::Read);
      connect(&woken, &QSocketNotifier::activated, &connection, [wake, &timer] {
         std::uint64_t count;
         if (::read(wake, &count, sizeof count) == sizeof count) timer.start();
      });
      connect(&timer, &QTimer::timeout, &connection, [this, &connection] {
         {
            std::lock_guard lock(queueMutex);
            drainScheduled = false;
         }
         if (overflowed.load(std::memory_order_relaxed)) {
            quit();
         } else {
            writePending();
         }
      });
      {
         std::lock_guard lock(queueMutex);
         socket = &connection;
         wakeFd = wake;
      }
      connect(&connection, &QTcpSocket::readyRead, &connection, [this] { readLines(); });
      connect(&connection, &QTcpSocket::bytesWritten, &connection, [this] { writePending(); });
      connect(&connection, &QTcpSocket::disconnected, &connection, [this] { quit(); });
      if (server->running()) exec();
      timer.stop();
      finalFlush(connection);
   } else {
      logLines("Cannot serve a probe client: " +
               (wake < 0 ? std::string(std::strerror(errno)) : connection.errorString().toStdString()));
      if (wake < 0) ::close(static_cast<int>(socketDescriptor));
   }
   if (const std::string unshown = requests.unshown(); !unshown.empty()) logLines(unshown);
   // Once detached, the document no longer calls notify.
   if (document()) dictionary().disconnectAll(this);
   {
      std::lock_guard lock(queueMutex);
      socket = nullptr;
      wakeFd = -1;
      std::string().swap(queue);
   }
   if (wake >= 0) ::close(wake);
   QCoreApplication::postEvent(server, new ClientEvent(this));
}

namespace {

// Every client watching a link gets the same text for a value: render it once
// per value on the document's thread. Holding the value keeps it from being
// recycled, so the same object and count mean the same text.
const std::string &renderedLine(const ObjectRef &value, int count) {
   thread_local ObjectRef lastValue;
   thread_local int lastCount = 0;
   thread_local std::string lastLine;
   if (!value.get() || value.get() != lastValue.get() || count != lastCount) {
      std::ostringstream text;
      text << value << '\n';
      lastLine = text.str();
      lastValue = value;
      lastCount = count;
   }
   return lastLine;
}

}  // namespace

void NorvaneTCPServerClient::notify(ObjectRef value, int count) {
   if (overflowed.load(std::memory_order_relaxed)) return;
   enqueue(renderedLine(value, count));
}

// When the document ends, or the client is dropped, what was queued still
// reaches a client that reads, within a bounded time. A dropped client of a
// document that goes on may be starved of processor time, reading slowly but
// reading: it gets longer, while it reads. Once the document ends, the
// runner's own stop must not wait for a slow reader.
void NorvaneTCPServerClient::finalFlush(QTcpSocket &connection) {
   QElapsedTimer clock, sinceRead;
   clock.start();
   sinceRead.start();
   auto waiting = [&] {
      if (clock.elapsed() < finalFlushMs) return true;
      return server->running() && sinceRead.elapsed() < finalFlushMs && clock.elapsed() < droppedFlushMs;
   };
   while (connection.state() == QAbstractSocket::ConnectedState && waiting()) {
      writePending();
      if (connection.bytesToWrite() == 0) {
         std::lock_guard lock(queueMutex);
         if (queue.empty()) break;
      }
      if (connection.waitForBytesWritten(50)) sinceRead.restart();
   }
}

// Client thread only: hands queued text to the socket while its own buffer
// stays small; the rest goes out as the peer reads. Called from the socket's
// bytesWritten, whose own writes here emit no further bytesWritten: so it
// goes on for as long as the system takes the bytes at once.
void NorvaneTCPServerClient::writePending() {
   for (;;) {
      QByteArray chunk;
      {
         std::lock_guard lock(queueMutex);
         if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
         const qint64 room = maxSocketBytes - socket->bytesToWrite();
         if (room <= 0 || queue.empty()) return;
         const std::size_t n = std::min(queue.size(), static_cast<std::size_t>(room));
         chunk = QByteArray(queue.data(), static_cast<qsizetype>(n));
         queue.erase(0, n);
         // A large reply leaves no large buffer behind.
         if (queue.empty() && queue.capacity() > maxQueuedBytes) std::string().swap(queue);
      }
      socket->write(chunk);
      socket->flush();
   }
}

// Values and replies share one bound: whatever the peer leaves unread, the
// runner keeps at most maxQueuedBytes for it, or one larger text (a big
// document or value) when nothing else waits.
bool NorvaneTCPServerClient::enqueue(const std::string &text) {
   std::lock_guard lock(queueMutex);
   if (!socket || overflowed.load(std::memory_order_relaxed)) return false;
   // The client's thread drains, or acts on the overflow, a moment later.
   // One wake-up is pending at a time, so the counter never fills.
   if (!std::exchange(drainScheduled, true)) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
   }
   if (!queue.empty() && queue.size() + text.size() > maxQueuedBytes) {
      overflowed = true;
      logLines("Probe client cannot keep up with what it is sent; disconnecting it");
      // The client still gets the end of the line it was receiving, then
      // the reason it goes; the rest is dropped.
      const std::size_t lineEnd = queue.find('\n');
      if (lineEnd != std::string::npos) queue.erase(lineEnd + 1);
      queue += wire::droppedNotice;
      return false;
   }
   queue += text;
   return true;
}

void NorvaneTCPServerClient::reply(const std::string &text) {
   if (enqueue(text)) writePending();
}

// Requests are served while their answers can still reach the client: once
// the peer has gone, a batch it left behind is not worked through.
bool NorvaneTCPServerClient::serving() const {
   return !overflowed.load(std::memory_order_relaxed) && socket->state() == QAbstractSocket::ConnectedState;
}

void NorvaneTCPServerClient::readLines() {
   const QByteArray received = socket->readAll();
   input.append(received.constData(), static_cast<std::size_t>(received.size()));
   for (std::optional<std::string> line; serving() && (line = input.next());) handleLine(*line);
   if (overflowed.load(std::memory_order_relaxed)) {
      quit();
   } else if (input.tooLong()) {
      logLines("Probe client sent a request line longer than " + std::to_string(maxLineBytes) +
               " bytes; disconnecting it");
      socket->abort();
      quit();
   }
}

void NorvaneTCPServerClient::handleLine(const std::string &line) {
   const ProbeCommand command = parseProbeCommand(line);
   const std::string shown = serve(command, line);
   if (requests.shows(command.kind)) logLines(shown);
}

// Answers a request; what the log shows of it.
std::string NorvaneTCPServerClient::serve(const ProbeCommand &command, const std::string &line) {
   switch (command.kind) {
      case ProbeCommand::Which: {
         int size = 0;
         char *text = document()->saveToMemory(size);
         int32_t length = size;
         std::string answer(reinterpret_cast<const char *>(&length), sizeof length);
         answer.append(text, static_cast<std::size_t>(size));
         std::free(text);
         reply(answer);
         return wire::whichCommand;
      }
      case ProbeCommand::Connect:
      case ProbeCommand::Disconnect: {
         bool connecting = command.kind == ProbeCommand::Connect;
         bool exists = false;
         if (command.idValid)
            dictionary().forEach([&](UIProbeLink *link, UIProbeLinkNode *) {
               if (link->getId() == command.id) exists = true;
            });
         std::string answer = std::string(connecting ? wire::connectCommand : wire::disconnectCommand) + " " +
                              (exists ? "ok " : "failed ") + command.idText + "\n";
         // The reply goes into the queue before the first value can.
         reply(answer);
         if (exists) {
            if (connecting)
               dictionary().connect(command.id, this);
            else
               dictionary().disconnect(command.id, this);
         }
         // The id is the peer's. Logged replies end with an empty line.
         return requestExcerpt(answer) + "\n\n";
      }
      case ProbeCommand::List: {
         std::ostringstream links;
         std::size_t count = 0;
         dictionary().forEach([&](UIProbeLink *link, UIProbeLinkNode *) {
            UITerminal *from = link->getFromTerminal();
            UITerminal *to = link->getToTerminal();
            links << reinterpret_cast<std::uintptr_t>(link) << " " << link->getId() << " " << from->getName()
                  << " " << from->getType() << " " << to->getName() << " " << to->getType() << "\n";
            count++;
         });
         std::string answer = "size: " + std::to_string(count) + "\n" + links.str();
         reply(answer);
         return answer + "\n";
      }
      case ProbeCommand::Unknown:
         break;
   }
   return "unknown command : " + requestExcerpt(line);
}

}  // namespace NV
