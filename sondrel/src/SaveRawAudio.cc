#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "BufferedNode.h"
#include "NodeFactory.h"
#include "Vector.h"
#include "lost_output.h"
#include "standard_streams.h"
#include "system_reason.h"
#include "wav_core.h"

namespace NV {

// Writes every frame of a signal already on the 16-bit scale to a headerless
// file of 16-bit little-endian samples, and passes the frame on. The file is
// the one named at the first frame whose FILENAME is not empty; frames before
// it are not written. /dev/stdout and /dev/stderr are the runner's own streams.
class SaveRawAudio : public BufferedNode {
   std::unique_ptr<std::ofstream> file;
   std::ostream *sink = nullptr;  // the file, or a standard stream
   std::string fileName;
   bool failed = false;  // reported once; later frames go nowhere
   int audioID;
   int fileNameID;
   std::string bytes;

   void open(const std::string &name) {
      fileName = name;
      if ((sink = standardStreamNamed(name))) return;
      file = std::make_unique<std::ofstream>(name, std::ios::binary | std::ios::trunc);
      sink = file.get();
      if (!file->is_open()) {
         failed = true;
         std::cerr << "SaveRawAudio : cannot open " << name << " for writing (" << std::strerror(errno)
                   << "); nothing will be recorded" << std::endl;
         countLostOutput();
      }
   }

   // After a write or close that began with errno cleared.
   void reportWriteFailure() {
      const std::string reason = systemReason();
      failed = true;
      std::cerr << "SaveRawAudio : writing " << fileName << " failed" << reason << "; the file is incomplete" << std::endl;
      countLostOutput();
   }

 public:
   SaveRawAudio(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
      audioID = addInput("AUDIO");
      fileNameID = addInput("FILENAME");
      addOutput("OUTPUT");
      inOrder = true;
   }

   ~SaveRawAudio() override {
      if (!file || failed) return;
      errno = 0;
      file->close();
      if (file->fail()) reportWriteFailure();
   }

   void calculate(int, int count, Buffer &out) override {
      try {
         const RCPtr<String> name = getInput(fileNameID, count);
         const RCPtr<Vector<float>> audio = getInput(audioID, count);
         if (!sink && !name->empty()) open(*name);
         if (sink && !failed) {
            bytes.clear();
            wav::appendRaw(*audio, bytes);
            errno = 0;
            sink->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Each frame is handed on whole: a shared standard stream gets it
            // in its place, and a run ended without its cleanup loses none.
            sink->flush();
            if (!*sink) reportWriteFailure();
         }
         out[count] = audio;
      } catch (BaseException *e) {
         throw e->add(new GeneralException("Cannot read input", __FILE__, __LINE__));
      }
   }
};

static int dummy_initializer_forSaveRawAudio =
    Node::addFactory("SaveRawAudio", new NodeFactory<SaveRawAudio>("SaveRawAudio")) +
    Node::addXPM("SaveRawAudio", nullptr);

}  // namespace NV
