#pragma once
// The command line as the parser takes it.
#include <string>
#include <vector>

namespace belvane::cli {

// The arguments after the program name, last first, as CLI::App::parse wants a vector.
// "--name=" becomes "--name" and "": the parser would otherwise take the next argument
// (often a file name) as the value, where an empty text was meant. After "--" nothing is
// touched.
std::vector<std::string> ParserArguments(int argc, const char* const* argv);

}  // namespace belvane::cli
