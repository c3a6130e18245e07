#include <condition_variable>
#include <mutex>
#include <thread>

#include "NodeFactory.h"
#include "wav_recorder_node.h"

namespace NV {

// Records each source of the separated-audio map to BASENAME<id>.wav, the
// file growing with the recording, from a writer thread of its own, so that
// the document's thread never waits for the disk.
class SaveWav : public WavRecorderNode<std::mutex> {
   std::mutex workLock;
   std::condition_variable workReady;
   int work = 0;
   std::thread writer;

   void post() override {
      std::lock_guard<std::mutex> hold(workLock);
      work++;
      workReady.notify_one();
   }

   void waitForWork() {
      std::unique_lock<std::mutex> hold(workLock);
      workReady.wait(hold, [this] { return work > 0; });
      work--;
   }

 public:
   SaveWav(std::string nodeName, const ParameterSet &params)
       : WavRecorderNode(std::move(nodeName), params, "SaveWav", false) {
      writer = std::thread([this] { writeRecordings([this] { waitForWork(); }); });
   }

   ~SaveWav() override {
      stopWriter();
      writer.join();
   }
};

static int dummy_initializer_forSaveWav =
    Node::addFactory("SaveWav", new NodeFactory<SaveWav>("SaveWav")) + Node::addXPM("SaveWav", nullptr);

}  // namespace NV
