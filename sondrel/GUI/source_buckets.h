#ifndef NV_SOURCE_BUCKETS_H
#define NV_SOURCE_BUCKETS_H

#include <QString>
#include <map>
#include <string>
#include <vector>

class QAbstractGraphicsShapeItem;

namespace NV {

class SourceInfo;

// Microseconds since the epoch.
using SourceTime = unsigned long long;

// The present, in microseconds since the epoch.
SourceTime currentSourceTime();

// One received source as the viewer shows it: azimuth and elevation figure
// in degrees, and the endpoint its audio is streamed to.
struct AudioSource {
   int id = -1;
   float theta = 0.0f;
   float phi = 0.0f;
   float strength = 0.0f;
   float distance = 0.0f;
   QAbstractGraphicsShapeItem *item = nullptr;  // its dot, once drawn
   std::string host;
   int port = 0;
};

AudioSource audioSourceFrom(const SourceInfo &source);

// Index into the ten-colour table. Records without an identifier carry -1,
// so negative ids wrap around the table as well.
constexpr int sourceColorCount = 10;
int sourceColorIndex(int id);

// A recogniser's output with its line ends and result markers taken out.
QString recognisedText(QString text);

// Every received source, filed by arrival time in 10 ms buckets.
class SourceBuckets {
 public:
   static constexpr SourceTime span = 10000;

   static SourceTime bucketOf(SourceTime time) { return time / span * span; }

   // Files a source and answers its stored copy (valid until the next add),
   // or null when its bucket already holds a source of that id.
   AudioSource *add(SourceTime time, const AudioSource &source);
   // The first bucket at or after the time, however far after; empty when
   // there is none.
   std::vector<AudioSource> at(SourceTime time) const;
   // The newest source streamed to the port, or null.
   const AudioSource *latestOnPort(int port) const;
   bool empty() const { return buckets.empty(); }

 private:
   std::map<SourceTime, std::vector<AudioSource>> buckets;
};

}  // namespace NV

#endif
