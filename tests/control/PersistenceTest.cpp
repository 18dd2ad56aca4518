/*
 * Checks how the control's position and caption travel through a property bag. Saving leaves out a
 * value that equals its default, and loading puts the default in place of a missing one, so both
 * sides have to use the same defaults: position 1 and the caption "Запись № 1". Loading coerces
 * the stored value to the property's type, then restores it without clamping, events or
 * notifications. The table and its open state are not part of what is saved.
 */
#include "control/Persistence.h"
#include "control/KardoNavigator_p.h"
#include "support/ControlFixture.h"

#include <gmock/gmock.h>

namespace kardovia::testing {
namespace {

using Persistence = ControlTest;

TEST_F(Persistence, aControlNewOnAFormStartsAtOneWithItsDesignedCaption)
{
    // Sets the starting values without reporting a change to the site, and leaves both table flags
    // off.
    initNew(kardo);
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(kardo.Caption(), u"Запись № 1");
    EXPECT_FALSE(stateOf(kardo).tableOpen);
    EXPECT_FALSE(stateOf(kardo).tableNew);
    EXPECT_TRUE(site.notifications.empty());
}

TEST_F(Persistence, savingWritesOnlyValuesThatDifferFromTheirDefaults)
{
    struct Case {
        const char* name;
        Integer position;
        std::u16string caption;
        std::vector<std::pair<std::u16string, Variant>> stored;
    };
    // Zero and the empty caption are stored because they differ from the defaults; leaving them
    // out would bring back 1 and "Запись № 1" on loading. The expected list has Caption first
    // since the comparison depends on order.
    const Case cases[] = {
        {"both defaults", 1, u"Запись № 1", {}},
        {"position", 9, u"Запись № 1", {{u"CurrentPosition", Variant(Integer(9))}}},
        {"caption", 1, u"Клиенты", {{u"Caption", Variant(u"Клиенты")}}},
        {"both", 0, u"", {{u"Caption", Variant(u"")}, {u"CurrentPosition", Variant(Integer(0))}}},
    };
    for (const Case& c : cases) {
        kardo.restoreProperties(c.position, c.caption);
        MemoryPropertyBag bag;
        saveProperties(kardo, bag);
        const std::vector<std::pair<std::u16string, Variant>> stored(bag.values().begin(), bag.values().end());
        EXPECT_EQ(stored, c.stored) << c.name;
    }
}

TEST_F(Persistence, loadingReadsEachValueWithItsDefault)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, Variant>> stored;
        Integer position;
        std::u16string caption;
    };
    // A wider number is accepted when its value fits, and 2.5 becomes 2. Names are compared with
    // their case, so "currentposition" is not found and the default 1 applies.
    const Case cases[] = {
        {"empty bag", {}, 1, u"Запись № 1"},
        {"position only", {{u"CurrentPosition", Variant(Integer(4))}}, 4, u"Запись № 1"},
        {"caption only", {{u"Caption", Variant(u"Итого")}}, 1, u"Итого"},
        {"a wider number", {{u"CurrentPosition", Variant(std::int32_t(7))}}, 7, u"Запись № 1"},
        {"a double", {{u"CurrentPosition", Variant(2.5)}}, 2, u"Запись № 1"},
        {"names are exact", {{u"currentposition", Variant(Integer(4))}}, 1, u"Запись № 1"},
    };
    for (const Case& c : cases) {
        MemoryPropertyBag bag;
        for (const auto& [name, value] : c.stored) {
            bag.set(name, value);
        }
        // A fresh site and control for each case, so neither values nor notifications carry over
        // from the one before.
        RecordingSite loadSite;
        Kardo loaded(loadSite, table);
        loadProperties(loaded, bag);
        EXPECT_EQ(loaded.CurrentPosition(), c.position) << c.name;
        EXPECT_EQ(loaded.Caption(), c.caption) << c.name;
        EXPECT_TRUE(loadSite.notifications.empty()) << c.name;
    }
}

