/*
 * Keeps slots parallel to servers and maps each source id to its slot. send looks up or opens the
 * source's stream and queues the frame on it, settle reports attempts that outlasted the short
 * wait in streamFor, and closeStale frees slots by the frame numbers send recorded.
 */
#include "stream_slots.h"

namespace NV {

StreamSlots::StreamSlots(std::vector<Server> _servers, Opener _open, std::ostream &_out, std::ostream &_err)
    : servers(std::move(_servers)), open(std::move(_open)), out(_out), err(_err), slots(servers.size()) {}

std::string StreamSlots::name(int i) const { return servers[i].host + ":" + std::to_string(servers[i].port); }

// The map entry goes first, while the slot still knows its source. Resetting the slot destroys the
// stream; only the failed mark survives.
void StreamSlots::stop(int i) {
   streams.erase(slots[i].sourceId);
   const bool failed = slots[i].failed;
   slots[i] = Slot();
   slots[i].failed = failed;
}

void StreamSlots::fail(int i) {
   err << "SaveAudioStream : StreamWriter -> Initialization failed..." << std::endl;
   err << "SaveAudioStreamTCP : Can't create a stream to server : " << name(i)
       << ". Trying to find another server..." << std::endl;
   // Must be set before stop, which carries the mark over to the fresh slot.
   slots[i].failed = true;
   stop(i);
}

void StreamSlots::tellConnected(int i) {
   out << "SaveAudioStreamTCP : Connection successful! Mapped sourceId=" << slots[i].sourceId
       << " with server:" << name(i) << std::endl;
   slots[i].told = true;
}

void StreamSlots::settle() {
   for (std::size_t i = 0; i < slots.size(); ++i) {
      Slot &s = slots[i];
      if (!s.stream || s.told) continue;
      // Read once, so that both tests below judge the same state even if it changes meanwhile.
      const SourceStream::State state = s.stream->state();
      if (state == SourceStream::State::Failed) fail(i);
      if (state == SourceStream::State::Connected) tellConnected(i);
   }
}

// Each failed attempt rules out one more server, so the loop ends. A stream still connecting after
// connectWait is returned as it is, and settle tells the outcome later.
SourceStream *StreamSlots::streamFor(int id) {
   if (auto found = streams.find(id); found != streams.end()) return slots[found->second].stream.get();
   for (;;) {
      std::size_t i = 0;
      while (i < slots.size() && (slots[i].stream || slots[i].failed)) ++i;
      if (i == slots.size()) {
         err << "SaveAudioStreamTCP : All servers are busy." << std::endl;
         return nullptr;
      }
      Slot &s = slots[i];
      s.stream = open(servers[i].host, servers[i].port);
      // Slot and map are filled in before the wait because fail, through stop, erases the entry by
      // sourceId.
      s.sourceId = id;
      streams[id] = i;
      const SourceStream::State state = s.stream->waitConnected(connectWait);
      if (state == SourceStream::State::Failed) {
         fail(i);
         continue;
      }
      if (state == SourceStream::State::Connected) tellConnected(i);
      return s.stream.get();
   }
}

void StreamSlots::send(int id, std::span<const float> frame, int count) {
   lastSeen[id] = count;
   SourceStream *stream = streamFor(id);
   if (!stream) return;
   const int i = streams[id];
   Slot &s = slots[i];
   if (!stream->push(frame)) {
      // Only the first drop of a run is told; the total follows when a frame is taken again.
      if (s.dropped++ == 0)
         err << "SaveAudioStreamTCP : Server " << name(i) << " does not keep up: dropping frames of sourceId=" << id
             << std::endl;
   } else if (s.dropped > 0) {
      err << "SaveAudioStreamTCP : Server " << name(i) << " takes frames again: " << s.dropped
          << " frame(s) of sourceId=" << id << " dropped" << std::endl;
      s.dropped = 0;
   }
}

void StreamSlots::closeStale(int count) {
   for (auto s = streams.begin(); s != streams.end();) {
      const int id = s->first;
      // A source last seen at frame 10 is kept through frame 40 and freed at 41.
      if (lastSeen[id] + staleFrames >= count) {
         ++s;
         continue;
      }
      lastSeen.erase(id);
      stop(s->second);
      // stop erased the entry s pointed to, so the scan starts over.
      s = streams.begin();
   }
}

const StreamSlots::Server *StreamSlots::serverOf(int id) const {
   const auto found = streams.find(id);
   return found == streams.end() ? nullptr : &servers[found->second];
}

}  // namespace NV
