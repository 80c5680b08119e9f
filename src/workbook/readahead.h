#pragma once
// A part inflated on a thread of its own while its reader scans what came before: inflating a
// large part costs about as much as scanning it, and on two cores neither need wait for the other.
#include "xlsxreader.h"

#include <memory>

namespace wb {

// The stream that reads `inner` ahead, a few blocks at most (so a part never comes to be held
// whole); its bytes and its failure, after the bytes before it, are inner's. Destroying it stops
// the reading ahead and waits for it, so inner (and the archive behind it) is free again.
std::unique_ptr<PartStream> readAhead(std::unique_ptr<PartStream> inner);

} // namespace wb
