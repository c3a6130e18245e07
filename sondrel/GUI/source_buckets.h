#ifndef NV_SOURCE_BUCKETS_H
#define NV_SOURCE_BUCKETS_H

#include <QString>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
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

// Whether a source can be placed: finite x, y and z for a record, finite
// azimuth and elevation for a converted one.
bool hasFiniteCoordinates(const SourceInfo &source);
bool hasFiniteCoordinates(const AudioSource &source);

// A number truncated toward zero, or nothing when it is not finite or does
// not fit the integer type.
template <typename Int>
std::optional<Int> truncated(double value) {
   if (!std::isfinite(value)) return std::nullopt;
   const double whole = std::trunc(value);
   if (whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
       whole >= static_cast<double>(std::numeric_limits<Int>::max()) + 1.0)
      return std::nullopt;
   return static_cast<Int>(whole);
}

// Index into the ten-colour table. Records without an identifier carry -1,
// so negative ids wrap around the table as well.
constexpr int sourceColorCount = 10;
int sourceColorIndex(int id);

// A recogniser's output with its line ends and result markers taken out.
QString recognisedText(QString text);

// The received sources, filed by arrival time in 10 ms buckets. The history
// is bounded: the last ten minutes before the latest bucket, and at most
// maxSources sources; the oldest buckets are forgotten first.
class SourceBuckets {
 public:
   static constexpr SourceTime span = 10000;
   static constexpr SourceTime history = 600ULL * 1000000ULL;
   static constexpr std::size_t maxSources = 100000;
   // Far more than a tracker gives in 10 ms; it keeps the check for a
   // source filed twice short.
   static constexpr std::size_t maxPerBucket = 64;

   static SourceTime bucketOf(SourceTime time) { return time / span * span; }

   // Files a source and answers its stored copy (valid until the next add),
   // or null when its bucket already holds a source of that id or is full,
   // or when the source is older than the history.
   // The sources of the buckets forgotten to make room go to `forgotten`.
   AudioSource *add(SourceTime time, const AudioSource &source, std::vector<AudioSource> *forgotten = nullptr);
   // The first bucket at or after the time, however far after; empty when
   // there is none.
   std::vector<AudioSource> at(SourceTime time) const;
   // The newest source streamed to the port, or null.
   const AudioSource *latestOnPort(int port) const;
   bool empty() const { return buckets.empty(); }
   std::size_t size() const { return count; }

 private:
   std::map<SourceTime, std::vector<AudioSource>> buckets;
   std::size_t count = 0;
};

}  // namespace NV

#endif
