#ifndef NV_JITTER_MATRIX_H
#define NV_JITTER_MATRIX_H

// A matrix message of the Jitter protocol: a packet header, a matrix header
// and the data bytes, as the TCP toolbox sends and receives them. The
// setters take the fields' bytes as they come off the wire.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Object.h"

namespace NV {

// The packet header: its id ("JMTX" for a matrix) and the length in bytes of
// the matrix header that follows it.
struct _jit_net_packet_header {
   std::string id;
   std::int32_t size = 0;
};

struct _jit_net_packet_matrix {
   static constexpr int maxDimensions = 32;
   std::string id;
   std::int32_t size = 0;
   std::int32_t planecount = 0;
   std::int32_t type = 0;
   std::int32_t dimcount = 0;
   std::array<std::int32_t, maxDimensions> dim{};
   std::array<std::int32_t, maxDimensions> dimstride{};
   std::int32_t datasize = 0;
   double time = 0.0;
};

// The given bytes in reverse order.
std::string reverse(const char *bytes, int length);

class JitterMatrix : public Object {
   _jit_net_packet_header header;
   _jit_net_packet_matrix matrix;
   std::vector<char> data;

 public:
   // The largest data a message may hold: sizes come from the network.
   static constexpr std::int32_t maxDataSize = 64 << 20;

   // An empty message: no ids, no data, every number 0.
   JitterMatrix() = default;
   JitterMatrix(const JitterMatrix &) = default;
   JitterMatrix &operator=(const JitterMatrix &) = default;

   _jit_net_packet_header getHeader() const { return header; }
   _jit_net_packet_matrix getMatrix() const { return matrix; }
   // getMatrix().datasize bytes.
   const char *getBuffer() const { return data.data(); }

   // Four bytes each. The ids are taken as they stand; the numbers in host
   // order.
   void setIDHeader(const char *bytes);
   void setSizeHeader(const char *bytes);
   void setIDMatrix(const char *bytes);
   void setSizeMatrix(const char *bytes);
   void setPlaneCount(const char *bytes);
   void setType(const char *bytes);
   void setDimCount(const char *bytes);
   // Sizes the data, zero-filled; a size below 0 or above maxDataSize is
   // refused with a GeneralException and changes nothing.
   void setDataSize(const char *bytes);
   // 128 bytes as received: 32 elements, each most significant byte first.
   void setDim(const char *bytes);
   void setDimStride(const char *bytes);
   // Eight bytes in host order.
   void setTime(const char *bytes);
   // Copies getMatrix().datasize bytes.
   void setBuffer(const char *bytes);

   // "<JitterMatrix" then the items "<id ...>", "<header_size n>",
   // "<matrix_id ...>", "<matrix_size n>", "<planecount n>", "<type n>",
   // "<dimcount n>", "<dim n ...>", "<dimstride n ...>", "<time t>" and
   // "<data hex>", then ">". Empty ids, lists and data are left out; the
   // lists stop at their last non-zero element; an id that is not plain text
   // is written as 0x and its bytes in hexadecimal.
   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   ObjectRef clone() override { return ObjectRef(new JitterMatrix(*this)); }
};

}  // namespace NV

#endif
