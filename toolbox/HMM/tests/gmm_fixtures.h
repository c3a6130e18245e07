/*
 * Builds small mixtures with chosen parameters for tests, as text or as an object. The object is
 * made by reading that text back, so both forms go through the same format and the GMM reader.
 */
#ifndef NV_HMM_GMM_FIXTURES_H
#define NV_HMM_GMM_FIXTURES_H

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectRef.h"
#include "frames_fixture.h"
#include "gmm.h"

namespace NV::test {

// One Gaussian of a real-mode mixture: mean, inverse variances, log weight.
struct Component {
   // Both vectors need the same length, since a single dimension is written for the two.
   std::vector<double> mean, inverse;
   double logWeight;
   int count = 10;
};

// The text of a real-mode mixture with exactly these values.
inline std::string mixtureText(const std::vector<Component> &components) {
   std::ostringstream t;
   // Seventeen significant digits bring a double back unchanged when the text is read.
   t << std::setprecision(17);
   // The first component sets the dimension for all, so the others must match it; an empty list
   // gives dimension 0.
   const std::size_t d = components.empty() ? 0 : components[0].mean.size();
   t << "<GMM <nb_gaussians " << components.size() << " > <mode 0 > <nb_frames_aligned 100 > <dimensions " << d
     << " > <apriori <Vector";
   for (const Component &c : components) t << " " << c.logWeight;
   t << " > > <gaussians <Vector";
   for (const Component &c : components) {
      t << " <Gaussian <dimension " << d << " > <accum_count " << c.count << " > <mean <Mean <dimension " << d
        << " > <mode 1 > <data";
      for (double m : c.mean) t << " " << m;
      t << " > > > <covariance <DiagonalCovariance <dimension " << d << " > <mode 3 > <data";
      for (double v : c.inverse) t << " " << v;
      t << " > > > >";
   }
   t << " > > >";
   return t.str();
}

inline RCPtr<GMM> mixture(const std::vector<Component> &components) {
   std::istringstream in(mixtureText(components));
   RCPtr<GMM> gmm(new GMM);
   in >> *gmm;
   return gmm;
}

}  // namespace NV::test

#endif
