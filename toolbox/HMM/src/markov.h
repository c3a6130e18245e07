#ifndef NV_MARKOV_H
#define NV_MARKOV_H

// Markov chains on row-major n x n float matrices, where entry (i, j) is the
// probability of state i right after state j.

#include <cstddef>
#include <vector>

namespace NV {

// The share of the steps leaving state j that go to state i, raised to
// threshold. A state that is never left has 0 / 0, NaN, in its column:
// nothing is known of where it goes. Every state is below n.
std::vector<float> transitionFrequencies(const std::vector<int> &states, std::size_t n, float threshold);

// One step of forward filtering: the probabilities of the n states after a
// frame, from those after the frame before (null for the first frame, where
// every state is as likely), the transition matrix and the frame's
// likelihoods. A floor of the smallest normal float keeps every state
// possible when no state explains the frame.
void filterStates(const float *previous, const float *matrix, const float *likelihoods, std::size_t n, float *out);

}  // namespace NV

#endif
