/*
 * Implements the training methods, each working on flat copies of the network's weights and
 * writing the final ones back at the end. Delta-bar-delta in its batch, mini-batch and weighted
 * forms shares one epoch loop and differs only in the functions passed to it. Every method
 * measures a trial step first and adopts it only if the error permits, so weights, gradient and
 * error must always advance together. Empty pattern lists return early and leave the network as it
 * was.
 */
#include "Training.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "BaseException.h"

namespace NV {

namespace {

int countWeights(FFNet *net) {
   int W = 0;
   Vector<RCPtr<FFLayer>> &layers = net->getLayers();
   for (std::size_t k = 0; k < layers.size(); k++) W += layers[k]->getNbWeights();
   std::cerr << "found " << W << " weights\n";
   return W;
}

// W must be the count for this same network, as that many floats are read in a row from
// getWeights().
Array<float> weightsOf(FFNet *net, int W) {
   Array<float> w(W);
   std::copy(net->getWeights(), net->getWeights() + W, w.begin());
   return w;
}

// Prints the mean error per pattern and output: a total of 12 over 3 patterns and 2 outputs shows
// as 2.
void printProgress(double E, std::size_t N, FFNet *net) {
   std::cout << E / static_cast<double>(N) / net->getTopo().back() << "\t" << N << std::endl;
}

// A trial is taken only when its error is a number no higher than the
// current one: a step into overflow must not pass for an improvement.
bool worse(double trial, double current) { return !std::isfinite(trial) || trial > current; }

[[noreturn]] void noFiniteStep(const char *method) {
   throw new GeneralException(std::string(method) + " found no step whose error is a number", __FILE__, __LINE__);
}

// A rejected epoch is retried with smaller rates; once no rate can still
// shrink towards an acceptable step, retrying would never end. The smallest
// subnormal times a decrease above 0.5 rounds back to itself.
bool canBackOff(const Array<float> &rate, float decrease) {
   // A factor of 1 or more, a negative one or NaN cannot shrink a rate, so the first rejection
   // ends the retries.
   if (!(decrease < 1.0f) || !(decrease >= 0.0f)) return false;
   for (float r : rate)
      if (r != 0.0f && std::isfinite(r) && r * decrease != r) return true;
   return false;
}

void adaptRates(Array<float> &rate, const Array<double> &gT, const Array<double> &g, float increase, float decrease) {
   for (std::size_t i = 0; i < rate.size(); i++) {
      // Each weight has its own rate, which grows while the gradient keeps its sign and shrinks
      // when it flips. With factors 1.04 and 0.6, a rate of 0.1 becomes 0.104 or 0.06. A zero
      // product counts as agreement.
      rate[i] *= gT[i] * g[i] >= 0 ? increase : decrease;
      if (static_cast<double>(rate[i]) < 1e-58) rate[i] = 0;
   }
}

// The epoch loop shared by every delta-bar-delta form: gradient(w, g, E)
// evaluates the whole set at the start, trial(w, g, rate, wT, gT, ET) makes
// one epoch's trial weights with their gradient and error.
template <class Gradient, class Trial>
void deltaBarDelta(FFNet *net, std::size_t N, int W, int nbEpochs, float learnRate, float increase, float decrease,
                   bool sign, Gradient gradient, Trial trial) {
   Array<float> rate(W, learnRate), w = weightsOf(net, W), wT(W);
   Array<double> g(W), gT(W);
   double E = 0, ET = 0;
   gradient(w, g, E);
   // Only accepted epochs use up the count; a rejected one is retried from the same w with smaller
   // rates.
   for (int left = nbEpochs; left > 0;) {
      if (sign)
         for (double &x : g) x = x > 0 ? 1 : (x < 0 ? -1 : 0);
      trial(w, g, rate, wT, gT, ET);
      if (worse(ET, E)) {
         rate *= decrease;
         std::cerr << "backing off\n";
         if (!canBackOff(rate, decrease)) {
            // Stopping on a finite but higher error is a normal end that keeps the last accepted
            // weights. An error that is not a number throws instead.
            if (!std::isfinite(ET)) noFiniteStep("Delta-bar-delta");
            break;
         }
         continue;
      }
      // Needs both the old and the new gradient, so it runs before g is overwritten.
      adaptRates(rate, gT, g, increase, decrease);
      printProgress(E, N, net);
      E = ET;
      g = gT;
      w = wT;
      left--;
   }
   net->setWeights(w.data());
}

// The whole set as one batch: a step against the gradient scaled by a.
template <class Gradient>
auto batchStep(float a, Gradient gradient) {
   return [a, gradient](const Array<float> &w, const Array<double> &g, const Array<float> &rate, Array<float> &wT,
                        Array<double> &gT, double &ET) {
      // Always starts from the accepted w, so a rejected trial leaves nothing to undo.
      for (std::size_t i = 0; i < w.size(); i++) wT[i] = static_cast<float>(w[i] - g[i] * (rate[i] * a));
      gradient(wT, gT, ET);
   };
}

}  // namespace

void TrainingDeltaBarDelta::train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout, int nbEpochs,
                                  float learnRate, float increase, float decrease, int nbSets, bool sign) {
   if (nbSets < 1) throw new GeneralException("The number of pattern sets must be at least 1", __FILE__, __LINE__);
   std::cerr << "training\n";
   const int W = countWeights(net);
   const std::size_t N = tin.size();
   if (N == 0) return;
   // Averages the summed gradient, so 200 patterns scale the step by 0.005. A sign carries no sum,
   // hence the factor 1.
   const float a = sign ? 1.0f : static_cast<float>(1.0 / static_cast<double>(N));
   auto whole = [&](const Array<float> &w, Array<double> &g, double &E) { net->calcGradient(tin, tout, w, g, E); };
   if (nbSets == 1) {
      deltaBarDelta(net, N, W, nbEpochs, learnRate, increase, decrease, sign, whole, batchStep(a, whole));
      return;
   }

   // Random mini-batches: each moves the weights by the gradient of the one
   // before it, which carries over from epoch to epoch.
   Array<double> gB(W, 0.0);
   std::vector<std::size_t> remaining, kept;
   std::vector<float *> bin, bout;
   auto miniBatches = [&](const Array<float> &w, const Array<double> &, const Array<float> &rate, Array<float> &wT,
                          Array<double> &gT, double &ET) {
      // The trial walks through the batches on its own copy, while gT and ET add up over all of
      // them at the successive weights.
      wT = w;
      ET = 0;
      for (double &x : gT) x = 0;
      remaining.clear();
      for (std::size_t p = 0; p < N; p++) remaining.push_back(p);
      for (int s = 0; s < nbSets; s++) {
         // In the very first batch gB is still zero, so the weights do not move yet.
         for (int i = 0; i < W; i++) wT[i] = static_cast<float>(wT[i] - gB[i] * (rate[i] * a));
         bin.clear();
         bout.clear();
         kept.clear();
         for (std::size_t p : remaining) {
            // Spreads the patterns evenly: with 3 sets the chances are 1/3, then 1/2 of the rest,
            // then 1. The last set takes everything left, so each pattern is used exactly once per
            // trial.
            if (std::rand() % (nbSets - s) == 0) {
               bin.push_back(tin[p]);
               bout.push_back(tout[p]);
            } else {
               kept.push_back(p);
            }
         }
         remaining.swap(kept);
         double EB = 0;
         net->calcGradient(bin, bout, wT, gB, EB);
         ET += EB;
         gT += gB;
      }
   };
   deltaBarDelta(net, N, W, nbEpochs, learnRate, increase, decrease, sign, whole, miniBatches);
}

