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
   record.phi = static_cast<float>(std::atan(-z / std::sqrt(1.0001 - std::min(z * z, 1.0)) - 0.3) * degrees);
   record.strength = source.strength;
   record.distance = std::sqrt(source.x * source.x + source.y * source.y + source.z * source.z);
   record.host = source.host;
   record.port = source.port;
   return record;
}

int sourceColorIndex(int id) {
   const int index = id % sourceColorCount;
   return index < 0 ? index + sourceColorCount : index;
}

QString recognisedText(QString text) { return text.remove('\n').remove("RESULT:"); }

AudioSource *SourceBuckets::add(SourceTime time, const AudioSource &source) {
   std::vector<AudioSource> &bucket = buckets[bucketOf(time)];
   for (const AudioSource &filed : bucket)
      if (filed.id == source.id) return nullptr;
   bucket.push_back(source);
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
