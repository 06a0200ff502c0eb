// An object of apply that names its file twice, by file and by file_base64, must name one
// file: the reader keeps both, and the judgement after reading refuses a file whose text
// is neither the bytes' nor what show prints for them.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ApplyInput.h"
#include "cli/ApplyPlan.h"
#include "tests/support/PieceSource.h"

namespace belvane::cli {
namespace {

class Objects final : public ApplyInputSink {
 public:
  void Object(ApplyObject&& object) override { read.push_back(std::move(object)); }
  void Problem(std::string&& problem) override { ADD_FAILURE() << problem; }
  std::vector<ApplyObject> read;
};

struct NamesCase {
  const char* name;
  std::string object;
  std::optional<std::string> fault;
};

void PrintTo(const NamesCase& names, std::ostream* out) { *out << names.name; }

class NamesAgreeTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NamesAgreeTest, RefusesTwoNamesOfTwoFiles) {
  testing::PieceSource input(GetParam().object, 0);
  Objects objects;
  ReadApplyInput(input, objects);
  ASSERT_EQ(objects.read.size(), 1u);
  EXPECT_EQ(NamesDisagree(objects.read.front()), GetParam().fault);
}

// "caf\xe9.vqf" in Base64, a name that is not UTF-8, and "a.vqf".
constexpr const char* kLatin1 = R"("file_base64": "Y2Fm6S52cWY=")";
constexpr const char* kPlain = R"("file_base64": "YS52cWY=")";

INSTANTIATE_TEST_SUITE_P(
    Cases, NamesAgreeTest,
    ::testing::Values(
        NamesCase{"TheSameName", std::string(R"({"file": "a.vqf", )") + kPlain + "}", std::nullopt},
        NamesCase{"AnotherName", std::string(R"({"file": "b.vqf", )") + kPlain + "}",
                  R"(object 0 ("a.vqf"): file: names another file than file_base64)"},
        // What show --json prints as the text of a name that is not UTF-8.
        NamesCase{"TheTextShowPrints", std::string("{\"file\": \"caf\xef\xbf\xbd.vqf\", ") + kLatin1 + "}",
                  std::nullopt},
        NamesCase{"TheNameSpelledInUtf8", std::string("{\"file\": \"caf\xc3\xa9.vqf\", ") + kLatin1 + "}",
                  "object 0 (\"caf\xe9.vqf\"): file: names another file than file_base64"},
        NamesCase{"BytesAlone", std::string("{") + kLatin1 + "}", std::nullopt},
        NamesCase{"TextAlone", R"({"file": "b.vqf"})", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace belvane::cli
