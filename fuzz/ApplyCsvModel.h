#pragma once
// A plain model of the CSV `apply --csv` reads, for its fuzzer to hold the streaming reader
// (cli/ApplyCsvInput.h) to: the whole input cut into rows and fields by a plain loop of
// RFC 4180, the header's names looked up in kShowKeys, and each row's cells made values as
// the manual page says and read as the JSON model reads an object's members.
#include <string>

#include "fuzz/ApplyModel.h"

namespace belvane::fuzz {

// The rows before the first fault of the CSV; Stops when there is one.
ModelReading ModelApplyCsv(const std::string& input);

}  // namespace belvane::fuzz
