#ifndef NV_SPLIT_NODE_H
#define NV_SPLIT_NODE_H

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "ObjectParser.h"

namespace NV {

// What every node of a binary tree over frames holds: a leaf has a number;
// an internal node sends a frame to first when its split element is below
// the threshold and to second otherwise (equal or not a number).
template <class Tree>
class SplitNode : public Object {
 protected:
   bool terminal = true;
   std::unique_ptr<Tree> first;
   std::unique_ptr<Tree> second;
   float threshold = 0;
   int splitDimension = 0;
   int cellID = -1;

 public:
   bool isTerminal() const { return terminal; }
   const Tree *getFirst() const { return first.get(); }
   const Tree *getSecond() const { return second.get(); }
   float getThreshold() const { return threshold; }
   int getSplitDimension() const { return splitDimension; }
   int getCellID() const { return cellID; }

   // Numbers the leaves from start, left to right; answers the next number.
   int setNumbering(int start) {
      if (terminal) {
         cellID = start;
         return start + 1;
      }
      return second->setNumbering(first->setNumbering(start));
   }

   // The leaf that frame falls in; frame holds every element a split compares.
   const Tree &leafOf(const float *frame) const {
      const SplitNode *node = this;
      while (!node->terminal)
         node = node->threshold > frame[node->splitDimension] ? node->first.get() : node->second.get();
      return static_cast<const Tree &>(*node);
   }

 protected:
   // The items of an internal node after its dimensions.
   void printSplit(std::ostream &out) const {
      out << "<threshold " << threshold << ">" << std::endl;
      out << "<splitDimension " << splitDimension << ">" << std::endl;
      out << "<first ";
      first->printOn(out);
      out << ">" << std::endl;
      out << "<second ";
      second->printOn(out);
      out << ">" << std::endl;
   }

   // Reads the value of one of the items above; false for another key.
   bool readSplitField(std::istream &in, const std::string &key) {
      if (key == "terminal") in >> terminal;
      else if (key == "threshold") in >> threshold;
      else if (key == "splitDimension") in >> splitDimension;
      else if (key == "cellID") in >> cellID;
      else if (key == "first" || key == "second") {
         // Nested children recurse: bound the depth a text may ask for.
         ReadDepthGuard guard;
         auto child = std::make_unique<Tree>();
         in >> *child;
         (key == "first" ? first : second) = std::move(child);
      } else return false;
      return true;
   }

   // Refuses an internal node read from text that a frame could not be
   // walked through: both children, an element within dimension, and
   // children alike to their parent (alike(child)).
   template <class Alike>
   void checkSplit(const std::string &className, int dimension, Alike alike) const {
      if (terminal) return;
      if (!first || !second)
         throw new ParsingException(className + "::readFrom : internal node without both children");
      if (splitDimension < 0 || splitDimension >= dimension)
         throw new ParsingException(className + "::readFrom : splitDimension outside the dimension");
      if (!alike(*first) || !alike(*second))
         throw new ParsingException(className + "::readFrom : children of other dimensions");
   }
};

}  // namespace NV

#endif
