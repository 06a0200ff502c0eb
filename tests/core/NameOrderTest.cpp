// The order the window and the companion list a folder in: as a person reads the names, in
// the user's language, with the names' bytes kept and breaking ties.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "order/NameOrder.h"

namespace belvane {
namespace {

using Names = std::vector<std::string>;

// Sorted on a thread of its own, which reads the locale afresh, under `variable`=`value`
// with the other locale variables unset.
Names SortedUnder(const char* variable, const char* value, Names names) {
  // The environment belongs to the whole process, so anything set from outside must go first: a
  // left-over LC_ALL would override the variable under test.
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) ::unsetenv(name);
  if (variable != nullptr) ::setenv(variable, value, 1);
  // The join has to come before the variables are cleared and before the return: the thread sorts
  // names through a reference and must still find the locale set.
  std::thread([&] { SortNames(names); }).join();
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) ::unsetenv(name);
  return names;
}

struct OrderCase {
  const char* what;
  Names given;
  Names expected;
};

TEST(NameOrderTest, ReadsTheNamesAsAPersonDoesInTheCLocale) {
  // Some literals are split after a hex escape because an escape takes in the hex digits that
  // follow it: unsplit, \xbc and the "be" of "ber" would be read as one number.
  const OrderCase cases[] = {
      {"case aside, bytes breaking the tie",
       {"b.vqf", "apple.vqf", "B.vqf", "Apple.vqf"},
       {"Apple.vqf", "apple.vqf", "B.vqf", "b.vqf"}},
      {"an accented letter with its base letter",
       {"zebra.vqf", "Ulm.vqf",
        "\xc3\xbc"
        "ber.vqf",
        "ufer.vqf"},
       {"\xc3\xbc"
        "ber.vqf",
        "ufer.vqf", "Ulm.vqf", "zebra.vqf"}},
      {"the letter and its accented form, one after the other",
       {"\xc3\xa9t\xc3\xa9.vqf", "ete.vqf", "\xc3\x89TE.vqf"},
       {"ete.vqf", "\xc3\x89TE.vqf", "\xc3\xa9t\xc3\xa9.vqf"}},
      {"a name that is not UTF-8, read with its odd byte as \\xE9",
       {"cafe.vqf", "caf\xe9.vqf", "cafz.vqf", "Bach.vqf"},
       {"Bach.vqf", "caf\xe9.vqf", "cafe.vqf", "cafz.vqf"}},
      {"digits as text, not as numbers", {"10.vqf", "9.vqf", "1.vqf"}, {"1.vqf", "10.vqf", "9.vqf"}},
      {"a composed and a decomposed \"\xc3\xbc\" together",
       {"uz.vqf",
        "u\xcc\x88"
        "a.vqf",
        "\xc3\xbc"
        "b.vqf"},
       {"u\xcc\x88"
        "a.vqf",
        "\xc3\xbc"
        "b.vqf",
        "uz.vqf"}},
      {"nothing to sort", {}, {}},
  };
  for (const OrderCase& test : cases) {
    SCOPED_TRACE(test.what);
    // No locale variable at all and LANG=C.UTF-8 must give the same order, and not plain byte
    // order, which would put "B.vqf" ahead of "apple.vqf".
    EXPECT_EQ(SortedUnder(nullptr, nullptr, test.given), test.expected);
    EXPECT_EQ(SortedUnder("LANG", "C.UTF-8", test.given), test.expected);
  }
}

TEST(NameOrderTest, TheSameNamesInAnyOrderComeOutAlike) {
  // This is just one arrangement to start from, not the expected result: with bytes breaking the
  // tie, "A.vqf" comes before "a.vqf". Both sorts are therefore compared with `once` and not with
  // this list.
  const Names sorted{"a.vqf", "A.vqf", "\xc3\xa4.vqf", "\xc3\x84.vqf", "b\xff.vqf", "b.vqf", "B.vqf"};
  Names reversed(sorted.rbegin(), sorted.rend());
  const Names once = SortedUnder(nullptr, nullptr, reversed);
  EXPECT_EQ(SortedUnder(nullptr, nullptr, once), once);
  EXPECT_EQ(SortedUnder(nullptr, nullptr, sorted), once);
}