void TrainingWeightDeltaBarDelta::train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout,
                                        std::vector<float *> tweight, int nbEpochs, float learnRate, float increase,
                                        float decrease) {
   const int W = countWeights(net);
   if (tin.empty()) return;
   auto whole = [&](const Array<float> &w, Array<double> &g, double &E) {
      net->weightedCalcGradient(tin, tout, tweight, w, g, E);
   };
   // The factor 1 leaves the weighted gradient as a sum, so the step is not divided by the number
   // of patterns.
   deltaBarDelta(net, tin.size(), W, nbEpochs, learnRate, increase, decrease, false, whole, batchStep(1.0f, whole));
}

void TrainingQProp::train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout, int nbEpochs,
                          float learnRate) {
   std::cerr << "WARNING: This implementation of Quickprop doesn't work yet!" << std::endl;
   const int W = countWeights(net);
   const std::size_t N = tin.size();
   if (N == 0) return;
   Array<float> w = weightsOf(net, W), wT(W);
   Array<double> g(W), gT(W), gP(W, 0.0), dP(W, 0.0), d(W);
   double E = 0, ET = 0;
   const double rate = learnRate;
   net->calcGradient(tin, tout, w, g, E);
   for (int epoch = 0; epoch < nbEpochs; epoch++) {
      for (int i = 0; i < W; i++) {
         const double dg = g[i] - gP[i];
         // Secant step towards a zero gradient: if a step of -0.5 took it from 2 to 1, another
         // -0.5 is proposed. Nearly equal gradients would make the quotient explode, so they give
         // 0.
         d[i] = std::fabs(dg) > 1e-8 ? -(g[i] * dP[i]) / dg : 0;
         // In the first epoch gP and dP are zero, so this plain gradient term supplies the whole
         // step.
         if (g[i] * gP[i] <= 0) d[i] -= rate * g[i];
         wT[i] = static_cast<float>(w[i] + d[i]);
      }
      net->calcGradient(tin, tout, wT, gT, ET);
      // If the secant step raises the error, plain gradient steps from w are tried, halving the
      // rate until one is acceptable.
      for (float r = learnRate; worse(ET, E); r = 0.5f * r) {
         for (int i = 0; i < W; i++) wT[i] = static_cast<float>(w[i] - g[i] * r);
         net->calcGradient(tin, tout, wT, gT, ET);
         // A zero step gives the current error back; past it nothing is left to try.
         if (worse(ET, E) && (r == 0.0f || !std::isfinite(r))) noFiniteStep("QuickProp");
      }
      printProgress(E, N, net);
      dP = d;
      gP = g;
      E = ET;
      g = gT;
      w = wT;
   }
   net->setWeights(w.data());
}

