#ifndef NV_SETS_H
#define NV_SETS_H

#include <istream>
#include <ostream>
#include <string>

#include "Vector.h"
#include "covariance.h"
#include "gaussian.h"
#include "gmm.h"
#include "mean.h"
#include "model_text.h"

namespace NV {

// A numbered list of shared parameters: an element's ID is its position.
// Elements are only ever appended, so an ID stays valid until the set is
// read again. The count the text form writes is the list's length, and a
// text whose count disagrees with its list is refused, so no ID can point
// past the list.
template <class T, class Names>
class SharedSet : public Object {
 protected:
   Vector<RCPtr<T>> list;

 public:
   int size() const { return static_cast<int>(list.size()); }

   // The ID of the very object the handle holds; appended when new.
   int getIDFor(RCPtr<T> element) {
      for (std::size_t i = 0; i < list.size(); i++)
         if (list[i].get() == element.get()) return static_cast<int>(i);
      list.push_back(element);
      return static_cast<int>(list.size()) - 1;
   }

   RCPtr<T> getPtrFor(int id) const {
      if (id < 0 || static_cast<std::size_t>(id) >= list.size())
         throw new GeneralException(Names::invalid, __FILE__, __LINE__);
      return list[id];
   }

   // The list opens with "Vector", a word the vector reader always accepts.
   void printOn(std::ostream &out) const override {
      out << "<" << Names::type << " " << std::endl;
      out << "<" << Names::list << " <Vector";
      for (const RCPtr<T> &element : list) out << " " << element;
      out << " > >" << std::endl;
      out << "<" << Names::count << " " << list.size() << ">" << std::endl;
      out << ">" << std::endl;
   }

   void readFrom(std::istream &in) override {
      const std::string type = Names::type;
      bool counted = false;
      int count = 0;
      readItems(in, type, [&](const std::string &key) {
         if (key == Names::list) {
            in >> list;
         } else if (key == Names::count) {
            in >> count;
            counted = true;
         } else {
            return false;
         }
         return true;
      });
      if (counted && (count < 0 || static_cast<std::size_t>(count) != list.size()))
         throw new ParsingException(type + "::readFrom : Parse error trying to build " + Names::count);
   }
};

template <class T, class Names>
std::istream &operator>>(std::istream &in, SharedSet<T, Names> &set) {
   return readTyped(in, set, Names::type);
}

struct CovarianceSetNames {
   static constexpr const char *type = "CovarianceSet", *list = "covariances", *count = "nb_covariances",
                               *invalid = "Invalid covariance ID";
};
struct MeanSetNames {
   static constexpr const char *type = "MeanSet", *list = "means", *count = "nb_means", *invalid = "Invalid mean ID";
};
struct GaussianSetNames {
   static constexpr const char *type = "GaussianSet", *list = "gaussians", *count = "nb_gaussians",
                               *invalid = "Invalid gaussian ID";
};
struct GMMSetNames {
   static constexpr const char *type = "GMMSet", *list = "gmms", *count = "nb_gmms", *invalid = "Invalid gmm ID";
};

class CovarianceSet : public SharedSet<Covariance, CovarianceSetNames> {};

class MeanSet : public SharedSet<Mean, MeanSetNames> {};

class GaussianSet : public SharedSet<Gaussian, GaussianSetNames> {
 public:
   // Every Gaussian names its mean and covariance by ID; new ones are appended.
   void toIDs(MeanSet &means, CovarianceSet &covariances);
   // Every Gaussian in ID form takes its mean and covariance back by handle.
   void toPtrs(const MeanSet &means, const CovarianceSet &covariances) const;
};

class GMMSet : public SharedSet<GMM, GMMSetNames> {
 public:
   void toIDs(GaussianSet &gaussians);
   void toPtrs(const GaussianSet &gaussians) const;
};

}  // namespace NV

#endif
