#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "dsp_lsp.h"

namespace {

// The ends are held off 0 and pi; a middle pair too close to the one below
// is pushed up, and one then too close to the one above is pulled back to
// halfway.
TEST(LspEnforceMargin, KeepsPairsApart) {
   struct Case {
      std::vector<float> in, want;
   };
   const Case cases[] = {
       {{0.01f, 0.02f, 3.14f}, {0.05f, 0.1f, 3.0915927f}},
       {{0.5f, 0.52f, 1.0f, 2.0f}, {0.5f, 0.55f, 1.0f, 2.0f}},
       {{0.5f, 0.52f, 0.56f, 2.0f}, {0.5f, 0.53f, 0.58f, 2.0f}},
       {{0.3f, 1.0f, 2.0f, 3.0f}, {0.3f, 1.0f, 2.0f, 3.0f}},
       {{3.14f}, {3.0915927f}},
       {{}, {}},
   };
   for (std::size_t k = 0; k < std::size(cases); k++) {
      const Case &c = cases[k];
      std::vector<float> lsp = c.in;
      lsp_enforce_margin(lsp.data(), static_cast<int>(lsp.size()), 0.05f);
      ASSERT_EQ(lsp.size(), c.want.size());
      for (std::size_t i = 0; i < lsp.size(); i++) EXPECT_FLOAT_EQ(lsp[i], c.want[i]) << "case " << k << ", pair " << i;
   }
}

}  // namespace