TEST_F(Persistence, aPersistedPositionIsRestoredUnclampedWhateverTheTableHolds)
{
    openTable(1, 3);
    MemoryPropertyBag bag;
    bag.set(u"CurrentPosition", Variant(Integer(9)));
    loadProperties(kardo, bag);
    // A put of 9 would be clamped to 3 here. Loading keeps the 9, so the restored position may lie
    // outside the table until a later put or move brings it back.
    EXPECT_EQ(kardo.CurrentPosition(), 9);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(site.notifications.empty());
}

TEST_F(Persistence, aLoadedControlOpensNoTable)
{
    // The shared table has records, opened through kardo. The loaded control has flags of its own,
    // which stay off, so its MoveLast is refused and the position remains 1.
    openTable(1, 3);
    RecordingSite loadSite;
    Kardo loaded(loadSite, table);
    MemoryPropertyBag bag;
    loadProperties(loaded, bag);
    EXPECT_FALSE(stateOf(loaded).tableOpen);
    EXPECT_FALSE(stateOf(loaded).tableNew);
    loaded.MoveLast();
    EXPECT_EQ(loaded.CurrentPosition(), 1);
}

TEST_F(Persistence, saveThenLoadRoundTrips)
{
    // Position and caption deliberately disagree: each is stored by itself, and the caption is not
    // rebuilt from the position on loading.
    kardo.restoreProperties(-3, u"Запись № 7");
    MemoryPropertyBag bag;
    saveProperties(kardo, bag);
    RecordingSite loadSite;
    Kardo loaded(loadSite, table);
    loadProperties(loaded, bag);
    EXPECT_EQ(loaded.CurrentPosition(), -3);
    EXPECT_EQ(loaded.Caption(), u"Запись № 7");
}

// A form store that keeps no types hands back texts; they load as automation coerces them.
TEST_F(Persistence, aPositionStoredAsTextLoadsAsItsNumber)
{
    MemoryPropertyBag bag;
    bag.set(u"CurrentPosition", Variant(u"9"));
    loadProperties(kardo, bag);
    EXPECT_EQ(kardo.CurrentPosition(), 9);
}

TEST_F(Persistence, storedValuesOfTheWrongTypeFailToLoad)
{
    struct Case {
        const char* name;
        std::u16string property;
        Variant value;
        int number;
    };
    // The error depends on why the coercion fails: text that is no number gives 13, 40000 is above
    // the Integer limit of 32767 and gives 6, and Null gives 94 for either property. An object
    // cannot become a caption and gives 13.
    const Case cases[] = {
        {"position as text", u"CurrentPosition", Variant(u"x"), 13},
        {"position too big", u"CurrentPosition", Variant(std::int32_t(40000)), 6},
        {"position null", u"CurrentPosition", Variant::null(), 94},
        {"caption null", u"Caption", Variant::null(), 94},
        {"caption object", u"Caption", Variant(std::shared_ptr<AutomationObject>()), 13},
    };
    for (const Case& c : cases) {
        MemoryPropertyBag bag;
        bag.set(c.property, c.value);
        // Adds the case name to failures reported from inside expectError, which does not know it.
        SCOPED_TRACE(c.name);
        expectError(c.number, [&] { loadProperties(kardo, bag); });
    }
}

TEST(MemoryPropertyBag, aValueEqualToItsDefaultIsNotStoredAndRemovesAnEarlierOne)
{
    MemoryPropertyBag bag;
    bag.writeProperty(u"Caption", Variant(u"x"), Variant(u"y"));
    EXPECT_EQ(bag.readProperty(u"Caption", Variant(u"y")), Variant(u"x"));
    // Writing the default has to remove the earlier "x". If it were merely skipped, the next load
    // would bring the old value back.
    bag.writeProperty(u"Caption", Variant(u"y"), Variant(u"y"));
    EXPECT_TRUE(bag.values().empty());
    // Reads with a different default to show that nothing is remembered: the answer comes from the
    // caller's argument.
    EXPECT_EQ(bag.readProperty(u"Caption", Variant(u"d")), Variant(u"d"));
}

} // namespace
} // namespace kardovia::testing
