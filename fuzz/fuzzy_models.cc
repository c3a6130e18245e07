// Feeds arbitrary bytes to the generic object reader with the fuzzy-logic
// types registered. Whatever is read is copied, printed and read back;
// functions and sets are evaluated, and models are evaluated on inputs of
// every length up to one past their input sets. Any reported failure is
// fine; crashes, leaks, hangs and huge allocations are not.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "FuzzyModel.h"
#include "FuzzyRule.h"
#include "FuzzySet.h"
#include "read_object.h"

namespace {

using NV::fuzz::attempt;
using NV::fuzz::readObject;

const float kProbes[] = {-1e30f, -1, 0, 0.5f, 1, 2.5f, 10, 1e30f, std::numeric_limits<float>::quiet_NaN()};

void evaluate(NV::Object *o) {
   if (auto *f = dynamic_cast<NV::FuzzyFunction *>(o)) {
      for (float x : kProbes) f->evaluate(x);
      f->get_area();
      f->get_center_of_gravity();
   } else if (auto *set = dynamic_cast<NV::FuzzySet *>(o)) {
      for (float x : kProbes) attempt([&] { set->get_all_membership_evaluation(x); });
      attempt([&] { set->get_membership_evaluation("A", 1); });
   } else if (auto *rule = dynamic_cast<NV::FuzzyRule *>(o)) {
      std::ostringstream prose;
      rule->print_rule(prose);
   } else if (auto *model = dynamic_cast<NV::FuzzyModel *>(o)) {
      attempt([&] { model->verify_rules(); });
      for (std::size_t n = 0; n <= model->get_input_sets().size() + 1; n++)
         for (float x : kProbes) {
            NV::Vector<float> in(n, x);
            attempt([&] { model->evaluate(in); });
         }
   }
}

void rereadPrint(const NV::ObjectRef &o) {
   std::ostringstream text;
   o->printOn(text);
   readObject(text.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
   NV::ObjectRef o;
   attempt([&] { o = readObject(std::string(reinterpret_cast<const char *>(data), size)); });
   if (!o.get()) return 0;
   attempt([&] { evaluate(o.get()); });
   attempt([&] { evaluate(o->clone().get()); });
   attempt([&] { rereadPrint(o); });
   return 0;
}
