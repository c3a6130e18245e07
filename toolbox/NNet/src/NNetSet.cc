/*
 * Holds one network per class id, the id being the network's index in the set. Building, choosing
 * and training all go through split, which sorts the patterns by id so that each network sees only
 * its own share. Running a network writes into one scratch buffer shared by the whole set, so
 * allocateScratch has to follow every change to the list of networks. The stream operators give
 * the set its text form.
 */
#include "NNetSet.h"

#include <algorithm>
#include <iostream>

#include "ObjectParser.h"
#include "Training.h"
#include "model_text.h"

namespace NV {

namespace {

// Returns a pointer because exceptions are thrown by pointer here, so handlers must catch them
// that way. Callers pass __LINE__ to report the place of the throw, not this one.
GeneralException *setError(const std::string &message, int line) {
   return new GeneralException("NNetSet: " + message, __FILE__, line);
}

std::ostream &operator<<(std::ostream &out, const std::vector<RCPtr<FFNet>> &list) {
   out << "<Vector ";
   for (const RCPtr<FFNet> &net : list) {
      out << " ";
      net->printOn(out);
   }
   // The space before the bracket keeps it apart from the last network's text.
   out << " > ";
   return out;
}

// Appends to the list without clearing it. A different type header returns with nothing appended,
// while damage after the header throws.
std::istream &operator>>(std::istream &in, std::vector<RCPtr<FFNet>> &list) {
   if (!isValidType(in, "Vector", false)) return in;
   while (true) {
      char ch = 0;
      in >> ch;
      // Tested before an element is read, so a vector with no networks is accepted.
      if (in && ch == '>') return in;
      if (!in) throw new GeneralException("Error reading vector: '>' expected", __FILE__, __LINE__);
      // The character already belongs to the next network and must be there when its own reader
      // starts.
      in.putback(ch);
      RCPtr<FFNet> element;
      in >> element;
      if (!in || !element.get()) throw new GeneralException("Error reading vector", __FILE__, __LINE__);
      list.push_back(element);
   }
}

}  // namespace

// One buffer serves all networks because it fits the largest: with 12 and 30 neurons it holds 30
// floats. An empty set gets a null buffer, which calc never reaches because getNet throws first.
void NNetSet::allocateScratch() {
   int size = 0;
   for (const RCPtr<FFNet> &net : networks) size = std::max(size, net->getNbNeurons());
   scratch.reset(networks.empty() ? nullptr : new float[size]);
}

// Sorts pointers, not pattern data, and keeps their order within a class. With two networks, ids
// {1, 0, 1} give class 0 the pattern 1 and class 1 the patterns 0 and 2. A class that no id names
// ends up with empty lists.
void NNetSet::split(const std::vector<int> &id, std::vector<float *> &tin, std::vector<float *> &tout,
                    std::vector<std::vector<float *>> &inById, std::vector<std::vector<float *>> &outById) const {
   const std::size_t n = networks.size();
   if (id.size() != tin.size() || tout.size() != tin.size())
      throw setError(std::to_string(tin.size()) + " input patterns, " + std::to_string(tout.size()) +
                         " output patterns and " + std::to_string(id.size()) + " ids",
                     __LINE__);
   inById.assign(n, {});
   outById.assign(n, {});
   for (std::size_t i = 0; i < tin.size(); i++) {
      if (id[i] < 0 || static_cast<std::size_t>(id[i]) >= n)
         throw setError("class id " + std::to_string(id[i]) + " outside 0.." + std::to_string(n) + "-1", __LINE__);
      inById[id[i]].push_back(tin[i]);
      outById[id[i]].push_back(tout[i]);
   }
}

NNetSet::NNetSet(int nbNets, const Vector<int> &topo, const Vector<std::string> &functions, std::vector<int> id,
                 std::vector<float *> &tin, std::vector<float *> &tout) {
   // Must come before resize, where a negative count would turn into a huge unsigned size.
   if (nbNets < 1) throw setError("a set needs at least one network", __LINE__);
   // split takes the range of allowed ids from networks.size(), so the empty slots have to exist
   // before it runs.
   networks.resize(nbNets);
   std::vector<std::vector<float *>> inById, outById;
   split(id, tin, tout, inById, outById);
   for (int k = 0; k < nbNets; k++) networks[k] = RCPtr<FFNet>(new FFNet(topo, functions, inById[k], outById[k]));
   allocateScratch();
}

NNetSet::NNetSet(std::vector<int> id, std::vector<float *> &tin, std::vector<float *> &tout, NNetSet *net1,
                 NNetSet *net2) {
   const std::size_t n = net1->networks.size();
   // The first set fixes the size of the result. A larger second set is accepted, and its surplus
   // networks are ignored.
   if (net2->networks.size() < n)
      throw setError("the second set holds " + std::to_string(net2->networks.size()) + " networks, the first " +
                         std::to_string(n),
                     __LINE__);
   std::cerr << "nbNets = " << n << "\n";
   networks.resize(n);
   std::cerr << "resized\n";
   std::cerr << "separating...\n";
   std::vector<std::vector<float *>> inById, outById;
   split(id, tin, tout, inById, outById);
   for (std::size_t k = 0; k < n; k++) {
      std::cerr << "net #" << k << "\n";
      FFNet &first = *net1->networks[k], &second = *net2->networks[k];
      const float e1 = first.totalError(inById[k], outById[k]);
      const float e2 = second.totalError(inById[k], outById[k]);
      // Copies the winner, so the new set shares no network object with either source. On equal
      // errors the second set's network wins.
      networks[k] = RCPtr<FFNet>(new FFNet(e1 < e2 ? first : second));
   }
   allocateScratch();
}

FFNet &NNetSet::getNet(int id) {
   if (id < 0 || static_cast<std::size_t>(id) >= networks.size())
      throw setError("no network for class id " + std::to_string(id) + " in a set of " +
                         std::to_string(networks.size()),
                     __LINE__);
   return *networks[id];
}

// The input length is not checked here, so callers compare it with getNbInputs() first, as
// NNetSetCalc does. Each call reuses the same scratch buffer.
float *NNetSet::calc(int id, const float *input) { return getNet(id).calc(input, scratch.get(), nullptr); }

void NNetSet::trainDeltaBar(std::vector<int> id, std::vector<float *> tin, std::vector<float *> tout, int nbEpochs,
                            double learnRate, double increase, double decrease) {
   std::cerr << "nbNets = " << networks.size() << "\n";
   std::cerr << "tata\n";
   std::cerr << "classification...\n";
   std::vector<std::vector<float *>> inById, outById;
   split(id, tin, tout, inById, outById);
   std::cerr << "low-level training...\n";
   // Trains in place, with one batch per epoch and the gradient's size kept (the final 1 and
   // false). A class without patterns returns from train at once with its network unchanged.
   for (std::size_t k = 0; k < networks.size(); k++)
      TrainingDeltaBarDelta::train(networks[k].get(), inById[k], outById[k], nbEpochs, static_cast<float>(learnRate),
                                   static_cast<float>(increase), static_cast<float>(decrease), 1, false);
}

void NNetSet::printOn(std::ostream &out) const {
   out << "<NNetSet " << std::endl;
   out << "<nets " << networks << ">" << std::endl;
   out << ">\n";
}

void NNetSet::readFrom(std::istream &in) {
   readItems(in, "NNetSet", [&](const std::string &key) {
      // Returning false tells readItems that the key was not consumed here.
      if (key != "nets") return false;
      std::cerr << "reading nets...\n";
      in >> networks;
      std::cerr << "done\n";
      return true;
   });
   // The networks just read may be larger than those the old buffer was sized for.
   allocateScratch();
}

std::istream &operator>>(std::istream &in, NNetSet &set) {
   if (!isValidType(in, "NNetSet")) return in;
   set.readFrom(in);
   return in;
}

static int dummy_initializer_forNNetSet =
    Object::addObjectType<NNetSet>("NNetSet", new ObjectFactory<NNetSet>("NNetSet"));

}  // namespace NV
