#include "order/NameOrder.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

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

// The sort keys of a piece of the names, in one block, so the sort compares memory that lies
// together.
struct KeyPiece {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;
};

// The keys of names[first, last) on the calling thread, with its own collator.
KeyPiece KeysOfRange(const std::vector<std::string>& names, std::size_t first, std::size_t last) {
  const UCollator* collator = PersonsCollator();
  KeyPiece keys;
  keys.starts.reserve(last - first);
  // Room enough that the block never moves while it grows: a key takes a few bytes a letter,
  // and room that is never written costs no memory.
  std::size_t letters = 0;
  for (std::size_t i = first; i < last; ++i) letters += names[i].size();
  keys.bytes.reserve(letters * 4 + (last - first) * 16);
  std::u16string text;
  for (std::size_t i = first; i < last; ++i) {
    keys.starts.push_back(keys.bytes.size());
    if (!ToUtf16(names[i], text)) ToUtf16(ReadableName(names[i]), text);
    AppendSortKey(collator, text, keys.bytes);
  }
  return keys;
}

// A folder of a hundred thousand names and more is read while a person waits: its keys and
// its sort are shared out over the machine's cores in pieces this size at least.
constexpr std::size_t kNamesPerThread = 50000;

std::size_t ThreadsFor(std::size_t names) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(names / kNamesPerThread, 1, std::min<std::size_t>(cores, 16));
}

// Runs part(0) .. part(count - 1) at once, the first on the calling thread.
void InParallel(std::size_t count, const std::function<void(std::size_t)>& part) {
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back(part, i);
  part(0);
  for (std::thread& thread : threads) thread.join();
}

// A name's place in the sort: its key, and the eight key bytes after the prefix every key
// shares, so most comparisons are decided without reaching into the keys.
struct Entry {
  std::uint64_t head;
  const std::uint8_t* key;
  std::size_t index;
};

// How many leading bytes every key shares: names of one folder often begin alike
// ("Artist - Album - "), and the sort looks past that at once.
std::size_t SharedPrefix(const std::vector<Entry>& entries) {
  if (entries.empty()) return 0;
  const std::uint8_t* first = entries.front().key;
  std::size_t shared = std::strlen(reinterpret_cast<const char*>(first));
  for (const Entry& entry : entries) {
    std::size_t same = 0;
    while (same < shared && entry.key[same] == first[same]) ++same;
    shared = same;
  }
  return shared;
}

std::uint64_t HeadOf(const std::uint8_t* key) {
  std::uint64_t head = 0;
  for (int i = 0; i < 8; ++i) {
    head = head << 8 | key[i];
    // The key's zero ends it; what follows it belongs to the next key.
    if (key[i] == 0) return head << 8 * (7 - i);
  }
  return head;
}

std::vector<Entry> EntriesOf(const std::vector<KeyPiece>& pieces, std::size_t count) {
  std::vector<Entry> entries;
  entries.reserve(count);
  for (const KeyPiece& piece : pieces)
    for (const std::size_t start : piece.starts)
      entries.push_back({0, piece.bytes.data() + start, entries.size()});
  const std::size_t skip = SharedPrefix(entries);
  for (Entry& entry : entries) {
    entry.key += skip;
    entry.head = HeadOf(entry.key);
  }
  return entries;
}

// Sorts `entries` in pieces, one a thread, then merges the pieces in pairs, the pairs at once.
void SortEntries(std::vector<Entry>& entries, const std::vector<std::string>& names, std::size_t parts) {
  const auto before = [&names](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    // Equal heads that hold a key's end are equal keys.
    const bool ended = (a.head & 0xFF) == 0;
    const int byKey = ended ? 0
                            : std::strcmp(reinterpret_cast<const char*>(a.key + 8),
                                          reinterpret_cast<const char*>(b.key + 8));
    return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
  };
  const auto bound = [&](std::size_t part) {
    return entries.begin() + static_cast<std::ptrdiff_t>(entries.size() * part / parts);
  };
  InParallel(parts, [&](std::size_t part) { std::sort(bound(part), bound(part + 1), before); });
  for (std::size_t width = 1; width < parts; width *= 2) {
    InParallel((parts + 2 * width - 1) / (2 * width), [&](std::size_t pair) {
      const std::size_t first = pair * 2 * width;
      const std::size_t middle = std::min(first + width, parts);
      const std::size_t last = std::min(first + 2 * width, parts);
      if (middle < last) std::inplace_merge(bound(first), bound(middle), bound(last), before);
    });
  }
}

// Moves each name to its entry's place, one cycle of places at a time, without a second
// vector of names beside the first.
void PutInOrder(std::vector<std::string>& names, std::vector<Entry>& entries) {
  for (std::size_t start = 0; start < names.size(); ++start) {
    if (entries[start].index == start) continue;
    std::string first = std::move(names[start]);
    std::size_t place = start;
    for (;;) {
      const std::size_t from = std::exchange(entries[place].index, place);
      if (from == start) {
        names[place] = std::move(first);
        break;
      }
      names[place] = std::move(names[from]);
      place = from;
    }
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
  if (PersonsCollator() == nullptr) return std::sort(names.begin(), names.end());
  const std::size_t parts = ThreadsFor(names.size());
  std::vector<KeyPiece> pieces(parts);
  InParallel(parts, [&](std::size_t part) {
    pieces[part] = KeysOfRange(names, names.size() * part / parts, names.size() * (part + 1) / parts);
  });
  std::vector<Entry> entries = EntriesOf(pieces, names.size());
  SortEntries(entries, names, parts);
  PutInOrder(names, entries);
}

}  // namespace belvane
