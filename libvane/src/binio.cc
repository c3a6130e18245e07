/*
 * Stores numbers little-endian whatever the host's own order: a little-endian host moves them as
 * one block, another reverses the bytes of each element on the way.
 */
#include "BinIO.h"

#include <algorithm>
#include <bit>

namespace NV {

namespace {

constexpr bool hostIsLittle = std::endian::native == std::endian::little;

void reverseEach(char *bytes, std::size_t size, std::size_t count) {
   for (std::size_t i = 0; i < count; i++) std::reverse(bytes + i * size, bytes + (i + 1) * size);
}

}  // namespace

void BinIO::_write(std::ostream &out, const void *data, std::size_t size, std::size_t count) {
   if (hostIsLittle || size == 1) {
      out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size * count));
      return;
   }
   // Reversed in a copy, since data belongs to the caller and is const. An element may have at
   // most 16 bytes.
   char buffer[16];
   const char *bytes = static_cast<const char *>(data);
   for (std::size_t i = 0; i < count; i++) {
      std::copy(bytes + i * size, bytes + (i + 1) * size, buffer);
      reverseEach(buffer, size, 1);
      out.write(buffer, static_cast<std::streamsize>(size));
   }
}

void BinIO::_read(std::istream &in, void *data, std::size_t size, std::size_t count) {
   in.read(static_cast<char *>(data), static_cast<std::streamsize>(size * count));
   // Single bytes have no order to change.
   if (!hostIsLittle && size > 1) reverseEach(static_cast<char *>(data), size, count);
}

}  // namespace NV
