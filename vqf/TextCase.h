#pragma once
// Upper, lower and title case for the template language's :upper, :lower and :title. Tags
// hold only what Windows-1252 can, so the letters it holds (ASCII and Western European, Š,
// Œ, Ž, Ÿ and their small forms) change case; every other character, and a byte that is not
// UTF-8, stays as it is.
#include <string>
#include <string_view>

namespace belvane {

std::string UpperCase(std::string_view utf8);
std::string LowerCase(std::string_view utf8);
// Each word's first letter upper case and the rest lower case. A letter starts a word when
// what precedes it is no letter, digit or apostrophe, so "it's" stays one word.
std::string TitleCase(std::string_view utf8);

}  // namespace belvane
