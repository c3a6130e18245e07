#ifndef NV_FEATURE_MAP_H
#define NV_FEATURE_MAP_H

#include <istream>
#include <ostream>
#include <vector>

#include "split_node.h"

namespace NV {

// One node of a binary regression tree from input frames to output frames,
// grown so that each split leaves the output frames on its two sides least
// scattered. Each leaf keeps one of its training output frames.
class FeatureMap : public SplitNode<FeatureMap> {
   int inDimension = 0;
   int outDimension = 0;
   std::vector<float> mapData;  // a leaf's output frame

 public:
   FeatureMap() = default;
   FeatureMap(int _inDimension, int _outDimension)
       : inDimension(_inDimension), outDimension(_outDimension), mapData(_outDimension, 0.0f) {}

   int getInDimension() const { return inDimension; }
   int getOutDimension() const { return outDimension; }
   const std::vector<float> &getMapData() const { return mapData; }

   // Input frame i goes with output frame i; input frames hold inDimension
   // values, output frames outDimension, and outFrames is at least as long
   // as inFrames.
   void recursiveSplit(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames, int levels);
   void split(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames, int &bestDimension,
              float &bestThreshold);
   void findThreshold(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames, int d,
                      float &threshold, float &score);

   // input holds inDimension values, output receives outDimension.
   void calc(const float *input, float *output) const;

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;

 private:
   void chooseLeafFrame(const std::vector<float *> &inFrames, const std::vector<float *> &outFrames);
};

std::istream &operator>>(std::istream &in, FeatureMap &map);

}  // namespace NV

#endif
