/*
 * Sums frames into a mean vector, divides the sums by their count, and writes and reads the result
 * as text. mode tells which stage the values are in: 0 for running sums, 1 for the finished
 * average. A round starts with resetToAccum, takes one accumFrame per frame and ends with toReal.
 */
#include "mean.h"

#include "model_text.h"
#include "part_sizes.h"
#include "number_io.h"

namespace NV {

void Mean::accumFrame(const float *frame) {
   for (int i = 0; i < dimension; i++) (*this)[i] += frame[i];
   accum_count++;
}

void Mean::resetToAccum() {
   for (int i = 0; i < dimension; i++) (*this)[i] = 0;
   mode = 0;
   accum_count = 0;
}

// A sum of 4 over 2 frames becomes 2. accum_count is kept, so a second call would divide again.
void Mean::toReal() {
   const double scale = 1.0 / accum_count;
   for (int i = 0; i < dimension; i++) (*this)[i] *= scale;
   mode = 1;
}

void Mean::printOn(std::ostream &out) const {
   out << "<Mean " << std::endl;
   out << "<dimension " << dimension << "> ";
   out << "<mode " << mode << "> ";
   // A finished mean prints no count, so reading it back does not restore one.
   if (mode == 0) out << "<accum_count " << accum_count << "> ";
   out << std::endl;
   out << "<data";
   for (int i = 0; i < dimension; i++) out << " " << (*this)[i];
   out << "> >\n";
}

void Mean::readFrom(std::istream &in) {
   // -1 marks the dimension as not yet read; the data item and the check after the loop both rely
   // on it.
   dimension = -1;
   readItems(in, "Mean", [&](const std::string &key) {
      if (key == "dimension") {
         readCount(in, dimension, "Mean", key, maxDimension);
         // Sized here because the data item writes straight into the elements.
         if (in) resize(dimension);
      } else if (key == "mode") {
         in >> mode;
      } else if (key == "accum_count") {
         in >> accum_count;
      } else if (key == "data" || (key == "data>" && dimension == 0)) {
         if (dimension == -1) throw new ParsingException("Mean::readFrom : dimension must be specified before data");
         for (int i = 0; i < dimension; i++) readNumber(in, (*this)[i]);
         return key == "data" ? Item::Read : Item::ReadAndClosed;
      } else {
         return Item::Unknown;
      }
      return Item::Read;
   }, ItemOpening::AnyCharacter);
   // A mean without a dimension would claim -1 components.
   if (dimension < 0) throw new ParsingException("Mean::readFrom : dimension must be specified");
}

std::istream &operator>>(std::istream &in, Mean &mean) {
   if (isValidType(in, "Mean")) mean.readFrom(in);
   return in;
}

static int Mean_registered = Object::addObjectType<Mean>("Mean", new ObjectFactory<Mean>("Mean"));

}  // namespace NV
