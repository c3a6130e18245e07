#ifndef NV_BINIO_H
#define NV_BINIO_H

#include <complex>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

namespace NV {

// Element-wise binary I/O of the binary object form. On disk every element is
// little-endian, whatever the machine.
class BinIO {
 public:
   static void _write(std::ostream &out, const void *data, std::size_t size, std::size_t count);
   static void _read(std::istream &in, void *data, std::size_t size, std::size_t count);

   template <class T>
   static void write(std::ostream &out, const T *data, int count) {
      _write(out, data, sizeof(T), count);
   }
   template <class T>
   static void read(std::istream &in, T *data, int count) {
      _read(in, data, sizeof(T), count);
   }

};

// Counts and dimensions travel as 32-bit unsigned integers.
template <>
inline void BinIO::write<unsigned long>(std::ostream &out, const unsigned long *data, int count) {
   for (int i = 0; i < count; i++) {
      uint32_t v = static_cast<uint32_t>(data[i]);
      _write(out, &v, 4, 1);
   }
}
template <>
inline void BinIO::read<unsigned long>(std::istream &in, unsigned long *data, int count) {
   for (int i = 0; i < count; i++) {
      uint32_t v = 0;
      _read(in, &v, 4, 1);
      data[i] = v;
   }
}
// A complex number is two floats, each swapped on its own.
template <>
inline void BinIO::write<std::complex<float>>(std::ostream &out, const std::complex<float> *data,
                                              int count) {
   _write(out, data, sizeof(float), 2 * static_cast<std::size_t>(count));
}
template <>
inline void BinIO::read<std::complex<float>>(std::istream &in, std::complex<float> *data, int count) {
   _read(in, data, sizeof(float), 2 * static_cast<std::size_t>(count));
}

}  // namespace NV

#endif