TEST(NameOrderTest, FollowsTheCollationLocaleOfTheEnvironment) {
  const Names names{"z.vqf", "\xc3\xa5.vqf", "a.vqf"};
  const Names english{"a.vqf", "\xc3\xa5.vqf", "z.vqf"};
  // Swedish puts "å" after "z".
  const Names swedish{"a.vqf", "z.vqf", "\xc3\xa5.vqf"};
  EXPECT_EQ(SortedUnder("LANG", "sv_SE.UTF-8", names), swedish);
  EXPECT_EQ(SortedUnder("LC_COLLATE", "sv_SE.UTF-8", names), swedish);
  // The "@euro" modifier must not keep the language from being recognised.
  EXPECT_EQ(SortedUnder("LC_ALL", "sv_SE.UTF-8@euro", names), swedish);
  EXPECT_EQ(SortedUnder("LANG", "POSIX", names), english);
  EXPECT_EQ(SortedUnder("LANG", "en_GB.UTF-8", names), english);
  // LC_ALL wins over LANG.
  ::setenv("LANG", "sv_SE.UTF-8", 1);
  // SortedUnder sets one variable and clears the others, so a case with two of them needs its own
  // thread and its own clean-up.
  Names both = names;
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  std::thread([&] { SortNames(both); }).join();
  ::unsetenv("LC_ALL");
  ::unsetenv("LANG");
  EXPECT_EQ(both, english);
}

// A large folder is sorted in pieces on several threads and merged: the order must be the one
// a single sort gives, across the pieces' edges, through names alike for their first many
// letters, and with ties of case still broken by the bytes.
TEST(NameOrderTest, AFolderOfManyNamesSortsAsAFewDo) {
  constexpr int kNumbers = 150000;
  const auto name = [](const char* artist, int number) {
    char text[64];
    std::snprintf(text, sizeof text, "%s - Album - %06d.vqf", artist, number);
    return std::string(text);
  };
  Names given;
  // Given from the last to the first, every one twice, in either case, with a short name and
  // an accented one besides.
  for (int number = kNumbers - 1; number >= 0; --number) {
    given.push_back(name("artist", number));
    given.push_back(name("Artist", number));
  }
  given.push_back("\xc3\x84rtist.vqf");
  given.push_back("A.vqf");
  Names expected{"A.vqf"};
  for (int number = 0; number < kNumbers; ++number) {
    expected.push_back(name("Artist", number));
    expected.push_back(name("artist", number));
  }
  expected.push_back("\xc3\x84rtist.vqf");
  EXPECT_EQ(SortedUnder("LANG", "en_US.UTF-8", given), expected);
}

TEST(NameOrderTest, ANameIsReadAsItsUtf8OrItsBytesSpelledOut) {
  // The choice is made for the whole name: one invalid sequence, and the control bytes and those
  // from 0x80 up are spelled out, even where some of them form a valid letter. C3 BC stays as it
  // is in a valid name but becomes \xC3\xBC once FF follows.
  const std::pair<std::string, std::string> cases[] = {
      {"song.vqf", "song.vqf"},
      {"\xc3\xbc"
       "ber.vqf",
       "\xc3\xbc"
       "ber.vqf"},
      {"caf\xe9.vqf", "caf\\xE9.vqf"},
      {"\xc3\xbc\xff", "\\xC3\\xBC\\xFF"},
      {"tab\there\xff", "tab\\x09here\\xFF"},
      // Overlong and surrogate encodings are not UTF-8.
      {"\xc0\xaf", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"", ""},
  };
  for (const auto& [bytes, readable] : cases) EXPECT_EQ(ReadableName(bytes), readable) << readable;
}

}  // namespace
}  // namespace belvane
