#ifndef NV_NET_TYPES_H
#define NV_NET_TYPES_H

#include <cmath>
#include <complex>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>

#include "Object.h"
#include "number_io.h"

namespace NV {

// A scalar value inside an object.
template <class T>
class GenericType : public Object {
 protected:
   T value;

 public:
   GenericType() {}
   ~GenericType() override = default;
   void printOn(std::ostream &out) const override {
      out << "<Generic Type: " << typeid(T).name() << ">" << std::endl;
   }
   T &val() { return value; }
   const T &val() const { return value; }
};

namespace detail {

template <class T>
inline void writeScalar(std::ostream &out, const T &v) { out << v; }
// Flags travel as the digits 1 and 0, whatever the stream's bool format.
inline void writeScalar(std::ostream &out, const bool &v) { out << (v ? '1' : '0'); }

// Digits that make a float or double read back exactly; other types ignore it.
template <class T>
constexpr int exactDigits() { return 0; }
template <>
constexpr int exactDigits<float>() { return std::numeric_limits<float>::max_digits10; }
template <>
constexpr int exactDigits<double>() { return std::numeric_limits<double>::max_digits10; }
template <>
constexpr int exactDigits<std::complex<float>>() { return std::numeric_limits<float>::max_digits10; }

}  // namespace detail

// A scalar with the text and binary forms.
template <class T>
class PrintableGenericType : public GenericType<T> {
 public:
   ~PrintableGenericType() override = default;

   void serialize(std::ostream &out) const override {
      out << "{" << this->className() << " |";
      std::streamsize saved = out.precision();
      if (detail::exactDigits<T>()) out.precision(detail::exactDigits<T>());
      detail::writeScalar(out, this->value);
      out.precision(saved);
      out << " }";
   }
   void unserialize(std::istream &in) override {
      readNumber(in, this->value);
      char ch = 0;
      in >> ch;
      if (!in || ch != '}')
         throw new GeneralException("Error reading String: '}' expected", __FILE__, __LINE__);
   }
   void printOn(std::ostream &out) const override {
      out << "<" << this->className() << " ";
      detail::writeScalar(out, this->value);
      out << " >";
   }
   void prettyPrint(std::ostream &out) const override {
      detail::writeScalar(out, this->value);
      out << " ";
   }
   void readFrom(std::istream &in) override {
      readNumber(in, this->value);
      char ch = 0;
      in >> ch;
      if (!in || ch != '>')
         throw new GeneralException("Error reading String: '>' expected", __FILE__, __LINE__);
   }
};

template <class T>
class NetCType;

// Process-wide free list of one scalar type. Objects in it have count 0; at
// most 101 wait. The storage is a fixed array so that the pool stays usable
// while other statics are torn down at exit.
template <class T>
class ObjectPool {
 public:
   static constexpr int max_stored = 101;
   static T *stack[max_stored];
   static int stored;
   static FastMutex mutex;

   static T *alloc() {
      mutex.lock();
      if (stored > 0) {
         T *obj = stack[--stored];
         obj->ref();
         mutex.unlock();
         return obj;
      }
      mutex.unlock();
      return new T;
   }

   static void release(T *obj) {
      mutex.lock();
      if (stored <= 100)
         stack[stored++] = obj;
      else
         delete obj;
      mutex.unlock();
   }
};

template <class T>
T *ObjectPool<T>::stack[ObjectPool<T>::max_stored];
template <class T>
int ObjectPool<T>::stored = 0;
template <class T>
FastMutex ObjectPool<T>::mutex;

// A pooled scalar: what nodes produce for every frame.
template <class T>
class NetCType : public PrintableGenericType<T> {
 public:
   NetCType() { this->value = T(); }
   ~NetCType() override = default;

   void destroy() override { ObjectPool<NetCType<T>>::release(this); }
   ObjectRef clone() override { return ObjectRef(alloc(this->value)); }
   operator T() { return this->value; }

   static NetCType<T> *alloc(const T &v) {
      NetCType<T> *obj = ObjectPool<NetCType<T>>::alloc();
      obj->value = v;
      return obj;
   }
};

// The pools themselves live in the engine library.
extern template class ObjectPool<NetCType<int>>;
extern template class ObjectPool<NetCType<float>>;
extern template class ObjectPool<NetCType<double>>;
extern template class ObjectPool<NetCType<bool>>;
extern template class ObjectPool<NetCType<char>>;
extern template class ObjectPool<NetCType<std::complex<float>>>;

// Shared flags, never pooled.
extern ObjectRef TrueObject;
extern ObjectRef FalseObject;

// Floor of the base-2 logarithm, for the vector pools' buckets.
template <int N>
inline int _log2(int x) {
   return (x >> N) ? N + _log2<N / 2>(x >> N) : _log2<N / 2>(x);
}
template <>
inline int _log2<1>(int x) {
   return (x >> 1) & 1;
}
inline int log2(int x) { return _log2<16>(x); }
// Keep the floating-point log2 visible beside the integer one inside NV.
using std::log2;

}  // namespace NV

#endif
