#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <iostream>

#include "NodeFactory.h"
#include "wav_recorder_node.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace NV {

// SaveWav on Qt's threads: the node is itself its writer thread, and it says
// on standard error when the thread starts and ends and what each file gets.
class SaveWavWin32 : public WavRecorderNode<QMutex>, public QThread {
   QSemaphore work{0};

   void post() override { work.release(1); }

 protected:
   void run() override {
      std::cerr << "rec_thread : starting" << std::endl;
      writeRecordings([this] { work.acquire(1); });
      std::cerr << "rec_thread : done!" << std::endl;
#if defined(__SANITIZE_THREAD__)
      __tsan_release(this);
#endif
   }

 public:
   SaveWavWin32(std::string nodeName, const ParameterSet &params)
       : WavRecorderNode(std::move(nodeName), params, "SaveWavWin32", true) {
      start(QThread::InheritPriority);
   }

   ~SaveWavWin32() override {
      stopWriter();
      wait();
      // wait() orders the writer's end before what follows, inside Qt, where
      // ThreadSanitizer does not look (Debian's Qt is not built for it).
#if defined(__SANITIZE_THREAD__)
      __tsan_acquire(this);
#endif
   }
};

static int dummy_initializer_forSaveWavWin32 =
    Node::addFactory("SaveWavWin32", new NodeFactory<SaveWavWin32>("SaveWavWin32")) +
    Node::addXPM("SaveWavWin32", nullptr);

}  // namespace NV
