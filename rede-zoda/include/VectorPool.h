#ifndef NV_VECTOR_POOL_H
#define NV_VECTOR_POOL_H

#include <climits>
#include <cstddef>
#include <vector>

#include "BaseException.h"
#include "multithread.h"
#include "net_types.h"

namespace NV {

template <class T>
class Vector;

// Free lists of vectors by size, so that the frame of every node does not cost
// an allocation. Sizes up to 512 have a bucket each and come back exactly;
// larger sizes share one bucket per power of two and are resized on the way
// out, never handed out shorter than asked. Buckets are last in, first out,
// so the most recently freed (cache-warm) vector goes first. A vector lying in
// a bucket has count 0 and belongs to the pool; contents are never cleared.
// Pools live as long as the process (see floatVectorPool below).
template <class T>
class VectorPool {
 public:
   static constexpr int smallMax = 512;
   static constexpr int largeBuckets = 31;  // floor(log2 n) for n up to INT_MAX

   // A bucket keeps at most keepLimit + 1 vectors; the surplus is deleted.
   constexpr explicit VectorPool(int keepLimit) : keep(keepLimit) {}

   VectorPool(const VectorPool &) = delete;
   VectorPool &operator=(const VectorPool &) = delete;

   // A vector of n elements with count 1, recycled when one is waiting.
   Vector<T> *newVector(int n) {
      if (n < 0) throw new GeneralException("VectorPool::newVector : negative size", __FILE__, __LINE__);
      Vector<T> *v = nullptr;
      {
         FastLock lock(mutex);
         std::vector<Vector<T> *> &bucket = bucketFor(static_cast<std::size_t>(n));
         if (!bucket.empty()) {
            v = bucket.back();
            bucket.pop_back();
         }
      }
      if (!v) return new Vector<T>(static_cast<unsigned long>(n));
      v->ref();
      // Only the shared power-of-two buckets hold other sizes; the vector is
      // ours already, so the resize runs outside the lock.
      if (n > smallMax) v->resize(static_cast<std::size_t>(n));
      return v;
   }

   // Takes back a vector whose count has reached 0, filed by its current size.
   void release(Vector<T> *v) {
      std::size_t size = v->size();
      if (size <= static_cast<std::size_t>(INT_MAX)) {
         FastLock lock(mutex);
         std::vector<Vector<T> *> &bucket = bucketFor(size);
         if (static_cast<int>(bucket.size()) <= keep) {
            bucket.push_back(v);
            return;
         }
      }
      delete v;
   }

   int keepLimit() const { return keep; }

 private:
   std::vector<Vector<T> *> &bucketFor(std::size_t size) {
      if (size <= static_cast<std::size_t>(smallMax)) return small[size];
      return large[log2(static_cast<int>(size))];
   }

   int keep;
   std::vector<Vector<T> *> small[smallMax + 1];
   std::vector<Vector<T> *> large[largeBuckets];
   FastMutex mutex;
};

// The engine's pools, never destroyed: vectors may still be released by other
// libraries' statics while the process exits.
extern VectorPool<float> &floatVectorPool;
extern VectorPool<double> &doubleVectorPool;

}  // namespace NV

#endif
