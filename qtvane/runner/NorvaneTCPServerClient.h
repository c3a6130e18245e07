#ifndef NV_NORVANE_TCP_SERVER_CLIENT_H
#define NV_NORVANE_TCP_SERVER_CLIENT_H

#include <QThread>
#include <atomic>
#include <mutex>
#include <string>

#include "ProbeProtocol.h"
#include "UIProbeLink.h"

class QTcpSocket;

namespace NV {

class NorvaneTCPServer;
class ProbeDictionary;
class UIDocument;

// One probe client, served on a thread of its own. Values arrive on the
// document's thread through notify(); they are queued and written in batches
// by the client's thread, which alone touches the socket and sleeps while
// nothing is queued. The queue, which holds replies too, is bounded: a client
// that does not read what it is sent is disconnected, and the document never
// waits.
class NorvaneTCPServerClient : public QThread, public UIObserverIF {
   Q_OBJECT

 public:
   // Text waiting for the socket, and text handed to the socket but unsent.
   static constexpr std::size_t maxQueuedBytes = 1u << 20;
   static constexpr qint64 maxSocketBytes = 64 << 10;
   // How long queued values wait, at most, to be handed to the socket
   // together.
   static constexpr int drainIntervalMs = 5;
   // How long a client that reads may take to receive what was queued when
   // the document ends; while the document goes on, a dropped client that
   // keeps reading may take until it has read nothing for finalFlushMs, and
   // droppedFlushMs at most.
   static constexpr int finalFlushMs = 2000;
   static constexpr int droppedFlushMs = 10000;
   // A request line longer than this ends the connection.
   static constexpr std::size_t maxLineBytes = 64u << 10;
   // What the socket reads ahead of the requests handled: a client that
   // sends faster than it is served is held back by TCP, not buffered.
   static constexpr qint64 maxReadAheadBytes = 64 << 10;

   NorvaneTCPServerClient(qintptr socketDescriptor, NorvaneTCPServer *server);
   ~NorvaneTCPServerClient() override = default;

   void notify(ObjectRef value, int count) override;

 protected:
   void run() override;

 private:
   UIDocument *document();
   ProbeDictionary &dictionary();
   bool serving() const;
   void readLines();
   void handleLine(const std::string &line);
   std::string serve(const ProbeCommand &command, const std::string &line);
   bool enqueue(const std::string &text);
   void reply(const std::string &text);
   void writePending();
   void finalFlush(QTcpSocket &connection);

   qintptr socketDescriptor;
   NorvaneTCPServer *server;
   QTcpSocket *socket = nullptr;  // set and cleared under queueMutex
   ProbeLines input{maxLineBytes};
   RequestLog requests;

   std::mutex queueMutex;
   std::string queue;
   int wakeFd = -1;  // the client thread's event counter
   // A drain is on its way: later values join it without waking the thread.
   bool drainScheduled = false;
   std::atomic<bool> overflowed{false};
};

}  // namespace NV

#endif
