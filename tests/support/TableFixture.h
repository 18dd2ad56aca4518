#pragma once

#include "store/RecordTable_p.h"

#include <gtest/gtest.h>

namespace kardovia::testing {

// Every test starts from a thread whose shared table has never been created or loaded.
class FreshTableTest : public ::testing::Test {
  protected:
    void SetUp() override { sharedTable() = RecordTable{}; }
    void TearDown() override { sharedTable() = RecordTable{}; }
};

} // namespace kardovia::testing
