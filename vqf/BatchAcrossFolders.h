#pragma once
// A batch's runs of files of different folders written at once. Most of a write's time is its
// syncs, which a disk takes for several folders together about as fast as for one; each folder
// keeps its writer turn, its files one at a time and in their order, and a person sees what
// became of each file in the batch's order, exactly as if they had been written one by one.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "io/Place.h"
#include "io/WriterTurn.h"
#include "vqf/Batch.h"

namespace belvane {

// Writes the entries from `begin` to `end`, telling `told` of them and waiting as `waiting`
// says; how many failed or were refused. May raise Cancelled.
using RunWriter = std::function<int(std::size_t begin, std::size_t end, const BatchCallbacks& told,
                                    const TurnWaiting& waiting)>;

// Cuts `places` into runs of one folder each (as given: consecutive files of one folder) and
// writes up to options.FoldersAtOnce of them at once, each through `writeRun` on a thread of
// its own. A run starts only once every earlier run of its folder, as the places name it, has
// ended; a folder named two ways (through a link) still has one writer at a time, its turn. What each run
// tells, options.Waiting.Notice included, is handed to `callbacks` on this thread, the runs in order. Once
// cancelled, no further run starts; those started end at their next check, are told of in order, and then
// Cancelled is raised. Returns how many files failed or were refused.
int WriteAcrossFolders(const std::vector<Place>& places, const BatchOptions& options,
                       const BatchCallbacks& callbacks, const RunWriter& writeRun);

}  // namespace belvane
