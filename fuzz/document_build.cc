// Builds and runs arbitrary documents as the runner does: build "MAIN",
// request and initialise, then frame 0 of a few outputs, with an observer on
// every link. Documents that would touch files (Load, Save) or could run
// without end are skipped: an iterator must stop on a Sequence's NOT_END,
// iterators nest at most two deep, and parameter values hold no number above
// 999 (look-ahead and look-back size buffers).
#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>

#include "UIProbeLinkNode.h"
#include "testnodes.h"

namespace {

using namespace NV;

constexpr int maxIteratorDepth = 2;
constexpr int maxOutputs = 4;

// Renders what passes, as the probe server does.
class Observer : public UIObserverIF {
 public:
   void notify(ObjectRef value, int) override {
      std::ostringstream text;
      if (value.get()) text << value;
   }
};

bool smallNumbers(const std::string &text) {
   int digits = 0;
   for (char c : text) {
      digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
      if (digits > 3) return false;
   }
   return true;
}

// The deepest nesting of iterators from net down, or -1 when a node or
// iterator of it is not wanted here.
int iteratorDepth(const UIDocument &doc, const UINetwork &net, std::map<const UINetwork *, int> &known) {
   if (auto it = known.find(&net); it != known.end()) return it->second;
   int depth = 0;
   for (const UINode *node : net.getNodes()) {
      if (node->getType() == "Load" || node->getType() == "Save") return known[&net] = -1;
      for (const ItemInfo *param : node->getParameters()->get_textParams())
         if (!smallNumbers(param->value)) return known[&net] = -1;
      if (const UINetwork *sub = doc.getNetworkNamed(node->getType())) {
         const int inner = iteratorDepth(doc, *sub, known);
         if (inner < 0) return known[&net] = -1;
         depth = std::max(depth, inner);
      }
   }
   if (net.getType() == UINetwork::iterator) {
      for (const UINetTerminal *terminal : net.getNetTerminals())
         if (terminal->getType() == UINetTerminal::CONDITION &&
             (terminal->getTerminal()->getNode()->getType() != "Sequence" ||
              terminal->getTerminal()->getName() != "NOT_END"))
            return known[&net] = -1;
      ++depth;
   }
   return known[&net] = depth > maxIteratorDepth ? -1 : depth;
}

bool runnable(const UIDocument &doc) {
   for (const ItemInfo *param : doc.get_textParams())
      if (!smallNumbers(param->value)) return false;
   const UINetwork *main = doc.getNetworkNamed("MAIN");
   std::map<const UINetwork *, int> known;
   return main && iteratorDepth(doc, *main, known) >= 0;
}

void run(UIDocument &doc, ProbeDictionary &dictionary) {
   Observer observer;
   std::unique_ptr<Network> net(doc.build("MAIN", ParameterSet()));
   for (const auto &[link, node] : dictionary.snapshot()) dictionary.connect(link->getId(), &observer);
   try {
      for (int k = 0; k < maxOutputs && net->hasOutput(k); k++) net->request(k, ParameterSet());
      net->initialize();
      for (int k = 0; k < maxOutputs && net->hasOutput(k); k++) net->getOutput(k, 0);
   } catch (BaseException *e) {
      delete e;
   }
   net->cleanupNotify();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
   if (size > 1u << 16) return 0;
   test::registerTestNodeTypes();
   ProbeDictionary dictionary;
   UIDocument doc("fuzz");
   doc.setProbeDictionary(dictionary);
   try {
      doc.loadFromMemory(reinterpret_cast<const char *>(data), static_cast<int>(size));
      if (runnable(doc)) run(doc, dictionary);
   } catch (BaseException *e) {
      delete e;
   }
   return 0;
}
