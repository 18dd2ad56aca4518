#pragma once

#include "ground/Error.h"
#include "ground/Text.h"

#include <gtest/gtest.h>

namespace kardovia::testing {

// Runs action and checks that it raised the error with the given number.
template <class Action> void expectError(int number, Action&& action)
{
    try {
        action();
        ADD_FAILURE() << "expected error " << number << ", nothing was raised";
    } catch (const Error& error) {
        EXPECT_EQ(error.number(), number) << toUtf8(error.description());
    }
}

} // namespace kardovia::testing
