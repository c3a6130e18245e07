#ifndef NV_WAV_RECORDER_NODE_H
#define NV_WAV_RECORDER_NODE_H

#include <atomic>
#include <mutex>

#include "BufferedNode.h"
#include "wav_recordings.h"

namespace NV {

// The node both WAV recorders are: frames computed in order go into the
// tables under Mutex, and a writer thread of the subclass takes what they
// hold for the files. The subclass starts its thread in its constructor and,
// in its destructor, stops it with stopWriter() and waits for it; this
// class's destructor then writes whatever the run left.
template <class Mutex>
class WavRecorderNode : public BufferedNode {
   int sourcesID;
   int positionsID;

 protected:
   WavRecordings recordings;
   WavFiles files;
   Mutex tables;
   std::atomic<bool> running{false};

   // Counts one unit of work for the writer thread.
   virtual void post() = 0;

   // The writer thread's loop; waitForWork takes one unit of work.
   template <class Wait>
   void writeRecordings(Wait &&waitForWork) {
      while (running) {
         waitForWork();
         std::vector<RecordingPiece> work;
         {
            std::lock_guard<Mutex> hold(tables);
            if (!running) break;
            work = recordings.takeWork();
         }
         for (const RecordingPiece &piece : work) files.write(piece);
      }
   }

   void stopWriter() {
      running = false;
      post();
   }

 public:
   // label names the node type in messages.
   WavRecorderNode(std::string nodeName, const ParameterSet &params, const std::string &label, bool verbose);
   ~WavRecorderNode() override;
   void calculate(int, int count, Buffer &out) override;
};

template <class Mutex>
WavRecorderNode<Mutex>::WavRecorderNode(std::string nodeName, const ParameterSet &params, const std::string &label,
                                        bool verbose)
    : BufferedNode(std::move(nodeName), params),
      sourcesID(addInput("SOURCES")),
      positionsID(addInput("SRC_POS")),
      files(object_cast<String>(params.get("BASENAME")), label, verbose) {
   addOutput("OUTPUT");
   inOrder = true;
   running = true;
}

// Nothing is lost at the end of a run: every recording long enough to keep
// is written to its end now.
template <class Mutex>
WavRecorderNode<Mutex>::~WavRecorderNode() {
   for (const RecordingPiece &piece : recordings.takeRemaining()) files.write(piece);
}

template <class Mutex>
void WavRecorderNode<Mutex>::calculate(int, int count, Buffer &out) {
   const ObjectRef sources = getInput(sourcesID, count);
   const auto &map = object_cast<Map<int, ObjectRef>>(sources);
   // The tracked sources must be a list, though the recorder reads none of them.
   object_cast<Vector<ObjectRef>>(getInput(positionsID, count));
   std::lock_guard<Mutex> hold(tables);
   if (recordings.record(map, count)) post();
   out[count] = sources;
}

}  // namespace NV

#endif
