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

// A control with a recording site and a count of ChangePosition, over the table `Base` gives
// it.
template <class Base> class RecordingControlTest : public Base {
  protected:
    void SetUp() override
    {
        Base::SetUp();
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
    Kardo kardo = Base::makeControl(site);
    int events = 0;
};

// A table of the test's own; other controls that share it are made over `table` too.
class OwnTable : public ::testing::Test {
  protected:
    Kardo makeControl(Site& site) { return Kardo(site, table); }
    RecordTable table;
};

// The thread's shared table, fresh: for what the sharing itself does.
class FreshSharedTable : public FreshTableTest {
  protected:
    static Kardo makeControl(Site& site) { return Kardo(site); }
};

// A control on a table of the test's own, with a recording site and a count of ChangePosition.
using ControlTest = RecordingControlTest<OwnTable>;

// A control on the thread's shared table, fresh, with a recording site and a count of
// ChangePosition: for what the sharing itself does.
using SharedControlTest = RecordingControlTest<FreshSharedTable>;

} // namespace kardovia::testing
