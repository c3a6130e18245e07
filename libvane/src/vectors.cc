#include <complex>
#include <string>

#include "Array.h"
#include "Vector.h"

namespace NV {

namespace {

// A bucket keeps up to this many + 1 vectors, as the scalar pools do: enough
// for the frames that a network's buffers hold at once for one frame size,
// while the memory kept stays bounded by the largest burst already seen.
constexpr int vectorPoolKeepLimit = 100;

// Storage whose destructor never runs, so the pools outlive every static of
// every library. Constant-initialised: usable before any initialiser runs.
template <class T>
union ImmortalPool {
   VectorPool<T> pool;
   constexpr ImmortalPool() : pool(vectorPoolKeepLimit) {}
   ~ImmortalPool() {}
};

constinit ImmortalPool<float> floatPoolStorage;
constinit ImmortalPool<double> doublePoolStorage;

template <class V>
int registerVectorType(const char *name) {
   return Object::addObjectType<V>(name, new ObjectFactory<V>(name));
}

}  // namespace

constinit VectorPool<float> &floatVectorPool = floatPoolStorage.pool;
constinit VectorPool<double> &doubleVectorPool = doublePoolStorage.pool;

static int dummy_init_for_vectors[] = {
    registerVectorType<Vector<float>>("Vector<float>"),
    registerVectorType<Vector<double>>("Vector<double>"),
    registerVectorType<Vector<int>>("Vector<int>"),
    registerVectorType<Vector<char>>("Vector<char>"),
    registerVectorType<Vector<std::complex<float>>>("Vector<complex<float>>"),
    registerVectorType<Vector<ObjectRef>>("Vector<ObjectRef>"),
    registerVectorType<Vector<std::string>>("Vector<string>"),
    registerVectorType<Array<float>>("Array<float>"),
    registerVectorType<Array<double>>("Array<double>"),
};

}  // namespace NV
