#ifndef NV_FUZZY_TOKENIZER_H
#define NV_FUZZY_TOKENIZER_H

#include <string>

#include "Vector.h"

namespace NV {

// Splits text into words at whitespace and at the separators, which are
// dropped; each character of single becomes a token of its own. A character
// in both lists leaves tokens empty.
void string_to_token(Vector<std::string> &tokens, const std::string &text, Vector<char> &single,
                     Vector<char> &separators);

// The decimal form of value followed by one NUL character.
std::string int_to_string(int value);

// The elements from position to the end joined with separator; position is
// left at the end.
std::string vector_of_string_to_string(Vector<std::string>::iterator &position, Vector<std::string> &list,
                                       std::string separator);

// Splits text at whitespace into tokens and tells whether its first word is
// "nl_sys_command". It only detects such text: nothing is ever run.
bool string_contain_nl_sys_command(Vector<std::string> &tokens, std::string &text);

}  // namespace NV

#endif
