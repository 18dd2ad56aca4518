/*
 * Pins down the type description of the Kardo control, so that a change to a name, id, flag or
 * signature shows up as a failing test. The main interface is compared entry by entry with a table
 * written out here, while separate tests cover what the table leaves out: dispatch ids, variable
 * arguments and write-back. The rest check the event interface, the library and class attributes,
 * and the words given for kinds, types and flags. The tests only read the shared descriptions, so
 * they can run in any order.
 */
#include "host/TypeDescription.h"
#include "ground/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kardovia::testing {
namespace {

using ::testing::ElementsAre;

// Holds only the declared shape of a parameter. Its varArg and writtenBack marks are checked by
// rule in a later test.
struct ExpectedParam {
    const char16_t* name;
    ValueType type;
    bool byRef;
};

// One row per accessor, so a property with get and put takes two rows. Puts and methods have None
// as their result.
struct ExpectedMember {
    const char16_t* name;
    MemberKind kind;
    std::vector<ExpectedParam> params;
    ValueType result;
    int helpContext;
    unsigned flags;
};

using enum MemberKind;
using T = ValueType;

// The published table of _Kardo, in interface order.
const ExpectedMember kMembers[] = {
    {u"CurrentPosition", PropertyGet, {}, T::Integer, 40, TypeFlag::NonBrowsable},
    {u"CurrentPosition",
     PropertyPut,
     {{u"New_CurrentPosition", T::Integer, false}},
     T::None,
     40,
     TypeFlag::NonBrowsable},
    {u"Count", PropertyGet, {}, T::Integer, 30, 0},
    {u"CountFields", PropertyGet, {}, T::Integer, 90, 0},
    {u"Fields", PropertyGet, {{u"Index", T::Integer, false}}, T::Variant, 50, 0},
    {u"Caption", PropertyGet, {}, T::Text, 80, 0},
    {u"Caption", PropertyPut, {{u"New_Caption", T::Text, false}}, T::None, 80, 0},
    {u"NewDB", Method, {{u"nField", T::Integer, true}}, T::None, 180, 0},
    {u"OpenDB", Method, {{u"Path", T::Text, true}}, T::None, 160, 0},
    {u"SaveDB", Method, {{u"Path", T::Text, true}, {u"Msg", T::Boolean, true}}, T::None, 170, 0},
    {u"AddEntries", Method, {{u"aFields", T::Variant, false}}, T::None, 100, TypeFlag::VarArg},
    {u"EditEntries", Method, {{u"aFields", T::Variant, false}}, T::None, 120, TypeFlag::VarArg},
    {u"DeleteEntries", Method, {}, T::None, 130, 0},
    {u"MoveFirst", Method, {}, T::None, 140, 0},
    {u"MoveLast", Method, {}, T::None, 140, 0},
    {u"MoveNext", Method, {}, T::None, 140, 0},
    {u"MovePrev", Method, {}, T::None, 140, 0},
    {u"MoveTo", Method, {{u"Numer", T::Integer, true}}, T::None, 150, 0},
    {u"OperationWithFlexGrid", Method, {{u"Dest", T::Object, true}}, T::None, 110, 0},
};

TEST(TypeDescription, kardoInterfaceListsEveryMemberInPublishedOrder)
{
    const InterfaceInfo& kardo = kardoInterface();
    // The count is asserted first because the loop indexes both lists with the same i; a shorter
    // member list would otherwise be read past its end.
    ASSERT_EQ(kardo.members.size(), std::size(kMembers));
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        const ExpectedMember& expected = kMembers[i];
        const MemberInfo& member = kardo.members[i];
        // Numbered from 1 to match the position in the table: i = 0 gives "member 1
        // CurrentPosition".
        const std::string where = "member " + std::to_string(i + 1) + " " + toUtf8(expected.name);
        EXPECT_EQ(member.name, expected.name) << where;
        EXPECT_EQ(member.kind, expected.kind) << where;
        EXPECT_EQ(member.result, expected.result) << where;
        EXPECT_EQ(member.helpContext, expected.helpContext) << where;
        EXPECT_EQ(member.flags, expected.flags) << where;
        // Stops the test on a different parameter count, as the loop below indexes both lists by
        // p.
        ASSERT_EQ(member.params.size(), expected.params.size()) << where;
        for (std::size_t p = 0; p < expected.params.size(); ++p) {
            EXPECT_EQ(member.params[p].name, expected.params[p].name) << where;
            EXPECT_EQ(member.params[p].type, expected.params[p].type) << where;
            EXPECT_EQ(member.params[p].byRef, expected.params[p].byRef) << where;
        }
    }
}

// Being by reference does not imply write-back: nField, Path, Msg and Dest are byRef in the table
// too, yet only the parameter of MoveTo may be marked writtenBack.
TEST(TypeDescription, onlyTheFieldListsAreVariableAndOnlyNumerIsWrittenBack)
{
    for (const MemberInfo& member : kardoInterface().members) {
        for (const ParamInfo& param : member.params) {
            EXPECT_EQ(param.varArg, param.name == u"aFields") << toUtf8(member.name);
            EXPECT_EQ(param.writtenBack, member.name == u"MoveTo") << toUtf8(member.name);
        }
    }
}

