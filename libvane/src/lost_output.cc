/*
 * Keeps one process-wide count of lost outputs in a relaxed atomic that orders no other memory.
 */
#include "lost_output.h"

#include <atomic>

namespace NV {

namespace {

std::atomic<int> lost{0};

}  // namespace

void countLostOutput() { lost.fetch_add(1, std::memory_order_relaxed); }

int lostOutputs() { return lost.load(std::memory_order_relaxed); }

}  // namespace NV
