/*
 * Converts received records into the viewer's form and files them in a map of time buckets. The
 * map is ordered, so its first bucket is the oldest and its last the newest. Adding also does the
 * forgetting and keeps count equal to the number of sources held; the lookups only read.
 */
#include "source_buckets.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "SourceInfo.h"

namespace NV {

SourceTime currentSourceTime() {
   using namespace std::chrono;
   return static_cast<SourceTime>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

AudioSource audioSourceFrom(const SourceInfo &source) {
   constexpr double degrees = 180.0 / M_PI;
   AudioSource record;
   record.id = source.source_id;
   record.theta = static_cast<float>(std::atan2(source.y, source.x) * degrees);
   const double z = source.z;
   // The min and the 1.0001 keep the root above zero for any finite z. At z = 1 it is 0.01, so the
   // argument is -100.3 and the angle about -89.4 degrees.
   record.phi = static_cast<float>(std::atan(-z / std::sqrt(1.0001 - std::min(z * z, 1.0)) - 0.3) * degrees);
   record.strength = source.strength;
   record.distance = std::sqrt(source.x * source.x + source.y * source.y + source.z * source.z);
   record.host = source.host;
   record.port = source.port;
   return record;
}

bool hasFiniteCoordinates(const SourceInfo &source) {
   return std::isfinite(source.x) && std::isfinite(source.y) && std::isfinite(source.z);
}

bool hasFiniteCoordinates(const AudioSource &source) { return std::isfinite(source.theta) && std::isfinite(source.phi); }

int sourceColorIndex(int id) {
   // The remainder takes the sign of id: -1 gives -1 and becomes 9.
   const int index = id % sourceColorCount;
   return index < 0 ? index + sourceColorCount : index;
}

QString recognisedText(QString text) { return text.remove('\n').remove("RESULT:"); }

AudioSource *SourceBuckets::add(SourceTime time, const AudioSource &source, std::vector<AudioSource> *forgotten) {
   const SourceTime bucketTime = bucketOf(time);
   // Written as a sum because the times are unsigned: a subtraction would wrap for times smaller
   // than the history.
   if (!buckets.empty() && bucketTime + history < buckets.rbegin()->first) return nullptr;
   const auto found = buckets.find(bucketTime);
   if (found != buckets.end()) {
      // These checks come before any forgetting, so a refused duplicate costs no history.
      if (found->second.size() >= maxPerBucket) return nullptr;
      for (const AudioSource &filed : found->second)
         if (filed.id == source.id) return nullptr;
   }
   // A runner that makes up new ids without end must not fill the memory.
   while (!buckets.empty() && buckets.begin()->first != bucketTime &&
          (buckets.begin()->first + history < bucketTime || count >= maxSources)) {
      std::vector<AudioSource> &oldest = buckets.begin()->second;
      count -= oldest.size();
      if (forgotten) forgotten->insert(forgotten->end(), oldest.begin(), oldest.end());
      buckets.erase(buckets.begin());
   }
   // Still full here means that the target bucket is itself the oldest, where the loop stops.
   if (count >= maxSources) return nullptr;
   std::vector<AudioSource> &bucket = buckets[bucketTime];
   bucket.push_back(source);
   count++;
   return &bucket.back();
}

std::vector<AudioSource> SourceBuckets::at(SourceTime time) const {
   auto found = buckets.lower_bound(time);
   return found == buckets.end() ? std::vector<AudioSource>{} : found->second;
}

const AudioSource *SourceBuckets::latestOnPort(int port) const {
   for (auto bucket = buckets.rbegin(); bucket != buckets.rend(); ++bucket)
      for (const AudioSource &source : bucket->second)
         if (source.port == port) return &source;
   return nullptr;
}

}  // namespace NV
