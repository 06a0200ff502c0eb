#pragma once
// The CSV `apply --csv` reads: what `show --csv` prints, as a spreadsheet saves it again. A
// header row names a key of kShowKeys in each column, in any order, `file` or `file_base64`
// among them; each row after it is one object, numbered from 0 as in JSON. Fields are quoted
// as RFC 4180 quotes them, or not; lines end in LF or CR LF; a UTF-8 byte order mark may
// open the input. A cell's text is read as its key's kind reads it (ApplyObjectBuilder), so
// JSON and CSV say the same of the same values:
// - an empty cell is an empty text, null where the key's value may be null (a number, the
//   version, the error), and names no file in `file` or `file_base64`; CSV cannot tell an
//   empty tag from a missing one, so the object says so (ApplyObject::EmptyMayBeMissing);
// - a flag is true or false, in any case; a number is written as JSON writes one;
// - a column left out changes nothing, as a key left out of an object.
// Read as it comes, a block at a time, holding only the row it is reading.
#include "cli/ApplyInput.h"

namespace belvane::cli {

// Reads the whole input, telling `sink` each object and each fault as it comes. Raises the
// IoError that reading `input` raised, after telling what came before it.
void ReadApplyCsv(ByteSource& input, ApplyInputSink& sink);

}  // namespace belvane::cli
