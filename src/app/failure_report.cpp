/*
 * Rethrows the exception being handled and prints it as an ERROR line.
 */
#include "app/failure_report.h"

#include <new>
#include <stdexcept>

#include "app/dump_report.h"
#include "common/error.h"
#include "rom/dump_check.h"

namespace app {

void PrintCurrentFailure(common::Log& log) {
    try {
        // Handlers are tried in order; a refused dump also gets its verdict line. Other exceptions
        // propagate.
        throw;
    } catch (const rom::UnknownDump& refusal) {
        log.Printf("ERROR: %s", refusal.what());
        log.Printf("  %s", VerdictLine(refusal.check()).c_str());
    } catch (const common::Error& error) {
        log.Printf("ERROR: %s", error.what());
    } catch (const std::bad_alloc&) {
        log.Printf("ERROR: %s", common::kOutOfMemory);
    } catch (const std::length_error&) {
        log.Printf("ERROR: %s", common::kOutOfMemory);
    }
}

}  // namespace app
