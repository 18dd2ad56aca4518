#pragma once

#include "control/Kardo.h"
#include "ground/Text.h"
#include "store/RecordTable_p.h"
#include "support/ExpectError.h"
#include "support/Printers.h"
#include "support/RecordingSite.h"
#include "support/TableFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kardovia::testing {

inline std::u16string u16(int value)
{
    return decimal(value);
}

// A control on a table of the test's own, with a recording site and a count of ChangePosition.
// Other controls that share the table are made over `table` too.
class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        kardo.connectChangePosition([this] { ++events; });
    }

    // An open table of `fields` fields whose cell (f, r) holds "f.r".
    void openTable(Integer fields, int records)
    {
        kardo.NewDB(fields);
        for (int r = 1; r <= records; ++r) {
            std::vector<Variant> values;
            for (int f = 1; f <= fields; ++f) {
                values.emplace_back(u16(f) + u"." + u16(r));
            }
            kardo.AddEntries(values);
        }
        events = 0;
        site.notifications.clear();
    }

    RecordTable table;
    RecordingSite site;
    Kardo kardo{site, table};
    int events = 0;
};

// A control on the thread's shared table, fresh, with a recording site and a count of
// ChangePosition: for what the sharing itself does.
class SharedControlTest : public FreshTableTest {
  protected:
    void SetUp() override
    {
        FreshTableTest::SetUp();
        kardo.connectChangePosition([this] { ++events; });
    }

    // An open table of `fields` fields whose cell (f, r) holds "f.r".
    void openTable(Integer fields, int records)
    {
        kardo.NewDB(fields);
        for (int r = 1; r <= records; ++r) {
            std::vector<Variant> values;
            for (int f = 1; f <= fields; ++f) {
                values.emplace_back(u16(f) + u"." + u16(r));
            }
            kardo.AddEntries(values);
        }
        events = 0;
        site.notifications.clear();
    }

    RecordingSite site;
    Kardo kardo{site};
    int events = 0;
};

} // namespace kardovia::testing
