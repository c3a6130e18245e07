#ifndef NV_PF_ASSOCIATION_H
#define NV_PF_ASSOCIATION_H

// Which tracked source each of a frame's candidates belongs to. Every way of
// giving each candidate a false alarm, a new source or one of the filters,
// with no filter given to two candidates, is a hypothesis; its weight is the
// product of one factor per candidate. The answer is each candidate's
// marginal probability of each choice.

#include <cstddef>
#include <span>
#include <vector>

namespace NV {

// Choices of a candidate, in order: false alarm, new source, filter 0, ...
constexpr int falseAlarm = 0;
constexpr int newSource = 1;
constexpr int firstFilter = 2;

// Hypotheses enumerated per frame at most. Beyond that the least likely
// filter choices (relative to each candidate's best) are left out until the
// rest fit; their probability is then 0.
constexpr std::size_t maxHypotheses = 1 << 16;

// strength[j]: the probability that candidate j is a real source (taken
// within [0, 1]); likelihood[m][j]: filter m's probability of candidate j.
// Answers one row per candidate of M + 2 probabilities summing to 1.
std::vector<std::vector<float>> associate(std::span<const float> strength,
                                          const std::vector<std::vector<float>> &likelihood,
                                          std::size_t cap = maxHypotheses);

}  // namespace NV

#endif
