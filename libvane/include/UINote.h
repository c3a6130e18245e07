#ifndef NV_UI_NOTE_H
#define NV_UI_NOTE_H

#include <string>
#include <utility>

namespace NV {

class UINetwork;

// A labelled text on a network's canvas. Its setters only store: they tell
// no observer and leave the document's modified flag alone.
class UINote {
 public:
   UINote(const UINote &) = delete;
   UINote &operator=(const UINote &) = delete;
   // Removes it from its network, telling the network's observers.
   ~UINote();

   std::string getLabel() const { return label; }
   void setLabel(const std::string &newLabel) { label = newLabel; }
   std::string getText() const { return text; }
   void setText(const std::string &newText) { text = newText; }
   void getPos(double &x, double &y) const {
      x = xPos;
      y = yPos;
   }
   void setPos(double x, double y) {
      xPos = x;
      yPos = y;
   }
   bool isVisible() const { return visible; }
   UINetwork *getNetwork() const { return net; }

 private:
   friend class UINetwork;

   UINote(UINetwork *net, std::string label, std::string text, double x, double y, bool visible)
       : net(net), label(std::move(label)), text(std::move(text)), xPos(x), yPos(y), visible(visible) {}

   UINetwork *net;
   std::string label;
   std::string text;
   double xPos;
   double yPos;
   bool visible;
};

}  // namespace NV

#endif