void TrainingSCG::train(FFNet *net, std::vector<float *> tin, std::vector<float *> tout, int maxSteps, float sigma,
                        float lambda) {
   std::cerr << "WARNING: This is still experimental" << std::endl;
   const int W = countWeights(net);
   const std::size_t N = tin.size();
   if (N == 0) return;
   Array<float> w = weightsOf(net, W), g(W), gPlus(W), gT(W), s(W);
   Array<double> grad(W);
   double E = 0, ET = 0, unused = 0;
   auto gradientAt = [&](const Array<float> &at, Array<float> &out, double &err) {
      net->calcGradient(tin, tout, at, grad, err);
      for (int i = 0; i < W; i++) out[i] = static_cast<float>(grad[i]);
   };
   gradientAt(w, g, E);
   Array<float> p = -g, r = -g;
   int k = 1, failed = 0;
   float lambdaBar = 0, delta = 0;
   const float lambda0 = lambda;
   bool success = true;
   while (k < maxSteps) {
      const float p2 = p.norm2(), pNorm = std::sqrt(p2);
      if (success) {
         // Scales the probe so that its length is sigma whatever the size of p. The gradient
         // difference along it then approximates the Hessian times p without computing the
         // Hessian.
         const float sigmaK = sigma / pNorm;
         gradientAt(w + p * sigmaK, gPlus, unused);
         s = (gPlus - g) * (1 / sigmaK);
         delta = p * s;
      }
      // After a rejection the curvature is not measured again; only the change in damping since
      // the last trial is added.
      s += p * (lambda - lambdaBar);
      delta += (lambda - lambdaBar) * p2;
      // Raises the damping until the curvature is positive, since alpha divides by delta. With p2
      // = 1, lambda = 0.1 and delta = -0.5, lambda becomes 1.2 and delta 0.6.
      if (delta <= 0) {
         std::cerr << "Hessian not positive definite\n";
         s += p * (lambda - 2 * delta / p2);
         lambdaBar = 2 * (lambda - delta / p2);
         delta = lambda * p2 - delta;
         lambda = lambdaBar;
      }
      const float mu = p * r, alpha = mu / delta;
      gradientAt(w + p * alpha, gT, ET);
      // Ratio of the actual error drop to the one the quadratic model predicts. With mu = 2 and
      // delta = 4 the prediction is 0.5, so a drop of 0.25 gives 0.5. A negative value means the
      // error rose.
      const float Delta = static_cast<float>(static_cast<double>(2 * delta) * (E - ET) / static_cast<double>(mu * mu));
      if (Delta >= 0) {
         w += p * alpha;
         const Array<float> rOld = r;
         E = ET;
         g = gT;
         r = -gT;
         lambdaBar = 0;
         success = true;
         failed = 0;
         std::cout << E / static_cast<double>(N) / net->getTopo().back() << "\t" << Delta << "\t" << lambda << "\t"
                   << pNorm << "\t" << alpha << "\t" << std::endl;
         // After every W accepted steps the search restarts along the steepest descent with the
         // initial damping.
         if (k % W == 0) {
            p = r;
            k++;
            lambda = lambda0;
            lambdaBar = 0;
            std::cerr << "restarting\n";
            continue;
         }
         // Uses the residual from before the step, which is why rOld was saved; mu also still
         // belongs to the old direction.
         const float beta = (r * r - r * rOld) / mu;
         p = r + p * beta;
         if (Delta >= 0.75f && static_cast<double>(lambda) > 1e-100) lambda = 0.5f * lambda;
         k++;
      } else {
         // Records the damping already contained in delta, so the next pass adds only the
         // increase.
         lambdaBar = lambda;
         success = false;
         if (++failed >= maxFailedSteps) break;
      }
      // A poor match with the model raises the damping, which shortens the next step. Ratios from
      // 0.25 up to 0.75 leave it alone.
      if (Delta < 0.25f && static_cast<double>(lambda) < 1e200) lambda = 4 * lambda;
      // A zero gradient would give a zero direction, and the next probe divides by its length.
      if (r.norm() == 0) break;
   }
   net->setWeights(w.data());
}

}  // namespace NV
