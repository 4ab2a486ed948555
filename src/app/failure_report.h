#pragma once

// How a failed run ends on the console: one line "ERROR: " and the failure's
// message; when the identification refused the dump, the dump checker's
// verdict follows on a line of its own, indented by two spaces. Running out
// of memory is reported as common::kOutOfMemory. The command line and the
// page in a browser print failures alike.

#include "common/log.h"

namespace app {

// Call from a catch block: prints the failure being handled. Anything that
// is not a conversion's failure is thrown on.
void PrintCurrentFailure(common::Log& log);

}  // namespace app
