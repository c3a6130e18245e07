/*
 * Builds feed-forward networks in four ways, from sizes, from training data, by copying and from
 * text, and checks the weights, outputs and error messages that result. Small helpers turn
 * initializer lists into the Vector types the constructor takes and rows of numbers into pattern
 * pointers. Several tests share the shape 2-3-1, whose 13 weights lie in one block: 9 for the
 * hidden layer, then 4 for the output layer, each neuron's input weights followed by its bias. The
 * indices 9 and 12 used below follow from that layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "FFNet.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

Vector<int> topology(std::initializer_list<int> sizes) {
   Vector<int> topo;
   topo.assign(sizes.begin(), sizes.end());
   return topo;
}

Vector<std::string> names(std::initializer_list<const char *> list) {
   Vector<std::string> functions;
   functions.assign(list.begin(), list.end());
   return functions;
}

// Patterns as rows, and the pointer lists the network takes.
struct Patterns {
   std::vector<std::vector<float>> rows;
   // The pointers lead into rows, so this object must outlive the returned list and its rows must
   // not be resized while the list is in use.
   std::vector<float *> list() {
      std::vector<float *> pointers;
      for (auto &row : rows) pointers.push_back(row.data());
      return pointers;
   }
};

RCPtr<FFNet> netFromText(const std::string &text) { return RCPtr<FFNet>(parse(text)); }

// The hidden layer lists 3 * (2 + 1) = 9 weights and the output layer 1 * (3 + 1) = 4. The sizes
// stand before the weights because the layer reader refuses weights whose sizes it does not know
// yet.
const char *smallNet =
    "<FFNet <topo <Vector<int> 2 3 1 > > <layers <Vector<RCPtr<FFLayer>>"
    " <FFLayer <nbNeurons 3> <nbInputs 2> <funcType tansig > <weights 1 2 3 4 5 6 7 8 9 > >"
    " <FFLayer <nbNeurons 1> <nbInputs 3> <funcType lin > <weights 0.1 0.2 0.3 0.4 > > > > >";

}  // namespace

TEST(FFNetTest, LayersArePlacedInOneBlock) {
   FFNet net(topology({2, 3, 1}), names({"tansig", "lin"}));
   // Three neurons with 2 inputs and a bias take 9 weights, one neuron with 3 inputs and a bias
   // takes 4. Inputs are not counted as neurons, hence 3 + 1 = 4.
   EXPECT_EQ(net.getNbWeights(), 13);
   EXPECT_EQ(net.getNbNeurons(), 4);
   const FFLayer &last = *net.getLayers()[1];
   EXPECT_EQ(last.getNeuronWeightOffset(0), 9);
   EXPECT_EQ(last.getNeuronOffset(), 3);
   EXPECT_EQ(last.getWeights(0), net.getWeights() + 9);
   std::vector<float> w(13, 0.0f), values(4);
   net.setWeights(w.data());
   const float input[] = {1, 2};
   // The result points into the caller's array, at the last layer's outputs, which come after the
   // 3 hidden values.
   EXPECT_EQ(net.calc(input, values.data(), nullptr), values.data() + 3);

   FFNet single(topology({4, 2}), names({"sigmoid"}));
   // With a single layer nothing precedes the outputs, so the result is the start of the array.
   EXPECT_EQ(single.calc(std::vector<float>(4, 0.0f).data(), values.data(), nullptr), values.data());
}

TEST(FFNetTest, ShapesThatCannotMakeANetworkAreRefused) {
   // Each message is only a fragment to search for. The last shape would need 100000 * 100001
   // weights, about 1e10, which is more than a 32-bit int can count.
   struct Case {
      Vector<int> topo;
      Vector<std::string> functions;
      const char *message;
   } cases[] = {
       {topology({3}), names({"lin"}), "at least two entries"},
       {topology({3, 0, 1}), names({"lin", "lin"}), "at least 1"},
       {topology({3, 2, 1}), names({"lin"}), "2 layers need as many activation functions"},
       {topology({3, 1}), names({"relu"}), "unknown activation function: relu"},
       {topology({100000, 100000}), names({"lin"}), "too large"},
   };
   for (const Case &c : cases)
      EXPECT_NE(thrownMessage([&] { FFNet(c.topo, c.functions); }).find(c.message), std::string::npos) << c.message;
}

TEST(FFNetTest, ConstructionFromData) {
   // The first input varies over 1, 3, 2 while the second stays at 5, so its spread is 0. The
   // targets average 20.
   Patterns in{{{1, 5}, {3, 5}, {2, 5}}}, out{{{10}, {20}, {30}}};
   auto tin = in.list(), tout = out.list();
   srand(3);
   FFNet a(topology({2, 3, 1}), names({"tansig", "lin"}), tin, tout);
   // The initial weights are drawn with rand, so the same seed has to be set again for the second
   // network to match the first.
   srand(3);
   FFNet b(topology({2, 3, 1}), names({"tansig", "lin"}), tin, tout);
   EXPECT_TRUE(std::equal(a.getWeights(), a.getWeights() + 13, b.getWeights()));
   // The output biases start at the mean target; with the last layer's input
   // weights at 0 the network outputs exactly that mean.
   std::fill(a.getWeights() + 9, a.getWeights() + 12, 0.0f);
   // The fill stopped short of weight 12, the output bias, which alone now decides the linear
   // output: (10 + 20 + 30) / 3 = 20.
   std::vector<float> values(4);
   EXPECT_EQ(*a.calc(in.rows[0].data(), values.data(), nullptr), 20.0f);
   // The constant second input gets far wider weights than the first.
   EXPECT_GT(std::fabs(a.getWeights()[1]), 100 * std::fabs(a.getWeights()[0]));

   Patterns fewer{{{10}, {20}}};
   auto shortOut = fewer.list();
   EXPECT_NE(thrownMessage([&] { FFNet(topology({2, 1}), names({"lin"}), tin, shortOut); }).find("3 input patterns and 2 output"),
             std::string::npos);
   // Two empty lists agree in length, so the length check cannot catch them and the empty set
   // needs its own refusal.
   std::vector<float *> none;
   EXPECT_NE(thrownMessage([&] { FFNet(topology({2, 1}), names({"lin"}), none, none); }).find("empty"), std::string::npos);
}

TEST(FFNetTest, CopyIsIndependent) {
   RCPtr<FFNet> source = netFromText(smallNet);
   source->setDerivOffset(0.5f);
   RCPtr<FFNet> copy(new FFNet(*source));
   const float input[] = {0.3f, -0.2f};
   std::vector<float> v1(4), v2(4);
   EXPECT_EQ(*source->calc(input, v1.data(), nullptr), *copy->calc(input, v2.data(), nullptr));
   EXPECT_EQ(copy->getLayers()[1]->getDerivOffset(), 0.5f);
   // Equal outputs would also come from two networks sharing one block; writing through the copy
   // tells the cases apart.
   copy->getWeights()[0] = 100;
   EXPECT_EQ(source->getWeights()[0], 1.0f);
   // This drops the test's reference to the source. The copy must still run afterwards, so neither
   // its layers nor its weights may point into the source.
   source = RCPtr<FFNet>();
   copy->calc(input, v2.data(), nullptr);
}

// What printOn writes reads back to the same network, whatever the order of
// its items, and prints the same again.
TEST(FFNetTest, TextRoundTrip) {
   RCPtr<FFNet> net = netFromText(smallNet);
   const std::string text = print(net);
   EXPECT_EQ(text.substr(0, 36), "<FFNet \n<topo <Vector<int> 2 3 1 > >");
   EXPECT_EQ(print(netFromText(text)), text);

   // The cut runs from the layers item up to the bracket that closes the network. The topo item
   // starts at 8, just after "<FFNet " and its line break, and is put behind the layers.
   const std::size_t layersAt = text.find("<layers"), end = text.rfind(">\n");
   const std::string reordered = "<FFNet " + text.substr(layersAt, end - layersAt) + text.substr(8, layersAt - 8) + ">";
   RCPtr<FFNet> back = netFromText(reordered);
   EXPECT_EQ(print(back), text);
   // Even when the layers are read before the topology, they must end up inside the network's own
   // block, the second one at offset 9.
   EXPECT_EQ(back->getLayers()[1]->getWeights(0), back->getWeights() + 9);

   // Reading into an existing, default-built network goes through the stream operator instead of
   // parse.
   std::istringstream typed(text);
   FFNet read;
   typed >> read;
   EXPECT_EQ(print(read), text);
}

// Networks whose weights went to NaN or infinity are saved and read back.
TEST(FFNetTest, NonFiniteWeightsReadBack) {
   RCPtr<FFNet> net = netFromText(smallNet);
   // The three positions are the first weight, one inside the hidden layer and the last output
   // bias.
   net->getWeights()[0] = std::numeric_limits<float>::quiet_NaN();
   net->getWeights()[4] = std::numeric_limits<float>::infinity();
   net->getWeights()[12] = -std::numeric_limits<float>::infinity();
   RCPtr<FFNet> back = netFromText(print(net));
   // NaN compares unequal even to itself, so it needs isnan; the infinities can be compared
   // directly.
   EXPECT_TRUE(std::isnan(back->getWeights()[0]));
   EXPECT_EQ(back->getWeights()[4], std::numeric_limits<float>::infinity());
   EXPECT_EQ(back->getWeights()[12], -std::numeric_limits<float>::infinity());
   EXPECT_EQ(print(back), print(net));
}

TEST(FFNetTest, ReaderRefusals) {
   const std::string topo = "<topo <Vector<int> 2 1 > > ";
   const std::string layer = "<FFLayer <nbNeurons 1> <nbInputs 2> <funcType lin > <weights 1 2 3 > > ";
   const std::string layers = "<layers <Vector<RCPtr<FFLayer>> " + layer + "> > ";
   // The whole message is compared here, not a fragment. A topology of two entries describes one
   // layer, which is why the text "2 1" is reported as a topology of 1. The last case shows that
   // an error raised while reading a layer comes through the network's reader unchanged.
   struct Case {
      std::string body;
      const char *message;
   } cases[] = {
       {topo + "<weights 1 > >", "FFNet::readFrom : unknown argument: weights"},
       {topo + "topo >", "FFNet::readFrom : Parse error: '<' expected"},
       {topo + "<topo <Vector<int> 2 1 > 3 > >", "FFNet::readFrom : Parse error: '>' expected "},
       {layers + ">", "FFNet::readFrom : the topology needs at least two entries"},
       {topo + ">", "FFNet::readFrom : 0 layers for a topology of 1"},
       {"<topo <Vector<int> 2 1 1 > > " + layers + ">", "FFNet::readFrom : 1 layers for a topology of 2"},
       {"<topo <Vector<int> 3 1 > > " + layers + ">", "FFNet::readFrom : layer 0 does not match the topology"},
       {"<topo <Vector<int> 2 -1 > > " + layers + ">", "FFNet::readFrom : every topology entry must be at least 1"},
       {topo + "<layers <Vector<RCPtr<FFLayer>> <FFLayer <weights 1 > > > > >",
        "FFLayer::readFrom : weights need valid nbNeurons and nbInputs before them"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(thrownMessage([&] { parse("<FFNet " + c.body); }), c.message) << c.body;
}
