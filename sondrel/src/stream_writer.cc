/*
 * The owner's thread and the writer's thread meet at a locked queue, the connection state and the
 * stopping flag. run connects first and publishes the result, then takes frames one at a time,
 * decimates them to bytes and sends them. The socket and the decimation phase belong to the
 * writer's thread until the destructor has joined it.
 */
#include "stream_writer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "wav_core.h"
#include "writer_report.h"

namespace NV {

namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut in slices this long so that a stop is seen soon.
constexpr int sliceMs = 50;

}  // namespace

StreamWriter::StreamWriter(std::string _host, int _port, std::shared_ptr<HostLookup> _lookup)
    : host(std::move(_host)), port(_port), lookup(std::move(_lookup)) {
   // Started in the body, when every member run uses has been constructed.
   thread = std::thread(&StreamWriter::run, this);
}

StreamWriter::~StreamWriter() {
   {
      std::lock_guard<std::mutex> held(lock);
      // Set under the lock so that run cannot miss the wake-up between testing its condition and
      // going to sleep.
      stopping = true;
   }
   changed.notify_all();
   thread.join();
   // Closed only after the join, since the thread may be using the socket until then.
   if (socket >= 0) ::close(socket);
}

// Still returns Connecting if the wait runs out first.
StreamWriter::State StreamWriter::waitConnected(std::chrono::milliseconds wait) {
   std::unique_lock<std::mutex> held(lock);
   changed.wait_for(held, wait, [this] { return current != State::Connecting; });
   return current;
}

// Frames are also accepted while the connection is being made; run sends them once it stands.
bool StreamWriter::push(std::span<const float> frame) {
   {
      std::lock_guard<std::mutex> held(lock);
      if (queue.size() >= maxQueued) return false;
      queue.emplace_back(frame.begin(), frame.end());
   }
   changed.notify_one();
   return true;
}

void StreamWriter::run() {
   const bool connected = connect();
   {
      std::lock_guard<std::mutex> held(lock);
      current = connected ? State::Connected : State::Failed;
   }
   changed.notify_all();
   if (!connected) return;
   bool broken = false;
   std::string bytes;
   for (;;) {
      std::vector<float> frame;
      {
         std::unique_lock<std::mutex> held(lock);
         changed.wait(held, [this] { return stopping || !queue.empty(); });
         // Tested before the queue is touched, so a stop abandons waiting frames.
         if (stopping) return;
         frame = std::move(queue.front());
         queue.pop_front();
      }
      bytes.clear();
      // phase carries the decimation across frame borders, so frame lengths need not be multiples
      // of 3.
      wav::appendDecimated(frame, phase, bytes);
      // A broken connection is not mended: its frames are let go.
      if (!broken && !bytes.empty()) broken = !send(bytes) && !stopping;
   }
}

bool StreamWriter::connect() {
   std::string error;
   socket = connectWithin(*lookup, host, port, Clock::now() + connectTimeout, [this] { return stopping.load(); }, error);
   return socket >= 0;
}

// Rounding the time left upwards means a remainder of 0.4 ms still polls for 1 ms instead of
// counting as a timeout. An interrupted or empty poll goes round again and rechecks stopping.
// Ready can also mean a socket error, which the next send call then meets.
StreamWriter::Wait StreamWriter::waitWritable(int fd, Clock::time_point until) {
   for (;;) {
      if (stopping) return Wait::Stopped;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return Wait::TimedOut;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, sliceMs))) > 0) return Wait::Ready;
   }
}

bool StreamWriter::send(const std::string &bytes) {
   const Clock::time_point late = Clock::now() + writeTimeout;
   bool slow = false;
   for (std::size_t sent = 0; sent < bytes.size();) {
      // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and MSG_DONTWAIT leaves
      // the waiting to waitWritable, which notices a stop. After a partial write of 600 of 1000
      // bytes, the next call starts at byte 600.
      const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
         sent += static_cast<std::size_t>(n);
         continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
         // The frame stays whole: a server that reads slowly holds the writer
         // here, and the node drops whole frames at the queue instead.
         const Wait w = waitWritable(socket, slow ? Clock::time_point::max() : late);
         if (w == Wait::Stopped) return false;
         if (w == Wait::TimedOut) {
            reportLine("SaveAudioStreamTCP:StreamWriter : Error to write bytes");
            // From here on the wait has no deadline, so a slow frame is reported once.
            slow = true;
         }
         continue;
      }
      reportLine("SaveAudioStreamTCP:StreamWriter : Error to write bytes, the connection to " + host + ":" +
             std::to_string(port) + " is broken");
      return false;
   }
   return true;
}

std::unique_ptr<SourceStream> StreamWriters::open(const std::string &host, int port) {
   // The reference is to the map's own entry, so a lookup made below is kept for later streams to
   // the same host and port.
   std::shared_ptr<HostLookup> &lookup = lookups[{host, port}];
   if (!lookup) lookup = std::make_shared<HostLookup>();
   return std::make_unique<StreamWriter>(host, port, lookup);
}

}  // namespace NV
