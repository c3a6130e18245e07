#ifndef NV_UI_LINK_H
#define NV_UI_LINK_H

namespace NV {

class UITerminal;
class UINetwork;

// A link from an output terminal to an input terminal of the same network.
// Its id is unique in the document and kept in the file, so every copy of a
// document names a link by the same number. Made by UINetwork::createLink.
class UILink {
 public:
   UILink(const UILink &) = delete;
   UILink &operator=(const UILink &) = delete;
   // Removes it from its network, telling the network's observers.
   virtual ~UILink();

   UITerminal *getFromTerminal() const { return from; }
   UITerminal *getToTerminal() const { return to; }
   int getId() const { return id; }
   UINetwork *getNetwork() const { return net; }

 protected:
   UILink(UITerminal *from, UITerminal *to, int id);

 private:
   friend class UINetwork;

   UITerminal *from;
   UITerminal *to;
   int id;
   UINetwork *net;
};

}  // namespace NV

#endif
