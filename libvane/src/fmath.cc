#include "fmath.h"

#include <mutex>

namespace NV {

float logtable2[256];
float exptable[1024];

namespace detail {

std::atomic<bool> flogTableFilled{false};
std::atomic<bool> fexpTableFilled{false};

namespace {
std::once_flag flogOnce, fexpOnce;
}

// Entry i is ln(1 + i/256): the float with exponent 0 and top mantissa bits i.
void fillFlogTable() {
   std::call_once(flogOnce, [] {
      for (uint32_t i = 0; i < 256; i++)
         logtable2[i] = static_cast<float>(std::log(static_cast<double>(std::bit_cast<float>(0x3f800000u | (i << 15)))));
      flogTableFilled.store(true, std::memory_order_release);
   });
}

// Entry i is e^y, y being the float whose top ten bits are i.
void fillFexpTable() {
   std::call_once(fexpOnce, [] {
      for (uint32_t i = 0; i < 1024; i++)
         exptable[i] = static_cast<float>(std::exp(static_cast<double>(std::bit_cast<float>(i << 22))));
      fexpTableFilled.store(true, std::memory_order_release);
   });
}

}  // namespace detail

}  // namespace NV
