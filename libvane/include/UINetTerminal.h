#ifndef NV_UI_NET_TERMINAL_H
#define NV_UI_NET_TERMINAL_H

#include <string>

namespace NV {

class UITerminal;
class UINetwork;

// Marks a node terminal as an input, output or condition of its whole network.
// Made with new by its user; the engine owns it from then on and deletes it
// with its terminal, or through UITerminal::removeNetTerminal.
class UINetTerminal {
 public:
   enum NetTermType { INPUT = 0, OUTPUT = 1, CONDITION = 2 };

   // Replaces the terminal's network terminal, if it had one. An input kind
   // needs an input terminal, the other kinds an output terminal; the
   // terminal must belong to a node of a network.
   UINetTerminal(UITerminal *terminal, NetTermType kind, const std::string &name,
                 const std::string &objectType = "any",
                 const std::string &description = "No description available");
   UINetTerminal(const UINetTerminal &) = delete;
   UINetTerminal &operator=(const UINetTerminal &) = delete;
   // Detaches it from its terminal and network, telling the network's observers.
   ~UINetTerminal();

   std::string getName() const { return name; }
   NetTermType getType() const { return kind; }
   std::string getObjectType() const { return objectType; }
   std::string getDescription() const { return description; }
   UITerminal *getTerminal() const { return terminal; }
   UINetwork *getNetwork() const;

 private:
   friend class UITerminal;
   friend class UINetwork;

   UITerminal *terminal;
   NetTermType kind;
   std::string name;
   std::string objectType;
   std::string description;
};

// The text of a kind in documents ("input", "output", "condition").
const char *netTerminalKindName(UINetTerminal::NetTermType kind);

}  // namespace NV

#endif