TEST(TypeDescription, dispatchIdsAreFixedSharedByGetAndPutAndDistinctOtherwise)
{
    std::map<std::u16string_view, DispId> idOfName;
    std::set<DispId> ids;
    for (const MemberInfo& member : kardoInterface().members) {
        // emplace keeps the first entry for a name. For CurrentPosition the get inserts its id,
        // then the put finds that entry and must carry the same id.
        const auto [at, inserted] = idOfName.emplace(member.name, member.dispid);
        if (inserted) {
            // The set spans all names, so insert reports false when a different member has already
            // taken this id.
            EXPECT_TRUE(ids.insert(member.dispid).second) << toUtf8(member.name) << " reuses id " << member.dispid;
        } else {
            EXPECT_EQ(at->second, member.dispid) << toUtf8(member.name) << ": get and put differ";
        }
    }
    // Id 0 marks the default member in Automation, so Caption must keep it for callers that use
    // the object without naming a member.
    EXPECT_EQ(idOfName.at(u"Caption"), 0);
    // The table has 19 rows, but CurrentPosition and Caption each appear twice, which leaves 17
    // names.
    EXPECT_EQ(idOfName.size(), 17u);
}

TEST(TypeDescription, eventInterfaceHasChangePositionWithIdOne)
{
    const InterfaceInfo& events = kardoEvents();
    EXPECT_EQ(events.name, u"__Kardo");
    // Compares the whole flag value, so an extra bit fails just as a missing one does.
    EXPECT_EQ(events.flags, TypeFlag::Source | TypeFlag::Hidden | TypeFlag::NonExtensible);
    // Must hold before members[0] is taken below.
    ASSERT_EQ(events.members.size(), 1u);
    const MemberInfo& change = events.members[0];
    EXPECT_EQ(change.name, u"ChangePosition");
    EXPECT_EQ(change.dispid, 1);
    EXPECT_EQ(change.kind, Method);
    EXPECT_TRUE(change.params.empty());
    EXPECT_EQ(change.helpContext, 70);
}

TEST(TypeDescription, libraryClassAndInterfacesCarryTheirPublishedAttributes)
{
    const TypeDescription& description = kardoTypeDescription();
    const LibraryInfo& library = description.library;
    EXPECT_EQ(library.name, u"Kardovia");
    EXPECT_EQ(library.versionMajor, 1);
    EXPECT_EQ(library.versionMinor, 0);
    EXPECT_EQ(library.lcid, 0x409u);
    EXPECT_EQ(library.description, u"База данных, с сохранением в текстовом файле");
    EXPECT_EQ(library.helpFile, u"KARDO.HLP");
    EXPECT_EQ(library.helpContext, 10);
    EXPECT_EQ(library.flags, TypeFlag::Control);

    ASSERT_EQ(description.classes.size(), 1u);
    const ClassInfo& control = description.classes[0];
    EXPECT_EQ(control.name, u"Kardo");
    EXPECT_EQ(control.progid, u"Kardovia.Kardo");
    EXPECT_EQ(control.threading, u"apartment");
    EXPECT_EQ(control.flags, TypeFlag::Control);
    // Order matters to ElementsAre: the main interface comes first, the event interface second.
    EXPECT_THAT(control.interfaces, ElementsAre(u"_Kardo", u"__Kardo"));

    EXPECT_EQ(kardoInterface().name, u"_Kardo");
    EXPECT_EQ(kardoInterface().flags, TypeFlag::Dual | TypeFlag::Hidden | TypeFlag::NonExtensible);
    // Compares addresses, not contents: the lookup must return the very object that kardoEvents()
    // refers to.
    EXPECT_EQ(description.interfaceNamed(u"__Kardo"), &kardoEvents());
    // The lookup is case-sensitive, and a name it does not find gives a null pointer.
    EXPECT_EQ(description.interfaceNamed(u"_kardo"), nullptr);

    // Identifiers are fixed and distinct.
    const std::set<std::u16string_view> guids{library.guid, control.guid, kardoInterface().guid, kardoEvents().guid};
    // A set drops duplicates, so two equal identifiers among the four would leave a size of 3.
    EXPECT_EQ(guids.size(), 4u);
    for (std::u16string_view guid : guids) {
        // The braced text form of a GUID has 32 hex digits, 4 hyphens and 2 braces, 38 characters
        // in all. Only the length is checked here.
        EXPECT_EQ(guid.size(), 38u) << toUtf8(guid);
    }
}

TEST(TypeDescription, wordsForKindsTypesAndFlags)
{
    EXPECT_EQ(kindWord(PropertyGet), u"get");
    EXPECT_EQ(kindWord(PropertyPut), u"put");
    EXPECT_EQ(kindWord(Method), u"method");
    EXPECT_EQ(typeWord(T::Integer), u"integer");
    EXPECT_EQ(typeWord(T::None), u"none");
    EXPECT_EQ(typeWord(T::Object), u"object");
    // Flags joined with | carry no order, so the words follow a fixed order of their own: dual
    // comes out first although it is written last here.
    EXPECT_THAT(flagWords(TypeFlag::NonExtensible | TypeFlag::Hidden | TypeFlag::Dual),
                ElementsAre(u"dual", u"hidden", u"nonextensible"));
    EXPECT_THAT(flagWords(TypeFlag::Source | TypeFlag::Hidden | TypeFlag::NonExtensible),
                ElementsAre(u"source", u"hidden", u"nonextensible"));
    EXPECT_THAT(flagWords(TypeFlag::VarArg), ElementsAre(u"vararg"));
    EXPECT_THAT(flagWords(TypeFlag::NonBrowsable), ElementsAre(u"nonbrowsable"));
    EXPECT_THAT(flagWords(TypeFlag::Control), ElementsAre(u"control"));
    // No bits set gives an empty list rather than a placeholder word.
    EXPECT_TRUE(flagWords(0).empty());
}

} // namespace
} // namespace kardovia::testing
