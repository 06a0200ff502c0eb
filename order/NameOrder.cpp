#include "order/NameOrder.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

namespace belvane {
namespace {

struct CloseCollator {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CloseCollator>;

// Whose order a person expects: the collation locale as POSIX picks it.
std::string CollationLocale() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    // "de_DE.UTF-8@euro" is ICU's "de_DE".
    const std::string name(value, std::strcspn(value, ".@"));
    // The C locale orders by code alone ("ü" after "z"); a person reads the common order.
    if (name.empty() || name == "C" || name == "POSIX") break;
    return name;
  }
  return "en";
}

CollatorPtr OpenCollator() {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr collator(ucol_open(CollationLocale().c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  // Secondary strength: letters and their accents count, case does not.
  ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_SECONDARY, &status);
  // "ü" typed as "u" and a combining diaeresis reads as the one letter it shows.
  ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  if (U_FAILURE(status)) return nullptr;
  return collator;
}

// A collator is opened once for each thread that sorts, since one may not serve two at once.
UCollator* PersonsCollator() {
  thread_local const CollatorPtr collator = OpenCollator();
  return collator.get();
}

// `utf8` as UTF-16 in `out`; false, leaving `out` unspecified, when it is not UTF-8.
bool ToUtf16(std::string_view utf8, std::u16string& out) {
  out.resize(utf8.size());
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = 0;
  u_strFromUTF8(out.data(), static_cast<std::int32_t>(out.size()), &length, utf8.data(),
                static_cast<std::int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(length));
  return true;
}

// Appends the sort key of `text` to `keys`; ICU ends it with a zero byte, its only one.
void AppendSortKey(const UCollator* collator, const std::u16string& text, std::vector<std::uint8_t>& keys) {
  const std::size_t start = keys.size();
  std::size_t room = text.size() * 4 + 16;
  for (;;) {
    keys.resize(start + room);
    const std::int32_t needed = ucol_getSortKey(collator, text.data(), static_cast<std::int32_t>(text.size()),
                                                keys.data() + start, static_cast<std::int32_t>(room));
    if (needed <= 0) {
      keys.resize(start);
      keys.push_back(0);
      return;
    }
    if (static_cast<std::size_t>(needed) <= room) {
      keys.resize(start + static_cast<std::size_t>(needed));
      return;
    }
    room = static_cast<std::size_t>(needed);
  }
}

}  // namespace

std::string ReadableName(std::string_view bytes) {
  std::u16string ignored;
  if (ToUtf16(bytes, ignored)) return std::string(bytes);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string readable;
  readable.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      readable += c;
    } else {
      readable += "\\x";
      readable += kHex[byte >> 4];
      readable += kHex[byte & 0xF];
    }
  }
  return readable;
}

void SortNames(std::vector<std::string>& names) {
  const UCollator* collator = PersonsCollator();
  if (collator == nullptr) return std::sort(names.begin(), names.end());
  // Every key in one block, so the sort compares memory that lies together, and indices are
  // sorted rather than the names.
  std::vector<std::uint8_t> keys;
  std::vector<std::size_t> starts;
  starts.reserve(names.size());
  std::u16string text;
  for (const std::string& name : names) {
    starts.push_back(keys.size());
    if (!ToUtf16(name, text)) ToUtf16(ReadableName(name), text);
    AppendSortKey(collator, text, keys);
  }
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto* keyBytes = reinterpret_cast<const char*>(keys.data());
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int byKey = std::strcmp(keyBytes + starts[a], keyBytes + starts[b]);
    return byKey != 0 ? byKey < 0 : names[a] < names[b];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const std::size_t index : order) sorted.push_back(std::move(names[index]));
  names = std::move(sorted);
}

}  // namespace belvane
