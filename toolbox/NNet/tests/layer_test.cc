/*
 * Tests the activation lookups, then a single layer: where its weights lie, its forward pass, its
 * random start and its text form. A layer either works on a block handed to it, at a given weight
 * offset, or holds its own weights after being read from text, until setupAfterRead moves them
 * into a network's block. Every neuron stores its input weights first and its bias last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "FFLayer.h"
#include "nvtest.h"

using namespace NV;
using namespace NV::test;

namespace {

float sigmoidOf(float x) {
   // Input and output are the same variable, so the activation must also work in place.
   sigmoid(&x, &x, 1);
   return x;
}
float tansigOf(float x) {
   tansig(&x, &x, 1);
   return x;
}

}  // namespace

TEST(ActivationTest, TableLookups) {
   EXPECT_EQ(sigmoidOf(0), 0.5f);
   EXPECT_EQ(tansigOf(0), 0.0f);
   // 0.5 * 100 + 1000 = 1050 falls exactly on an entry, so no interpolation enters.
   EXPECT_EQ(sigmoidOf(0.5f), sigmoid_table[1050]);
   // Inputs beyond the clamps read the value at +-9.9.
   EXPECT_EQ(sigmoidOf(100), sigmoidOf(9.9f));
   EXPECT_EQ(sigmoidOf(10), sigmoidOf(9.9f));
   EXPECT_NEAR(sigmoidOf(100), 0.99995f, 1e-6);
   // At 9.9 tansig is only about 5e-9 below 1, which a float rounds to exactly 1.
   EXPECT_EQ(tansigOf(100), 1.0f);
   // Unclamped, this input would give an index far outside the range of int.
   EXPECT_EQ(tansigOf(-1e30f), -1.0f);
   EXPECT_NEAR(sigmoidOf(-std::numeric_limits<float>::infinity()), 5.017e-05f, 1e-8);
   // Between two entries, on the straight line joining them.
   float f = static_cast<float>(0.123 * 100.0 + 1000.0) - 1012;
   // 0.123 maps to position 1012.3, so f is about 0.3 and the result is 0.7 of entry 1012 plus 0.3
   // of entry 1013.
   EXPECT_FLOAT_EQ(sigmoidOf(0.123f), (1 - f) * sigmoid_table[1012] + f * sigmoid_table[1013]);
   EXPECT_NEAR(sigmoidOf(0.123f), 1 / (1 + std::exp(-0.123)), 1e-6);
   // NaN stays NaN; it never picks a table entry.
   EXPECT_TRUE(std::isnan(sigmoidOf(std::numeric_limits<float>::quiet_NaN())));
   EXPECT_TRUE(std::isnan(tansigOf(-std::numeric_limits<float>::quiet_NaN())));
}

TEST(LayerTest, LayoutAndForwardPass) {
   std::vector<float> block(10 + 8);
   // The layer's weights start at offset 10 of the block. A neuron takes 3 + 1 = 4 of them, so
   // neuron 1 starts at 14 and the layer ends with the block, at 18.
   FFLayer layer(2, 3, block.data(), 10, 4, "lin");
   EXPECT_EQ(layer.getNbWeights(), 8);
   EXPECT_EQ(layer.getWeights(1), block.data() + 14);
   EXPECT_EQ(layer.getNeuronWeightOffset(1), 14);
   // Neuron 0: 1·1 + 2·2 + 3·3 + 0.5; neuron 1: -1 + bias 1.
   const float rows[] = {1, 2, 3, 0.5f, -1, 0, 0, 1};
   std::copy(rows, rows + 8, block.data() + 10);
   const float input[] = {1, 2, 3};
   float out[2], deriv[2];
   layer.setDerivOffset(0.25f);
   // Both result arrays have just 2 places although the neuron offset is 4: update writes from the
   // pointers it gets and leaves the offset to the caller.
   layer.update(input, out, deriv);
   EXPECT_EQ(out[0], 14.5f);
   EXPECT_EQ(out[1], 0.0f);
   // The derivative of lin is 1, and the offset 0.25 is added to it.
   EXPECT_EQ(deriv[0], 1.25f);

   FFLayer sig(1, 1, block.data(), 0, 0, "sigmoid");
   block[0] = 0;
   block[1] = 0;
   sig.setDerivOffset(0.1f);
   const float zero = 0;
   sig.update(&zero, out, deriv);
   EXPECT_EQ(out[0], 0.5f);
   // At output 0.5 the sigmoid's derivative is 0.5 * (1 - 0.5) = 0.25, plus the offset 0.1.
   EXPECT_FLOAT_EQ(deriv[0], 0.35f);
}

TEST(LayerTest, UnknownActivationIsRefusedWhenBuilt) {
   std::vector<float> block(4);
   EXPECT_NE(thrownMessage([&] { FFLayer(1, 1, block.data(), 0, 0, "relu"); }).find("unknown activation function: relu"),
             std::string::npos);
}

TEST(LayerTest, InitDrawsWithTheGivenSpread) {
   const int n = 2000, inputs = 4;
   std::vector<float> block(n * (inputs + 1));
   FFLayer layer(n, inputs, block.data(), 0, 0, "tansig");
   // The fixed seed makes this statistical check repeatable.
   srand(7);
   layer.init(2.0f);
   double sum2 = 0;
   for (float w : block) sum2 += w * w;
   // The root mean square covers all 2000 * 5 = 10000 draws, biases included.
   EXPECT_NEAR(std::sqrt(sum2 / block.size()), 0.25, 0.01);

   // A constant input (spread 0) gets weights 1e5 times wider than one of unit spread.
   const double mean[] = {0, 0, 0, 0}, stdev[] = {1, 0, 1, 1};
   layer.init(mean, stdev);
   double wide = 0, unit = 0;
   for (int i = 0; i < n; i++) {
      // Index 1 is the input with spread 0, index 0 one with spread 1. Both sums run over the same
      // neurons, so the count cancels in the ratio.
      wide += sqr<double>(layer.getWeights(i)[1]);
      unit += sqr<double>(layer.getWeights(i)[0]);
   }
   EXPECT_NEAR(std::sqrt(wide / unit), 1e5, 1e4);
}

TEST(LayerTest, TextRoundTrip) {
   std::vector<float> block(8);
   FFLayer layer(2, 3, block.data(), 0, 0, "tansig");
   // The first value has more digits than the text keeps: it is printed as 1.23457. The layer read
   // back therefore equals the text, not this array, and printing it again changes nothing.
   const float rows[] = {1.23456789f, -2, 3e-7f, 0.5f, -1, 0, 7, 1};
   std::copy(rows, rows + 8, block.data());
   const std::string text = print(layer);
   EXPECT_EQ(text.substr(0, 42), "<FFLayer \n<nbNeurons 2>\n<nbInputs 3>\n<func");
   EXPECT_NE(text.find("<funcType tansig >\n<weights 1.23457 -2 3e-07 0.5 -1 0 7 1  >\n>\n"), std::string::npos);

   std::istringstream in(text);
   FFLayer back;
   in >> back;
   EXPECT_EQ(back.getNbNeurons(), 2);
   EXPECT_EQ(back.getNbInputs(), 3);
   EXPECT_EQ(back.getFuncType(), "tansig");
   EXPECT_EQ(back.getWeights(0)[0], 1.23457f);
   EXPECT_EQ(print(back), text);

   // A copy of a layer that still holds its own weights keeps them apart.
   FFLayer copy(back);
   back.getWeights(0)[0] = 9;
   EXPECT_EQ(copy.getWeights(0)[0], 1.23457f);

   std::vector<float> net(20);
   // The 8 weights placed at offset 12 fill this array to its end at 20. After the move the layer
   // must point into the array, with the values carried over.
   copy.setupAfterRead(net.data(), 12, 3);
   EXPECT_EQ(net[12], 1.23457f);
   EXPECT_EQ(copy.getWeights(0), net.data() + 12);
   EXPECT_EQ(copy.getNeuronOffset(), 3);
}

TEST(LayerTest, ReaderRefusals) {
   const std::string sizes = "<nbNeurons 1> <nbInputs 2> ";
   // The function name is read up to the next blank, so "lin>" takes the bracket with it and is
   // unknown. In the last case nbInputs changes after the weights were read: 3 weights no longer
   // fit 1 * (5 + 1) = 6.
   struct Case {
      std::string body;
      const char *message;
   } cases[] = {
       {"<colour 3> >", "unknown argument: colour"},
       {"<nbNeurons 1 2> >", "Parse error: '>' expected "},
       {"nbNeurons 1> >", "Parse error: '<' expected"},
       {"<nbNeurons x> >", "Parse error trying to build nbNeurons"},
       {sizes + "<funcType relu > <weights 1 2 3 > >", "unknown activation function: relu"},
       {sizes + "<funcType lin> <weights 1 2 3 > >", "unknown activation function: lin>"},
       {"<weights 1 2 3 > <nbNeurons 1> <nbInputs 2> <funcType lin > >", "weights need valid nbNeurons"},
       {"<nbNeurons -1> <nbInputs 2> <weights 1 > >", "weights need valid nbNeurons"},
       {"<nbNeurons 100000> <nbInputs 100000> <weights 1 > >", "weights need valid nbNeurons"},
       {sizes + "<funcType lin > <weights 1 2 > >", "Parse error trying to build weights"},
       {sizes + "<funcType lin > >", "weights do not match"},
       {sizes + "<weights 1 2 3 > >", "no funcType"},
       {sizes + "<funcType lin > <weights 1 2 3 > <nbInputs 5> >", "weights do not match"},
   };
   for (const Case &c : cases) {
      std::istringstream in("<FFLayer " + c.body);
      FFLayer layer;
      // rfind with position 0 matches only at the start, so each expected text is a prefix of the
      // message.
      EXPECT_EQ(thrownMessage([&] { in >> layer; }).rfind(std::string("FFLayer::readFrom : ") + c.message, 0), 0u)
          << c.body;
   }

   // A blank before the closing ">" of a number is fine.
   std::istringstream spaced("<FFLayer <nbNeurons 1 > <nbInputs 1> <funcType lin > <weights 2 3 > >");
   FFLayer layer;
   spaced >> layer;
   EXPECT_EQ(layer.getWeights(0)[1], 3.0f);

   // Text that does not begin an object only sets the stream's fail state, whereas an object of
   // another type throws.
   std::istringstream notALayer("x");
   notALayer >> layer;
   EXPECT_TRUE(notALayer.fail());
   std::istringstream other("<FFNet >");
   EXPECT_EQ(thrownMessage([&] { other >> layer; }),
             "ObjectParser::isValidType : Parser expected type FFLayer and got FFNet");
}
