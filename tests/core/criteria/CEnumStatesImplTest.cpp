/*
 * Checks the enumerator that splits a text at "|" and hands out the pieces through the COM-style
 * calls Next, Skip, Reset and Clone. Drain reads on from the current position to the end, so the
 * order of calls matters: after a Drain nothing is left until Reset.
 */
#include "core/criteria/CEnumStatesImpl.h"

#include "interfaces/IEnumSelCategories.h"
#include "tests/core/criteria/EnumTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrix {
namespace {

using test::Drain;
using test::Held;
using test::Items;

Held<IEnumString> States(const char* text) {
    return Held<IEnumString>(new CEnumStatesImpl(text));
}

// A separator ends a piece, so "a|" gives just "a" and "|" gives one empty piece, while an empty
// text gives none.
TEST(CEnumStatesImpl, SplitsAtEverySeparator) {
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        {"a||b", {"a", "", "b"}},
        {"a|", {"a"}},
        {"", {}},
        {"All States", {"All States"}},
        {"Texas|New York|Ohio", {"Texas", "New York", "Ohio"}},
        {"|a", {"", "a"}},
        {"|", {""}},
    };
    for (const auto& row : cases) {
        auto states = States(row.text);
        EXPECT_EQ(Drain(states.get()), row.items) << '"' << row.text << '"';
        EXPECT_EQ(states->Reset(), S_OK);
        EXPECT_EQ(Drain(states.get()), row.items) << "after Reset: \"" << row.text << '"';
    }
}

TEST(CEnumStatesImpl, HandsOutOneItemPerCallAndCountsIt) {
    auto states = States("Texas|Ohio");
    const char* items[5] = {};
    ULONG fetched = 99;
    // Asking for five items still delivers one, with S_OK. Callers have to go by fetched and keep
    // calling until S_FALSE.
    ASSERT_EQ(states->Next(5, items, &fetched), S_OK);
    EXPECT_STREQ(items[0], "Texas");
    EXPECT_EQ(items[1], nullptr);
    EXPECT_EQ(fetched, 1u);

    ASSERT_EQ(states->Next(1, items, &fetched), S_OK);
    EXPECT_STREQ(items[0], "Ohio");
    EXPECT_EQ(fetched, 1u);

    // At the end the item slot keeps its old value while fetched is set to 0, so the slot alone
    // does not tell that nothing came.
    const char* untouched = "untouched";
    items[0] = untouched;
    fetched = 99;
    EXPECT_EQ(states->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(items[0], untouched);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(states->Next(1, items, nullptr), S_FALSE);
}

TEST(CEnumStatesImpl, AskingForNothingConsumesNothing) {
    auto states = States("Texas|Ohio");
    ULONG fetched = 99;
    EXPECT_EQ(states->Next(0, nullptr, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    // The refused call must not move the position; the Drain below still starts at Texas.
    EXPECT_EQ(states->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(Drain(states.get()), (Items{"Texas", "Ohio"}));
}

TEST(CEnumStatesImpl, SkipPassesOverItems) {
    auto states = States("a|b|c");
    EXPECT_EQ(states->Skip(1), S_OK);
    EXPECT_EQ(Drain(states.get()), (Items{"b", "c"}));
    states->Reset();
    EXPECT_EQ(states->Skip(0), S_OK);
    EXPECT_EQ(states->Skip(2), S_OK);
    EXPECT_EQ(Drain(states.get()), (Items{"c"}));
    states->Reset();
    // Skipping past the end reports S_FALSE and leaves the position at the end.
    EXPECT_EQ(states->Skip(5), S_FALSE);
    EXPECT_EQ(Drain(states.get()), Items{});
}

TEST(CEnumStatesImpl, CloneStartsAtTheFirstItem) {
    auto states = States("Texas|Ohio|Utah");
    const char* item = nullptr;
    ASSERT_EQ(states->Next(1, &item, nullptr), S_OK);
    ASSERT_STREQ(item, "Texas");

    IEnumString* raw = nullptr;
    ASSERT_EQ(states->Clone(&raw), S_OK);
    Held<IEnumString> clone(raw);
    // The source has already handed out Texas, yet the clone begins with it: the text is copied,
    // the position is not.
    EXPECT_EQ(Drain(clone.get()), (Items{"Texas", "Ohio", "Utah"}));
    EXPECT_EQ(Drain(states.get()), (Items{"Ohio", "Utah"}));
    EXPECT_EQ(states->Clone(nullptr), E_POINTER);
}

TEST(CEnumStatesImpl, AnswersItsOwnInterfaceOnly) {
    auto states = States("Texas");
    void* out = nullptr;
    ASSERT_EQ(states->QueryInterface(IID_IEnumString, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(states.get()));
    // A successful QueryInterface adds a reference, which has to be given back here.
    static_cast<IEnumString*>(out)->Release();
    ASSERT_EQ(states->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(states.get()));
    static_cast<IUnknown*>(out)->Release();
    // A non-null start value shows that a refused request clears the out pointer.
    out = &states;
    EXPECT_EQ(states->QueryInterface(IID_IEnumSelCategories, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

} // namespace
} // namespace kestrix
