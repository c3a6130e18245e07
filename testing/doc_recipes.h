#ifndef NV_DOC_RECIPES_H
#define NV_DOC_RECIPES_H

// Recipes of the docs run as they stand, so that the pages cannot drift from
// the code: the numpy recipes of docs/node-types.md, run by Debian's python3
// against a component's own numbers, and the blocks of other pages. A recipe
// is a fenced block whose first line is "# " followed by its title.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nvtest.h"
#include "python_reference.h"

namespace NV::test {

// The fenced block in language of docs/<page> titled title.
inline std::string docBlock(const std::string &page, const std::string &language, const std::string &title) {
   const std::string doc = fileContents(NORVANE_EXAMPLES_DIR "/../docs/" + page);
   const std::string fence = "```" + language + "\n";
   const std::size_t at = doc.find(fence + "# " + title);
   if (at == std::string::npos) {
      ADD_FAILURE() << "docs/" << page << " has no " << language << " block \"" << title << "\"";
      return "";
   }
   const std::size_t body = at + fence.size();
   return doc.substr(body, doc.find("```", body) - body);
}

inline std::string docRecipe(const std::string &title) { return docBlock("node-types.md", "python", title); }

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
