#include "common/fatal.h"

// Turns the fatal stop into a catchable FatalError holding the message.
void Sys_Terminate(const char* message) {
    throw FatalError(message);
}
