#ifndef NV_LOST_OUTPUT_H
#define NV_LOST_OUTPUT_H

namespace NV {

// Sinks that lose data where they cannot fail the run (a writer thread, a
// destructor) say so on standard error and count it here; the runner then
// ends with exit status 1 once every document has finished.
void countLostOutput();
int lostOutputs();

}  // namespace NV

#endif
