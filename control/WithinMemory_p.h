// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Error.h"

#include <new>
#include <stdexcept>

namespace kardovia {

// A public member of the control runs its body through this, so that a want of memory anywhere
// below it reaches the host as error 7, the one kind of exception the control raises. Each
// member makes its allocations before its first change, so nothing has changed when one fails.
template <class Body> decltype(auto) withinMemory(const Body& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw Error(ErrorNumber::OutOfMemory);
    } catch (const std::length_error&) {
        throw Error(ErrorNumber::OutOfMemory);
    }
}

} // namespace kardovia
