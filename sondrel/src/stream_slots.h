#ifndef NV_STREAM_SLOTS_H
#define NV_STREAM_SLOTS_H

// Which of a few TCP servers receives each source's stream: a source keeps
// the server it was given until it has been absent for more than staleFrames
// frames; a new source takes the first server that is neither in use nor
// failed; a server whose connection fails is never tried again. The streams
// themselves are made by an opener, so the policy can be tested without
// sockets.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace NV {

// One source's stream to one server, as the slots use it.
class SourceStream {
 public:
   enum class State { Connecting, Connected, Failed };
   virtual ~SourceStream() = default;
   virtual State state() const = 0;
   // Waits at most wait for the connection attempt to end.
   virtual State waitConnected(std::chrono::milliseconds wait) = 0;
   // Queues a copy of frame; false, queuing nothing, when the stream is full.
   virtual bool push(std::span<const float> frame) = 0;
};

class StreamSlots {
 public:
   struct Server {
      std::string host;
      int port = 0;
   };
   using Opener = std::function<std::unique_ptr<SourceStream>(const std::string &host, int port)>;

   static constexpr int staleFrames = 30;
   // Long enough for a server at hand to answer, short against a frame.
   static constexpr std::chrono::milliseconds connectWait{100};

   // Successes are told on out, failures and losses on err.
   StreamSlots(std::vector<Server> servers, Opener open, std::ostream &out, std::ostream &err);

   // Tells how connections that went on in the background ended; a source
   // whose server failed looks for another one when it next sends.
   void settle();
   // Sends frame of source id at frame count, giving it a server if it has
   // none; told on err and dropped when every server is busy or the server
   // does not keep up.
   void send(int id, std::span<const float> frame, int count);
   // Frees the servers of sources absent for more than staleFrames frames.
   void closeStale(int count);
   // The server that receives source id, if any.
   const Server *serverOf(int id) const;

 private:
   struct Slot {
      std::unique_ptr<SourceStream> stream;
      int sourceId = 0;
      // Whether the success of the connection was told.
      bool told = false;
      // Frames dropped since the stream last took one.
      int dropped = 0;
      bool failed = false;
   };

   std::vector<Server> servers;
   Opener open;
   std::ostream &out;
   std::ostream &err;
   std::vector<Slot> slots;
   std::map<int, int> streams;  // source id -> slot
   std::map<int, int> lastSeen;  // source id -> frame

   std::string name(int i) const;
   void stop(int i);
   void fail(int i);
   void tellConnected(int i);
   SourceStream *streamFor(int id);
};

}  // namespace NV

#endif
