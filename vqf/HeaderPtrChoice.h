#pragma once
// The header pointer selector: which chunk the new header size designates, and every name a
// choice goes by: the window's selector, write's --header-ptr and apply's header_ptr.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vqf/Layout.h"

namespace belvane {

// The selector's indexes.
enum HeaderPtrChoice : int {
  kPtrDefault = 0,
  kPtrComm,
  kPtrName,
  kPtrAuth,
  kPtrCopyright,
  kPtrComment,
  kPtrData
};

struct HeaderPtrEntry {
  HeaderPtrChoice Choice;
  const char* Text;               // as the selector lists it
  const char* OptionName;         // as write's --header-ptr takes it
  std::optional<ChunkId> Target;  // none for the default, which follows the source
};

inline constexpr std::array<HeaderPtrEntry, 7> kHeaderPtrEntries{{
    {kPtrDefault, "(default)", "default", std::nullopt},
    {kPtrComm, "COMM", "COMM", kCommId},
    {kPtrName, "NAME", "NAME", kNameId},
    {kPtrAuth, "AUTH", "AUTH", kAuthId},
    {kPtrCopyright, "(c)", "(c)", kCopyrightId},
    {kPtrComment, "COMT", "COMT", kCommentId},
    {kPtrData, "DATA", "DATA", kDataId},
}};

// A selector index as a choice; an index outside the selector acts as its first entry.
constexpr HeaderPtrChoice HeaderPtrChoiceAt(int index) {
  if (index < 0 || index >= static_cast<int>(kHeaderPtrEntries.size())) return kPtrDefault;
  return kHeaderPtrEntries[static_cast<std::size_t>(index)].Choice;
}

// The chunk a choice designates; none for the default and for a value outside the selector.
constexpr std::optional<ChunkId> ChoiceTarget(HeaderPtrChoice choice) {
  return kHeaderPtrEntries[static_cast<std::size_t>(HeaderPtrChoiceAt(choice))].Target;
}

// The ID a choice designates as a header's summary holds it ("(c) " with its space); empty
// for the default.
std::string ChoiceTargetText(HeaderPtrChoice choice);

// The choice --header-ptr names; nothing for a name that is none.
std::optional<HeaderPtrChoice> HeaderPtrChoiceNamed(std::string_view optionName);
// "default, COMM, NAME, AUTH, (c), COMT, DATA".
std::string HeaderPtrOptionNames();

// The choice that designates `shown`, the chunk show prints as the header pointer, given as
// its ID or as the selector's entry ("(c) " or "(c)"); nothing for the default or no choice.
std::optional<HeaderPtrChoice> ChoiceDesignating(std::string_view shown);
// "COMM, NAME, AUTH, (c), COMT, DATA": the entries that designate a chunk.
std::string DesignatingChoiceNames();

}  // namespace belvane
