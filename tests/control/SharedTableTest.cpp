#include "support/ControlFixture.h"

#include <thread>

namespace kardovia::testing {
namespace {

using SharedTable = ControlTest;

TEST_F(SharedTable, twoControlsOnOneThreadShareTheTableNotTheCursor)
{
    openTable(2, 3);
    kardo.MoveLast();
    RecordingSite otherSite;
    Kardo other(otherSite);
    EXPECT_EQ(other.Count(), 3);
    EXPECT_FALSE(other.state().DBOpen);
    EXPECT_EQ(other.CurrentPosition(), 1);
    EXPECT_EQ(other.Fields(2), Variant(u"2.1"));

    other.NewDB(4);
    EXPECT_EQ(kardo.CountFields(), 4);
    EXPECT_EQ(kardo.Count(), 0);
    EXPECT_TRUE(kardo.state().DBOpen) << "the other control's flags are untouched";
    EXPECT_EQ(kardo.CurrentPosition(), 3);
}

TEST_F(SharedTable, theTableOutlivesTheControls)
{
    {
        RecordingSite transientSite;
        Kardo transient(transientSite);
        transient.NewDB(1);
        transient.AddEntries(u"kept");
    }
    EXPECT_EQ(kardo.Count(), 1);
    EXPECT_EQ(kardo.Fields(1), Variant(u"kept"));
}

TEST_F(SharedTable, aControlOnAnotherThreadHasItsOwnTable)
{
    openTable(2, 3);
    Integer otherCount = -1;
    Integer otherFields = -1;
    std::thread worker([&] {
        RecordingSite workerSite;
        Kardo control(workerSite);
        otherCount = control.Count();
        otherFields = control.CountFields();
        control.NewDB(5);
        control.AddEntries(1, 2, 3, 4, 5);
    });
    worker.join();
    EXPECT_EQ(otherCount, 0);
    EXPECT_EQ(otherFields, 0);
    EXPECT_EQ(kardo.Count(), 3);
    EXPECT_EQ(kardo.CountFields(), 2);
}

} // namespace
} // namespace kardovia::testing
