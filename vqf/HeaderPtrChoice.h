#pragma once
// The header pointer selector: which chunk the new header size designates.
#include <array>
#include <cstddef>
#include <optional>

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
  HeaderPtrChoice choice;
  const char* text;               // as the selector lists it
  std::optional<ChunkId> target;  // none for the default, which follows the source
};

inline constexpr std::array<HeaderPtrEntry, 7> kHeaderPtrEntries{{
    {kPtrDefault, "(default)", std::nullopt},
    {kPtrComm, "COMM", kCommId},
    {kPtrName, "NAME", kNameId},
    {kPtrAuth, "AUTH", kAuthId},
    {kPtrCopyright, "(c)", kCopyrightId},
    {kPtrComment, "COMT", kCommentId},
    {kPtrData, "DATA", kDataId},
}};

// A selector index as a choice; an index outside the selector acts as its first entry.
constexpr HeaderPtrChoice HeaderPtrChoiceAt(int index) {
  if (index < 0 || index >= static_cast<int>(kHeaderPtrEntries.size())) return kPtrDefault;
  return kHeaderPtrEntries[static_cast<std::size_t>(index)].choice;
}

// The chunk a choice designates; none for the default and for a value outside the selector.
constexpr std::optional<ChunkId> ChoiceTarget(HeaderPtrChoice choice) {
  return kHeaderPtrEntries[static_cast<std::size_t>(HeaderPtrChoiceAt(choice))].target;
}

}  // namespace belvane
