#ifndef NV_DOC_RECIPES_H
#define NV_DOC_RECIPES_H

// The numpy recipes of docs/node-types.md, run as they stand by Debian's
// python3 against a component's own numbers, so that the page cannot drift
// from the code. A recipe is a fenced python block whose first line is
// "# " followed by its title.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nvtest.h"
#include "python_reference.h"

namespace NV::test {

inline std::string docRecipe(const std::string &title) {
   const std::string doc = fileContents(NORVANE_EXAMPLES_DIR "/../docs/node-types.md");
   const std::string fence = "```python\n";
   const std::size_t at = doc.find(fence + "# " + title);
   if (at == std::string::npos) {
      ADD_FAILURE() << "docs/node-types.md has no recipe \"" << title << "\"";
      return "";
   }
   const std::size_t body = at + fence.size();
   return doc.substr(body, doc.find("```", body) - body);
}

// Runs program, which finds numpy as np, scipy, and the recipe's text as
// `recipe` (to exec), and answers the numbers it prints.
inline std::vector<double> recipeOutput(const std::string &title, const std::string &program) {
   TempDir tmp;
   std::ofstream(tmp / "recipe.py") << docRecipe(title);
   std::ofstream(tmp / "check.py") << "import numpy as np\nimport scipy.fft\nimport scipy.stats\n"
                                   << "recipe = open('" << tmp / "recipe.py" << "').read()\n"
                                   << program << "\n";
   runCommand("/usr/bin/python3 " + tmp / "check.py" + " > " + tmp / "out.txt");
   std::istringstream printed(fileContents(tmp / "out.txt"));
   std::vector<double> values;
   for (double v; printed >> v;) values.push_back(v);
   return values;
}

// Python's text for a list of numbers, exact for floats.
template <class T>
std::string pythonList(const std::vector<T> &values) {
   std::ostringstream text;
   text.precision(17);
   text << "[";
   for (const T &v : values) text << static_cast<double>(v) << ", ";
   text << "]";
   return text.str();
}

}  // namespace NV::test

#endif
