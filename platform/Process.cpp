/*
 * Asks the system at each call and keeps no copy, so a forked child gets its own number.
 */
#include "platform/Process_p.h"

#include <unistd.h>

namespace kardovia::platform {

long processNumber() noexcept
{
    return static_cast<long>(::getpid());
}

} // namespace kardovia::platform
