/*
 * Builds and applies a table from quantiser classes to mean output vectors. The constructor
 * classifies the input frames twice, first to average the paired outputs and then to print the
 * squared error of those averages. Afterwards calcOutput is just a classification and a lookup. A
 * map read from text may lack its quantiser or some vectors, so fault has to be asked before
 * calcOutput, which dereferences the quantiser unchecked.
 */
#include "CodebookMap.h"

#include <iostream>

#include "ObjectParser.h"
#include "model_text.h"

namespace NV {

// vq must not be null, since it is asked for its class count at once. The frames are only read
// during construction.
CodebookMap::CodebookMap(RCPtr<VQ> vq, std::vector<float *> inFrames, std::vector<float *> outFrames, int length)
    : mapIn(std::move(vq)) {
   const int classes = mapIn->nbClasses();
   mapOut.assign(classes, std::vector<float>(length, 0.0f));
   std::vector<int> counts(classes, 0);
   // Turns a class outside the table into -1, so that both passes below leave out the same frames
   // and never index beyond mapOut.
   auto classOf = [&](std::size_t i) {
      const int c = mapIn->getClassID(inFrames[i], nullptr);
      return c >= 0 && c < classes ? c : -1;
   };
   for (std::size_t i = 0; i < inFrames.size(); i++) {
      const int c = classOf(i);
      if (c < 0) continue;
      for (int n = 0; n < length; n++) mapOut[c][n] += outFrames[i][n];
      counts[c]++;
   }
   // A class without frames becomes not-a-number, like its 0/0 mean.
   for (int c = 0; c < classes; c++)
      for (float &v : mapOut[c]) v /= static_cast<float>(counts[c]);
   // This needs the finished means, hence the second pass. As long as a frame gets the same class
   // again, only classes that received frames are met, and the not-a-number vectors stay out of
   // the sum.
   double dist = 0;
   for (std::size_t i = 0; i < inFrames.size(); i++) {
      const int c = classOf(i);
      if (c < 0) continue;
      for (int n = 0; n < length; n++) {
         const float diff = mapOut[c][n] - outFrames[i][n];
         dist += diff * diff;
      }
   }
   std::cerr << "length is: " << length << std::endl;
   // The divisor counts every value of every input frame, left-out ones too: 10 frames of length 2
   // divide by 20. Without frames this prints not-a-number.
   std::cerr << "codebook map dist = " << dist / static_cast<double>(static_cast<unsigned>(length) * inFrames.size())
             << std::endl;
}

std::string CodebookMap::fault() const {
   // The null test has to come first, as the later checks call the quantiser.
   if (!mapIn.get()) return "The map has no quantiser";
   const std::string vqFault = mapIn->fault();
   if (!vqFault.empty()) return vqFault;
   if (mapOut.size() != static_cast<std::size_t>(mapIn->nbClasses()))
      return "The map has " + std::to_string(mapOut.size()) + " output vectors for " +
             std::to_string(mapIn->nbClasses()) + " classes";
   // With no vectors the loop body does not run, so mapOut[0] is read only when it exists.
   for (const std::vector<float> &v : mapOut)
      if (v.size() != mapOut[0].size()) return "The map's output vectors are not all of one length";
   return "";
}

// The pointer leads into mapOut, so it is valid only while the map lives and its vectors are left
// alone.
const float *CodebookMap::calcOutput(const float *input) const {
   const int c = mapIn->getClassID(input, nullptr);
   return c >= 0 && static_cast<std::size_t>(c) < mapOut.size() ? mapOut[c].data() : nullptr;
}

void CodebookMap::printOn(std::ostream &out) const {
   out << "<CodebookMap " << std::endl;
   // A map read from a text without a quantiser prints, and reads back, without one.
   if (mapIn.get()) {
      out << "<mapIn ";
      mapIn->printOn(out);
      out << ">" << std::endl;
   }
   out << "<mapOut " << mapOut << ">" << std::endl;
   out << ">\n";
}

void CodebookMap::readFrom(std::istream &in) {
   readItems(in, "CodebookMap", [&](const std::string &key) {
      if (key == "mapIn") in >> mapIn;
      else if (key == "mapOut") {
         // Emptied first, so that no earlier vector is left beside those read.
         mapOut.clear();
         in >> mapOut;
      } else return false;
      return true;
   });
}

std::istream &operator>>(std::istream &in, CodebookMap &map) { return readTyped(in, map, "CodebookMap"); }

static int CodebookMap_registered =
    Object::addObjectType<CodebookMap>("CodebookMap", new ObjectFactory<CodebookMap>("CodebookMap"));

}  // namespace NV
