/*
 * Quantises a vector in stages, where each KMeans codebook codes what the stages before it left
 * over. The choices are packed into one int as the digits of a mixed-radix number, first stage
 * most significant. The base of each digit comes from radix, which getClassID, ID2Vec and Vec2ID
 * share so that their IDs agree.
 */
#include "msvq.h"

#include <algorithm>
#include <climits>

#include "model_text.h"

namespace NV {

MSVQ::MSVQ(const std::vector<int> &_stagesSizes, DistanceFunction _dist)
    : VQ(_dist), stagesSizes(_stagesSizes), stages(_stagesSizes.size(), KMeans(VQ::euclidian)) {}

// A trained stage counts its real codewords, since binary training can turn a size of 3 into 8; an
// untrained one falls back on its listed size. The floor of 1 keeps Vec2ID from dividing by zero.
int MSVQ::radix(int k) const {
   if (k < static_cast<int>(stages.size()) && stages[k].nbClasses() > 0) return stages[k].nbClasses();
   return std::max(1, stagesSizes[k]);
}

int MSVQ::nbClasses() const {
   long long n = 1;
   // Capping after each factor keeps the product of two int-sized values within long long.
   for (int k = 0; k < nbStages(); k++) n = std::min<long long>(n * radix(k), INT_MAX);
   return static_cast<int>(n);
}

std::string MSVQ::fault() const {
   // Comes first because the loop below indexes stages by the position of a size.
   if (stages.size() < stagesSizes.size()) return "The quantiser has fewer stages than sizes";
   long long classes = 1;
   for (int k = 0; k < nbStages(); k++) {
      const std::string stageFault = stages[k].fault();
      if (!stageFault.empty()) return "Stage " + std::to_string(k) + ": " + stageFault;
      if (stages[k].getLength() != length) return "Stage " + std::to_string(k) + " is not of the quantiser's length";
      classes *= radix(k);
      if (classes > INT_MAX) return "The quantiser has too many classes";
   }
   return "";
}

int MSVQ::getClassID(const float *x, float *d) const {
   if (stagesSizes.empty()) return 0;
   std::vector<float> residual(x, x + std::max(length, 0));
   int id = 0;
   for (int k = 0; k < nbStages(); k++) {
      int c = 0;
      if (k < static_cast<int>(stages.size()) && stages[k].nbClasses() > 0) {
         const KMeans &stage = stages[k];
         // Each trained stage overwrites d, so the caller gets the distance that remains at the
         // last one.
         c = stage.getClassID(residual.data(), d);
         const std::vector<float> &mean = stage[c];
         const std::size_t n = std::min(residual.size(), mean.size());
         for (std::size_t j = 0; j < n; j++) residual[j] -= mean[j];
      }
      // With radices 4, 3, 5 and choices 2, 1, 3, id goes 2, then 7, then 38.
      id = radix(k) * id + c;
   }
   return id;
}

void MSVQ::train(const std::vector<float *> &data, int _length, bool binary) {
   length = _length;
   stages.resize(stagesSizes.size(), KMeans(VQ::euclidian));
   std::vector<float> block(data.size() * length);
   std::vector<float *> residuals(data.size());
   for (std::size_t f = 0; f < data.size(); f++) {
      // These pointers lead into block, which must keep its size from here on; the caller's frames
      // stay unchanged.
      residuals[f] = block.data() + f * length;
      std::copy(data[f], data[f] + length, residuals[f]);
   }
   for (int k = 0; k < nbStages(); k++) {
      KMeans &stage = stages[k];
      stage.train(stagesSizes[k], residuals, length, binary);
      // Every residual is reduced before the next stage trains, because that stage learns from
      // what is left.
      for (float *frame : residuals) {
         const std::vector<float> &mean = stage[stage.getClassID(frame, nullptr)];
         for (int j = 0; j < length; j++) frame[j] -= mean[j];
      }
   }
}

int MSVQ::ID2Vec(const std::vector<int> &ids) const {
   int id = 0;
   // Absent trailing entries count as class 0: {2} with radices 4, 3, 5 gives 30.
   for (int k = 0; k < nbStages(); k++) id = id * radix(k) + (k < static_cast<int>(ids.size()) ? ids[k] : 0);
   return id;
}

std::vector<int> MSVQ::Vec2ID(int id) const {
   std::vector<int> ids(stagesSizes.size());
   // Digits come off last stage first: 38 with radices 4, 3, 5 yields 3, leaves 7, yields 1,
   // leaves 2, so ids is 2, 1, 3.
   for (int k = nbStages() - 1; k >= 0; k--) {
      ids[k] = id % radix(k);
      id /= radix(k);
   }
   return ids;
}

void MSVQ::printOn(std::ostream &out) const {
   out << "<MSVQ " << std::endl;
   out << "<length " << length << ">" << std::endl;
   out << "<stagesSizes " << stagesSizes << ">" << std::endl;
   out << "<stages <Vector ";
   for (const KMeans &stage : stages) out << " " << stage;
   out << " > >" << std::endl;
   out << ">\n";
}

namespace {

// Appends the codebooks of a "<Vector <KMeans ...> ... >" list.
void readStages(std::istream &in, std::vector<KMeans> &stages) {
   if (!isValidType(in, "Vector")) return;
   while (true) {
      char ch = 0;
      in >> ch;
      if (in && ch == '>') return;
      if (!in) throw new GeneralException("Error reading vector: '>' expected", __FILE__, __LINE__);
      // This character opens the next codebook, so the KMeans reader needs it back.
      in.putback(ch);
      KMeans stage(VQ::euclidian);
      in >> stage;
      if (!in) throw new GeneralException("Error reading vector", __FILE__, __LINE__);
      stages.push_back(stage);
   }
}

}  // namespace

void MSVQ::readFrom(std::istream &in) {
   readItems(in, "MSVQ", [&](const std::string &key) {
      if (key == "length")
         in >> length;
      else if (key == "stagesSizes")
         in >> stagesSizes;
      else if (key == "stages")
         readStages(in, stages);
      else
         return false;
      return true;
   });
}

std::istream &operator>>(std::istream &in, MSVQ &vq) { return readTyped(in, vq, "MSVQ"); }

static int MSVQ_registered = Object::addObjectType<MSVQ>("MSVQ", new ObjectFactory<MSVQ>("MSVQ"));

}  // namespace NV
