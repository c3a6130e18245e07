/*
 * Evaluates a fuzzy rule base: input numbers become membership degrees, degrees become rule
 * strengths, strengths activate the functions of the output sets, and defuzzification turns each
 * output set into one number. Sets must be added before the rules that name them, because adding a
 * rule resolves its names into bindings at once. The rule list and the two binding lists run in
 * parallel, indexed by rule. The node path rebuilds the whole model from its inputs for each
 * calculation, while the text path fills the same lists through the same add methods. Errors are
 * thrown as exception pointers.
 */
#include "FuzzyModel.h"

#include "FuzzyRule.h"
#include "ObjectParser.h"
#include "fuzzy_shapes.h"
#include "min_max_models.h"
#include "model_text.h"
#include <limits>

namespace NV {

namespace {

// Passes a null reference through unchanged, so that add_fuzzy_set can report it as an error
// instead of clone() being called on nothing.
ObjectRef copyOf(const ObjectRef &value) { return value.get() ? value->clone() : value; }

[[noreturn]] void fail(const std::string &message, const char *file, int line) {
   throw new GeneralException(message, file, line);
}

}  // namespace

FuzzyModel::FuzzyModel(std::string nodeName, const ParameterSet &params) : BufferedNode(std::move(nodeName), params) {
   rulesID = addInput("RULES");
   antecedentSetsID = addInput("ANTECEDENT_SETS");
   consequentSetsID = addInput("CONSEQUENT_SETS");
   inputID = addInput("INPUT");
   outputID = addOutput("OUTPUT");
   modelID = addOutput("MODEL");
}

FuzzyModel::FuzzyModel() : BufferedNode("INVALID", ParameterSet()) {}

// Clones the sets first and then adds the rules afresh, which binds them to the cloned functions.
// Copying the bindings instead would make this model push its strengths into the functions of the
// other one.
FuzzyModel::FuzzyModel(const FuzzyModel &other) : BufferedNode("INVALID", ParameterSet()) {
   for (const ObjectRef &set : other.inputSets) inputSets.push_back(set->clone());
   for (const ObjectRef &set : other.outputSets) outputSets.push_back(set->clone());
   for (const ObjectRef &rule : other.rules) add_fuzzy_rule(rule->clone());
}

// The lists go together: bindings hold positions in the set lists and are looked up by rule
// number, so emptying just some of them would leave stale indexes.
void FuzzyModel::clear() {
   rules.clear();
   outputSets.clear();
   inputSets.clear();
   antecedents.clear();
   consequents.clear();
}

void FuzzyModel::reset() {
   clear();
   BufferedNode::reset();
}

// Keeps the reference it is given without copying. Evaluation writes inference values into the
// set's functions, which is why calculate passes copies. A null reference and an object of another
// type end in the same error.
void FuzzyModel::add_fuzzy_set(ObjectRef set, int kind) {
   if (!dynamic_cast<FuzzySet *>(set.get())) fail("NULL SET", __FILE__, __LINE__);
   if (kind == FUZZY_INPUT_SET)
      inputSets.push_back(set);
   else if (kind == FUZZY_OUTPUT_SET)
      outputSets.push_back(set);
   else
      fail("UNKNOWN SET TYPE", __FILE__, __LINE__);
}

// With duplicate names the first set wins. A missing name gives nullptr, while an unknown kind
// throws.
FuzzySet *FuzzyModel::find_set_named(const std::string &setName, int kind) {
   if (kind != FUZZY_INPUT_SET && kind != FUZZY_OUTPUT_SET) fail("UNKNOWN SET TYPE", __FILE__, __LINE__);
   for (const ObjectRef &set : kind == FUZZY_INPUT_SET ? inputSets : outputSets) {
      FuzzySet &s = object_cast<FuzzySet>(set);
      if (s.get_name() == setName) return &s;
   }
   return nullptr;
}

// Resolves both parts of the rule before it touches any list, so a name that cannot be found
// leaves the model's lists unchanged.
void FuzzyModel::add_fuzzy_rule(ObjectRef rule) {
   FuzzyRule &r = object_cast<FuzzyRule>(rule);
   // Rules are numbered from 1 in the order they are added; the number the rule came with is
   // overwritten below.
   const std::size_t n = rules.size() + 1;
   auto bind = [&](const FuzzyRule::Pairs &pairs, int kind) {
      const Vector<ObjectRef> &sets = kind == FUZZY_INPUT_SET ? inputSets : outputSets;
      std::vector<Binding> bound;
      for (const auto &[variable, value] : pairs) {
         const FuzzySet *named = find_set_named(variable, kind);
         if (!named) fail("SET NOT FOUND (" + variable + ")", __FILE__, __LINE__);
         // Turns the found set back into its position, which evaluate uses to pick the input
         // value. The search needs no bound because the set was found in this same list.
         std::size_t at = 0;
         while (sets[at].get() != named) at++;
         FuzzySet &set = object_cast<FuzzySet>(sets[at]);
         // An unknown function name throws inside the lookup. The binding keeps this reference
         // beside the raw pointer, so the pointer stays valid as long as the binding lives.
         ObjectRef function = set.get_member_functions()[set.find_function_by_index(value)];
         bound.push_back({function, &object_cast<FuzzyFunction>(function), at});
      }
      return bound;
   };
   std::vector<Binding> ifPart = bind(r.get_antecedant_part(), FUZZY_INPUT_SET);
   std::vector<Binding> thenPart = bind(r.get_consequent_part(), FUZZY_OUTPUT_SET);
   // Evaluation gives each antecedent one place per input set.
   if (ifPart.size() > inputSets.size())
      fail("RULE " + std::to_string(n) + " HAS " + std::to_string(ifPart.size()) + " ANTECEDENTS FOR " +
               std::to_string(inputSets.size()) + " INPUT SETS",
           __FILE__, __LINE__);
   r.set_rule_number(static_cast<int>(n));
   antecedents.push_back(std::move(ifPart));
   consequents.push_back(std::move(thenPart));
   rules.push_back(rule);
}

// Expects one rule for each combination of input functions: sets of 2 and 3 functions need 2 * 3 =
// 6 rules. Just the number is compared, not which combinations the rules cover.
void FuzzyModel::verify_rules() {
   unsigned long long expected = 1;
   for (const ObjectRef &set : inputSets) {
      const unsigned long long count = static_cast<unsigned long long>(object_cast<FuzzySet>(set).get_function_count());
      // Stops at the largest value instead of wrapping round, since a wrapped product could match
      // the rule count by chance. A set without functions makes the product 0, and the test for 0
      // also guards the division.
      expected = count != 0 && expected > std::numeric_limits<unsigned long long>::max() / count
                     ? std::numeric_limits<unsigned long long>::max()
                     : expected * count;
   }
   if (rules.size() != expected)
      fail("NUMBER OF RULES INCORRECT " + std::to_string(rules.size()) + " INSTEAD OF " + std::to_string(expected),
           __FILE__, __LINE__);
}

// Returns a reference to the model's own result vector, which the next evaluation overwrites; a
// caller that keeps the values must copy them.
Vector<float> &FuzzyModel::evaluate(Vector<float> &inputs) {
   if (inputs.size() != inputSets.size()) fail("NOT ENOUGH INPUT VARIABLES", __FILE__, __LINE__);
   // Strengths are appended during the run, so values left from an earlier evaluation would
   // otherwise count again.
   for (const ObjectRef &set : inputSets) object_cast<FuzzySet>(set).reset_inference_values();
   for (const ObjectRef &set : outputSets) object_cast<FuzzySet>(set).reset_inference_values();
   for (std::size_t r = 0; r < rules.size(); r++) {
      // A set the rule does not name places no constraint: full membership.
      memberships.assign(inputSets.size(), 1.0f);
      // Degrees are packed in antecedent order, not by set: two antecedents among three input sets
      // give {d0, d1, 1}. The check in add_fuzzy_rule keeps k within the vector.
      std::size_t k = 0;
      for (const Binding &b : antecedents[r]) memberships[k++] = b.function->evaluate(inputs[b.set]);
      const float strength = conjunction(memberships);
      // A function named by several rules collects one strength from each, for example {0.3, 0.7},
      // which the disjunction below reduces to a single activation; a maximum gives 0.7.
      for (const Binding &b : consequents[r]) b.function->push_inference_value(strength);
   }
   for (const ObjectRef &set : outputSets)
      for (const ObjectRef &member : object_cast<FuzzySet>(set).get_member_functions()) {
         FuzzyFunction &f = object_cast<FuzzyFunction>(member);
         // A function that no rule names is not activated.
         const float activation = f.get_inference_values().empty() ? 0.0f : disjunction(f.get_inference_values());
         // The collected strengths can be dropped just now, after the disjunction has read them.
         // The single value left is what defuzzification and later clones see.
         f.reset_inference_values();
         f.push_inference_value(activation);
      }
   return defuzzification();
}

void FuzzyModel::calculate(int output_id, int count, Buffer &out) {
   try {
      // Starts from an empty model, because otherwise the sets and rules of the previous
      // calculation would stay and the new ones would be added to them.
      clear();
      ObjectRef rulesIn = getInput(rulesID, count);
      ObjectRef antecedentSets = getInput(antecedentSetsID, count);
      ObjectRef consequentSets = getInput(consequentSetsID, count);
      ObjectRef input = getInput(inputID, count);
      // Sets go in before rules, which are bound as they arrive. Copies are taken so that
      // evaluation and rule numbering do not alter the objects on the inputs.
      for (const ObjectRef &set : object_cast<Vector<ObjectRef>>(antecedentSets))
         add_fuzzy_set(copyOf(set), FUZZY_INPUT_SET);
      for (const ObjectRef &set : object_cast<Vector<ObjectRef>>(consequentSets))
         add_fuzzy_set(copyOf(set), FUZZY_OUTPUT_SET);
      for (const ObjectRef &rule : object_cast<Vector<ObjectRef>>(rulesIn)) add_fuzzy_rule(copyOf(rule));
      verify_rules();
      Vector<float> &values = evaluate(object_cast<Vector<float>>(input));
      // The result vector is reused, so the buffer gets a clone. The model output is cloned after
      // evaluation, and an id that matches neither is left to a derived class.
      if (output_id == outputID) out[count] = values.clone();
      else if (output_id == modelID) out[count] = clone();
   } catch (BaseException *e) {
      // Adds context to the caught exception instead of replacing it, so the original message is
      // still reported.
      throw e->add(new GeneralException("Exception caught while processing FuzzyModel", __FILE__, __LINE__));
   }
}

// Empty input must fail here because minimumOf reads the first value unconditionally. A model
// without input sets but with a rule ends up here.
float FuzzyModel::minimumConjunction(Vector<float> &values) {
   if (values.empty()) fail("Conjunction values vector empty", __FILE__, __LINE__);
   return fuzzy::minimumOf(values.data(), values.size());
}

float FuzzyModel::maximumDisjunction(Vector<float> &values) {
   if (values.empty()) fail("Disjunction values vector empty", __FILE__, __LINE__);
   return fuzzy::maximumOf(values.data(), values.size());
}

// Gives one number per output set, in set order: the mean of the functions' centroids weighted by
// their areas. Without output sets the result is empty.
Vector<float> &FuzzyModel::centroidDefuzzification() {
   result.clear();
   for (const ObjectRef &set : outputSets) {
      fuzzy::CentroidSum sum;
      for (const ObjectRef &member : object_cast<FuzzySet>(set).get_member_functions()) {
         const FuzzyFunction &f = object_cast<FuzzyFunction>(member);
         sum.add(f.get_area(), f.get_center_of_gravity());
      }
      result.push_back(sum.value());
   }
   return result;
}

void FuzzyModel::print_sets(std::ostream &out) const {
   out << "INPUT SETS" << std::endl;
   for (const ObjectRef &set : inputSets) out << set << std::endl;
   out << "OUTPUT SETS" << std::endl;
   for (const ObjectRef &set : outputSets) out << set << std::endl;
}

void FuzzyModel::print_rules(std::ostream &out) const {
   for (const ObjectRef &rule : rules) object_cast<FuzzyRule>(rule).print_rule(out);
}

// Writes the sets ahead of the rules, the order readModel depends on to bind each rule as soon as
// it is read.
void FuzzyModel::printModel(std::ostream &out, const std::string &type) const {
   out << "<" << type << " " << std::endl;
   for (const ObjectRef &set : inputSets) out << "<InputSet " << set << " >" << std::endl;
   for (const ObjectRef &set : outputSets) out << "<OutputSet " << set << " >" << std::endl;
   for (const ObjectRef &rule : rules) out << "<Rule " << rule << " >" << std::endl;
   out << " >" << std::endl;
}

// Adds to whatever the model already holds and does not call verify_rules, so a text model with
// fewer rules than combinations is accepted.
void FuzzyModel::readModel(std::istream &in, const std::string &type) {
   readItems(in, type, [&](const std::string &key) {
      if (key != "InputSet" && key != "OutputSet" && key != "Rule") return false;
      ObjectRef item;
      in >> item;
      // The key was known, so this returns true even though reading failed, and nothing half-read
      // is added.
      if (!in) return true;
      if (key == "Rule")
         add_fuzzy_rule(item);
      else
         add_fuzzy_set(item, key == "InputSet" ? FUZZY_INPUT_SET : FUZZY_OUTPUT_SET);
      return true;
   });
}

InferenceModel::InferenceModel(std::string nodeName, const ParameterSet &params)
    : FuzzyModel(std::move(nodeName), params) {
   outputSetsID = addOutput("OUTPUT_SETS");
}

void InferenceModel::calculate(int output_id, int count, Buffer &out) {
   // The base must run first: it fills and activates the output sets that are copied below.
   FuzzyModel::calculate(output_id, count, out);
   if (output_id != outputSetsID) return;
   Vector<ObjectRef> *sets = Vector<ObjectRef>::alloc(outputSets.size());
   // Takes hold of the vector before the cloning starts, so it is released if a clone throws.
   ObjectRef held(sets);
   for (std::size_t i = 0; i < outputSets.size(); i++) (*sets)[i] = outputSets[i]->clone();
   out[count] = held;
}

static int dummy_object_types_forModels =
    Object::addObjectType<GenericModel>("GenericModel", new ObjectFactory<GenericModel>("GenericModel")) +
    Object::addObjectType<InferenceModel>("InferenceModel", new ObjectFactory<InferenceModel>("InferenceModel"));

}  // namespace NV
