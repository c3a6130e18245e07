/*
 * Registers the scalar types under the names used in text, instantiates their object pools and
 * creates the shared true and false objects.
 */
#include <complex>

#include "net_types.h"

namespace NV {

template class ObjectPool<NetCType<int>>;
template class ObjectPool<NetCType<float>>;
template class ObjectPool<NetCType<double>>;
template class ObjectPool<NetCType<bool>>;
template class ObjectPool<NetCType<char>>;
template class ObjectPool<NetCType<std::complex<float>>>;

// These variables exist for their initialisers, which perform the registration; the results are
// not read here.
static int dummy_init_for0 = Object::addObjectType<NetCType<int>>("int", new ObjectFactory<NetCType<int>>("int"));
static int dummy_init_for1 = Object::addObjectType<NetCType<float>>("float", new ObjectFactory<NetCType<float>>("float"));
static int dummy_init_for2 = Object::addObjectType<NetCType<double>>("double", new ObjectFactory<NetCType<double>>("double"));
static int dummy_init_for3 = Object::addObjectType<NetCType<bool>>("bool", new ObjectFactory<NetCType<bool>>("bool"));
static int dummy_init_for4 = Object::addObjectType<NetCType<char>>("char", new ObjectFactory<NetCType<char>>("char"));
static int dummy_init_for5 = Object::addObjectType<NetCType<std::complex<float>>>(
    "complex<float>", new ObjectFactory<NetCType<std::complex<float>>>("complex<float>"));

namespace {

// The shared flags live in static storage and hold one extra reference, so
// that releasing them never hands them to a pool.
NetCType<bool> *makeFlag(NetCType<bool> &flag, bool value) {
   flag.val() = value;
   // Taken before the pointer is handed to an ObjectRef, so the count is already held when the
   // first reference is made.
   flag.ref();
   return &flag;
}
// Must stay above TrueObject and FalseObject: statics of one file are initialised from top to
// bottom, and makeFlag writes to these objects.
NetCType<bool> trueFlag, falseFlag;

}  // namespace

ObjectRef TrueObject(makeFlag(trueFlag, true));
ObjectRef FalseObject(makeFlag(falseFlag, false));

}  // namespace NV
