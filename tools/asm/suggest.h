// Near misses for the assembler's messages: "did you mean SubPrint?".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace carrier::tools {

// The statement names (opcodes and sub-statements) and the expression
// names (tokens and functions) of the vocabulary tables.
const std::vector<std::string>& statementNames();
const std::vector<std::string>& expressionNames();

// The candidate closest to word by edit distance (case counts as half a
// difference), when it is close enough to be a slip; empty otherwise.
std::string closestName(std::string_view word, const std::vector<std::string>& candidates);

// "; did you mean NAME?" for the closest candidate, or nothing.
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace carrier::tools
