#ifndef NV_STREAM_WRITER_H
#define NV_STREAM_WRITER_H

// Sends one source's separated audio to one TCP server, on a thread of its
// own that owns the connection: the document's thread only queues copies of
// frames, and never waits for the network. The stream is bare 16-bit
// little-endian samples, decimated by 3 from the start of the connection.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host_connect.h"
#include "stream_slots.h"

namespace NV {

class StreamWriter : public SourceStream {
 public:

   // Frames waiting for the network beyond this many are refused: a server
   // that reads slowly, or not at all, costs bounded memory.
   static constexpr std::size_t maxQueued = 64;
   // How long a connection may take to be made, the lookup of a host name
   // included.
   static constexpr std::chrono::milliseconds connectTimeout{5000};
   // A frame not out within this long is reported.
   static constexpr std::chrono::milliseconds writeTimeout{10};

   // Starts connecting to host:port at once, looking its name up with lookup.
   StreamWriter(std::string host, int port, std::shared_ptr<HostLookup> lookup);
   // Stops at once, connecting or sending: frames still queued are not sent.
   ~StreamWriter() override;
   StreamWriter(const StreamWriter &) = delete;
   StreamWriter &operator=(const StreamWriter &) = delete;

   State state() const override { return current.load(); }
   State waitConnected(std::chrono::milliseconds wait) override;
   // False, queuing nothing, when maxQueued frames wait.
   bool push(std::span<const float> frame) override;

   const std::string host;
   const int port;

 private:
   std::atomic<State> current{State::Connecting};
   std::atomic<bool> stopping{false};
   std::mutex lock;
   std::condition_variable changed;
   std::deque<std::vector<float>> queue;
   std::shared_ptr<HostLookup> lookup;
   int socket = -1;
   int phase = 0;
   std::thread thread;

   void run();
   bool connect();
   // Sends every byte unless stopped or the connection breaks.
   bool send(const std::string &bytes);
   enum class Wait { Ready, TimedOut, Stopped };
   // Waits until fd can take more bytes.
   Wait waitWritable(int fd, std::chrono::steady_clock::time_point until);
};

// Makes the streams of one node: the writers of one server share its host
// lookup, so a name server that never answers holds one thread per server
// however often sources come and go.
class StreamWriters {
 public:
   std::unique_ptr<SourceStream> open(const std::string &host, int port);

 private:
   std::map<std::pair<std::string, int>, std::shared_ptr<HostLookup>> lookups;
};

}  // namespace NV

#endif
