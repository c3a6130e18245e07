#ifndef NV_NORVANE_TCP_SERVER_CLIENT_H
#define NV_NORVANE_TCP_SERVER_CLIENT_H

#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "UIProbeLink.h"

class QTcpSocket;

namespace NV {

class NorvaneTCPServer;
class ProbeDictionary;
class UIDocument;

// One probe client, served on a thread of its own. Values arrive on the
// document's thread through notify(); they are queued and written in batches
// by the client's thread, which alone touches the socket. The queue, which
// holds replies too, is bounded: a client that does not read what it is sent
// is disconnected, and the document never waits.
class NorvaneTCPServerClient : public QThread, public UIObserverIF {
   Q_OBJECT

 public:
   // Text waiting for the socket, and text handed to the socket but unsent.
   static constexpr std::size_t maxQueuedBytes = 4u << 20;
   static constexpr qint64 maxSocketBytes = 256 << 10;
   // How often queued values are handed to the socket.
   static constexpr int drainIntervalMs = 5;
   // How long a client that reads may take to receive what was queued when
   // the document ends.
   static constexpr int finalFlushMs = 2000;
   // A request line longer than this ends the connection.
   static constexpr std::size_t maxLineBytes = 64u << 10;

   NorvaneTCPServerClient(qintptr socketDescriptor, NorvaneTCPServer *server);
   ~NorvaneTCPServerClient() override = default;

   void notify(ObjectRef value, int count) override;

 protected:
   void run() override;

 private:
   UIDocument *document();
   ProbeDictionary &dictionary();
   void readLines();
   void handleLine(const std::string &line);
   bool enqueue(std::string text);
   void reply(std::string text);
   void writePending();
   void finalFlush(QTcpSocket &connection);

   qintptr socketDescriptor;
   NorvaneTCPServer *server;
   QTcpSocket *socket = nullptr;  // set and cleared under queueMutex
   std::string input;

   std::mutex queueMutex;
   std::deque<std::string> queue;
   std::size_t queuedBytes = 0;
   std::atomic<bool> overflowed{false};
};

}  // namespace NV

#endif
