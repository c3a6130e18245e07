#include "NorvaneTCPServerClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "NorvaneTCPServer.h"
#include "ProbeProtocol.h"
#include "QtProbeManager.h"
#include "QtRunContext.h"
#include "UIDocument.h"
#include "UITerminal.h"

namespace NV {

NorvaneTCPServerClient::NorvaneTCPServerClient(qintptr _socketDescriptor, NorvaneTCPServer *_server)
    : socketDescriptor(_socketDescriptor), server(_server) {}

UIDocument *NorvaneTCPServerClient::document() { return server->getProbeManager()->getContext()->getDocument(); }

ProbeDictionary &NorvaneTCPServerClient::dictionary() { return document()->getProbeDictionary(); }

void NorvaneTCPServerClient::run() {
   QTcpSocket connection;
   if (connection.setSocketDescriptor(socketDescriptor)) {
      {
         std::lock_guard lock(queueMutex);
         socket = &connection;
      }
      connect(&connection, &QTcpSocket::readyRead, &connection, [this] { readLines(); });
      connect(&connection, &QTcpSocket::bytesWritten, &connection, [this] { writePending(); });
      connect(&connection, &QTcpSocket::disconnected, &connection, [this] { quit(); });
      // Values are drained in batches: waking this thread for every value
      // would cost the document more than producing it.
      QTimer drain;
      connect(&drain, &QTimer::timeout, &connection, [this, &connection] {
         if (overflowed.load(std::memory_order_relaxed)) {
            connection.abort();
            quit();
         } else {
            writePending();
         }
      });
      drain.start(drainIntervalMs);
      if (server->running()) exec();
      drain.stop();
      finalFlush(connection);
   } else {
      std::cerr << connection.error() << std::endl;
   }
   // Once detached, the document no longer calls notify.
   if (document()) dictionary().disconnectAll(this);
   {
      std::lock_guard lock(queueMutex);
      socket = nullptr;
      queue.clear();
      queuedBytes = 0;
   }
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

// When the document ends, what was queued still reaches a client that reads,
// within a bounded time.
void NorvaneTCPServerClient::finalFlush(QTcpSocket &connection) {
   QElapsedTimer clock;
   clock.start();
   while (connection.state() == QAbstractSocket::ConnectedState && !overflowed.load() &&
          clock.elapsed() < finalFlushMs) {
      writePending();
      if (connection.bytesToWrite() == 0) {
         std::lock_guard lock(queueMutex);
         if (queue.empty()) break;
      }
      connection.waitForBytesWritten(50);
   }
}

// Client thread only: hands queued text to the socket while its own buffer
// stays small; the rest goes out as the peer reads.
void NorvaneTCPServerClient::writePending() {
   QByteArray chunk;
   {
      std::lock_guard lock(queueMutex);
      if (!socket) return;
      qint64 buffered = socket->bytesToWrite();
      while (!queue.empty() && buffered + chunk.size() < maxSocketBytes) {
         chunk.append(queue.front().data(), static_cast<qsizetype>(queue.front().size()));
         queuedBytes -= queue.front().size();
         queue.pop_front();
      }
   }
   if (!chunk.isEmpty()) {
      socket->write(chunk);
      socket->flush();
   }
}

// Values and replies share one bound: whatever the peer leaves unread, the
// runner keeps at most maxQueuedBytes for it, or one larger text (a big
// document or value) when nothing else waits.
bool NorvaneTCPServerClient::enqueue(std::string text) {
   std::lock_guard lock(queueMutex);
   if (!socket || overflowed.load(std::memory_order_relaxed)) return false;
   if (queuedBytes > 0 && queuedBytes + text.size() > maxQueuedBytes) {
      overflowed = true;
      std::cerr << "Probe client cannot keep up with what it is sent; disconnecting it" << std::endl;
      return false;
   }
   queuedBytes += text.size();
   queue.push_back(std::move(text));
   return true;
}

void NorvaneTCPServerClient::reply(std::string text) {
   if (enqueue(std::move(text))) writePending();
}

void NorvaneTCPServerClient::readLines() {
   QByteArray received = socket->readAll();
   input.append(received.constData(), static_cast<std::size_t>(received.size()));
   std::size_t end;
   std::size_t start = 0;
   while (!overflowed.load(std::memory_order_relaxed) && (end = input.find('\n', start)) != std::string::npos) {
      handleLine(input.substr(start, end + 1 - start));
      start = end + 1;
   }
   input.erase(0, start);
   if (overflowed.load(std::memory_order_relaxed)) {
      socket->abort();
      quit();
   } else if (input.size() > maxLineBytes) {
      std::cerr << "Probe client sent a request line longer than " << maxLineBytes
                << " bytes; disconnecting it" << std::endl;
      socket->abort();
      quit();
   }
}

void NorvaneTCPServerClient::handleLine(const std::string &line) {
   ProbeCommand command = parseProbeCommand(line);
   switch (command.kind) {
      case ProbeCommand::Which: {
         std::cerr << "which" << std::endl;
         int size = 0;
         char *text = document()->saveToMemory(size);
         int32_t length = size;
         std::string answer(reinterpret_cast<const char *>(&length), sizeof length);
         answer.append(text, static_cast<std::size_t>(size));
         std::free(text);
         reply(std::move(answer));
         return;
      }
      case ProbeCommand::Connect:
      case ProbeCommand::Disconnect: {
         bool connecting = command.kind == ProbeCommand::Connect;
         bool exists = false;
         if (command.idValid)
            dictionary().forEach([&](UIProbeLink *link, UIProbeLinkNode *) {
               if (link->getId() == command.id) exists = true;
            });
         std::string answer = std::string(connecting ? "connect " : "disconnect ") +
                              (exists ? "ok " : "failed ") + command.idText + "\n";
         // The reply goes into the queue before the first value can.
         reply(answer);
         if (exists) {
            if (connecting)
               dictionary().connect(command.id, this);
            else
               dictionary().disconnect(command.id, this);
         }
         std::cerr << answer << std::endl;
         return;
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
         std::cerr << answer << std::endl;
         return;
      }
      case ProbeCommand::Unknown:
         std::cerr << "unknown command : " << line << std::endl;
         return;
   }
}

}  // namespace NV
