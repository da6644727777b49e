/*
 * Checks the search criteria object, which is written through one interface and read through the
 * other. The Criteria helper holds one object with a pointer for each interface, so what a test
 * sets with writer and reads with reader has passed through the object's own state. The later
 * tests turn to the reference count both interfaces share, to null out pointers, to the text an
 * enumerator keeps, and to reading on one thread while another writes.
 */
#include "core/criteria/CSearchInfo.h"

#include "tests/core/criteria/EnumTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kestrix {
namespace {

using test::Drain;
using test::Held;
using test::Items;

// One criteria object seen through both of its interfaces; the creator's
// reference is given back at the end.
struct Criteria {
    Criteria()
        : object(new CSearchInfo("")) {}
    ~Criteria() { reader->Release(); }
    // A copy would release the same single reference a second time.
    Criteria(const Criteria&) = delete;
    Criteria& operator=(const Criteria&) = delete;

    LONG StatesCount() const {
        // Getters are given a start value they should not return, here -1, so one that reports
        // S_OK without writing is noticed.
        LONG count = -1;
        EXPECT_EQ(reader->GetStatesCount(&count), S_OK);
        return count;
    }
    std::string Alias(const char* name) const {
        // Unknown names are expected to give an empty value, so the old text shows whether the
        // getter really cleared it.
        std::string value = "stale";
        EXPECT_EQ(reader->GetAliasValue(name, &value), S_OK);
        return value;
    }
    std::int16_t Complete() const {
        std::int16_t complete = -1;
        EXPECT_EQ(writer->IsComplete(&complete), S_OK);
        return complete;
    }

    // Must stay declared before the two interface pointers: members are initialized in declaration
    // order, and both are converted from this one.
    CSearchInfo* object;
    IJobSearchInfo* reader = object;
    IManageJobSearchInfo* writer = object;
};

TEST(CSearchInfo, NewCriteriaHaveTheInitialValues) {
    Criteria c;
    std::string keyword = "stale";
    LONG searchType = -1, postDate = -1, sites = -1;
    EXPECT_EQ(c.reader->GetKeyword(&keyword), S_OK);
    EXPECT_EQ(c.reader->GetSearchType(&searchType), S_OK);
    EXPECT_EQ(c.reader->GetPostDate(&postDate), S_OK);
    EXPECT_EQ(c.reader->GetSitesCount(&sites), S_OK);
    EXPECT_EQ(keyword, "");
    EXPECT_EQ(searchType, 0);
    EXPECT_EQ(postDate, 0);
    EXPECT_EQ(sites, 0);
    EXPECT_EQ(c.Alias("__state"), "All States");
    // 1000 is the count reported for the text "All States", not a number of names.
    EXPECT_EQ(c.StatesCount(), 1000);
    EXPECT_EQ(c.Complete(), 0);
}

// Only the whole text "All States", in upper or lower case, counts as 1000. Other texts count
// their names: "a||b" gives 3 because the empty middle piece counts, and "All States " with a
// trailing blank is an ordinary single name.
TEST(CSearchInfo, StatesCountFollowsTheStatesText) {
    const struct {
        const char* states;
        LONG count;
    } cases[] = {
        {"All States", 1000},
        {"all states", 1000},
        {"ALL STATES", 1000},
        {"", 0},
        {"Texas", 1},
        {"Texas|Ohio", 2},
        {"Texas|Ohio|Utah", 3},
        {"a||b", 3},
        {"|Texas", 1}, // a leading separator starts no name
        {"All States|Texas", 2},
        {"All States ", 1},
    };
    Criteria c;
    for (const auto& row : cases) {
        ASSERT_EQ(c.writer->SetStates(row.states), S_OK);
        EXPECT_EQ(c.StatesCount(), row.count) << '"' << row.states << '"';
    }
    // The last row left a count of 1, so 0 here shows that null clears the states like an empty
    // text.
    c.writer->SetStates(nullptr);
    EXPECT_EQ(c.StatesCount(), 0);
}

// Post date and search type are turned into words, for example 2 into "lastweek", and numbers
// without a word give an empty value. The results count stays "500" whatever is set, and "__state"
// returns the states text with its separators.
TEST(CSearchInfo, AliasValuesMatchNamesWithoutCase) {
    const struct {
        LONG postDate;
        LONG searchType;
        const char* name;
        const char* value;
    } cases[] = {
        {2, 0, "__POSTDATE", "lastweek"},
        {0, 0, "__postdate", "all"},
        {1, 0, "__PostDate", "today"},
        {3, 0, "__postdate", "lastmonth"},
        {7, 0, "__postdate", ""},
        {-1, 0, "__postdate", ""},
        {0, 0, "__searchtype", "and"},
        {0, 1, "__SearchType", "or"},
        {0, 2, "__searchtype", ""},
        {0, 0, "__resultscount", "500"},
        {7, 9, "__RESULTSCOUNT", "500"},
        {0, 0, "__Keyword", "nurse practitioner"},
        {0, 0, "__STATE", "Texas|Ohio"},
        {0, 0, "__states", ""},
        {0, 0, "keyword", ""},
        {0, 0, "", ""},
        {0, 0, nullptr, ""},
    };
    Criteria c;
    c.writer->SetKeyword("nurse practitioner");
    c.writer->SetStates("Texas|Ohio");
    for (const auto& row : cases) {
        // Both numbers are set for each row, so no row depends on the one before it.
        c.writer->SetPostDate(row.postDate);
        c.writer->SetSearchType(row.searchType);
        EXPECT_EQ(c.Alias(row.name), row.value) << (row.name ? row.name : "(null)") << " postDate "
                                                << row.postDate << " searchType " << row.searchType;
    }
}

// A number without a caption, such as 4 or -1, still succeeds and replaces the old text with an
// empty one.
TEST(CSearchInfo, PostDateCaptions) {
    const struct {
        LONG postDate;
        const char* caption;
    } cases[] = {{0, "All"},          {1, "Last Day"}, {2, "Last 7 Days"},
                 {3, "Last 30 Days"}, {4, ""},         {-1, ""}};
    Criteria c;
    for (const auto& row : cases) {
        c.writer->SetPostDate(row.postDate);
        std::string caption = "stale";
        EXPECT_EQ(c.reader->GetPostDateCaption(&caption), S_OK);
        EXPECT_EQ(caption, row.caption) << row.postDate;
    }
}

// A site count of -1 passes and 0 does not, so the rule is "not zero" and not "greater than zero".
TEST(CSearchInfo, CompleteOnlyWithKeywordStatesAndSites) {
    const struct {
        const char* keyword;
        const char* states;
        LONG sites;
        std::int16_t complete;
    } cases[] = {
        {"java", "All States", 3, 1}, {"java", "Texas", -1, 1}, {"", "All States", 3, 0},
        {nullptr, "Texas", 3, 0},     {"java", "", 3, 0},       {"java", nullptr, 3, 0},
        {"java", "All States", 0, 0},
    };
    for (const auto& row : cases) {
        // New criteria start with "All States", so the row with null states gives 0 only if
        // SetStates(nullptr) really clears them.
        Criteria c;
        c.writer->SetKeyword(row.keyword);
        c.writer->SetStates(row.states);
        c.writer->SetSitesCount(row.sites);
        EXPECT_EQ(c.Complete(), row.complete)
            << (row.keyword ? row.keyword : "(null)") << " / "
            << (row.states ? row.states : "(null)") << " / " << row.sites;
    }
}

TEST(CSearchInfo, BothInterfacesShareOneCount) {
    Criteria c;
    void* out = nullptr;
    ASSERT_EQ(c.reader->QueryInterface(IID_IManageJobSearchInfo, &out), S_OK);
    auto* writer = static_cast<IManageJobSearchInfo*>(out);
    EXPECT_EQ(writer, c.writer);
    // QueryInterface raised the count to 2 and this brings it back to 1, whichever interface is
    // used.
    EXPECT_EQ(writer->Release(), 1u); // the creator's reference keeps it alive
    EXPECT_EQ(c.writer->SetKeyword("still here"), S_OK);

    ASSERT_EQ(c.writer->QueryInterface(IID_IUnknown, &out), S_OK);
    // COM identity rule: asking for IUnknown gives the same pointer from either interface, here
    // that of the reader.
    EXPECT_EQ(out, static_cast<void*>(c.reader));
    EXPECT_EQ(c.writer->QueryInterface(IID_IJobSearchInfo, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(c.reader));
    // The two QueryInterface calls above took the count from 1 to 3, so this makes 4. The three
    // releases lead back to 1, which the destructor of Criteria gives up; a missing one would leak
    // the object.
    EXPECT_EQ(c.writer->AddRef(), 4u);
    EXPECT_EQ(c.reader->Release(), 3u);
    EXPECT_EQ(c.writer->Release(), 2u);
    EXPECT_EQ(c.reader->Release(), 1u);

    out = &c;
    EXPECT_EQ(c.reader->QueryInterface(IID_IEnumString, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(c.reader->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(CSearchInfo, NullOutPointersAreRefused) {
    Criteria c;
    EXPECT_EQ(c.reader->GetKeyword(nullptr), E_POINTER);
    EXPECT_EQ(c.reader->GetSearchType(nullptr), E_POINTER);
    EXPECT_EQ(c.reader->GetAliasValue("__keyword", nullptr), E_POINTER);
    EXPECT_EQ(c.reader->EnumStates(nullptr), E_POINTER);
    EXPECT_EQ(c.reader->EnumSelCategories(nullptr), E_POINTER);
    EXPECT_EQ(c.reader->GetPostDate(nullptr), E_POINTER);
    EXPECT_EQ(c.reader->GetSitesCount(nullptr), E_POINTER);
    EXPECT_EQ(c.reader->GetStatesCount(nullptr), E_POINTER);
    EXPECT_EQ(c.reader->GetPostDateCaption(nullptr), E_POINTER);
    EXPECT_EQ(c.writer->IsComplete(nullptr), E_POINTER);
}

// Reset goes back to the start of the enumerator's own text and does not ask the criteria again,
// so a running search is not disturbed by SetStates.
TEST(CSearchInfo, StatesEnumeratorKeepsTheTextItWasMadeWith) {
    Criteria c;
    c.writer->SetStates("Texas|Ohio");
    IEnumString* raw = nullptr;
    ASSERT_EQ(c.reader->EnumStates(&raw), S_OK);
    Held<IEnumString> states(raw);
    c.writer->SetStates("Utah");
    EXPECT_EQ(Drain(states.get()), (Items{"Texas", "Ohio"}));
    EXPECT_EQ(states->Reset(), S_OK);
    EXPECT_EQ(Drain(states.get()), (Items{"Texas", "Ohio"}));
}

// Plug-ins may set the criteria while search threads read them: every reader
// must get a whole copy of one of the texts written.
TEST(CSearchInfo, ReadersGetWholeTextsWhileAWriterChangesThem) {
    Criteria c;
    const std::string shortText = "Ohio";
    // The texts differ in length and letters, so a mixture of the two matches neither.
    const std::string longText(200, 'x');
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i) {
            const std::string& text = i % 2 == 0 ? longText : shortText;
            c.writer->SetKeyword(text.c_str());
            c.writer->SetStates(text.c_str());
        }
    });
    int odd = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string keyword;
        c.reader->GetKeyword(&keyword);
        const std::string states = c.Alias("__state");
        // The initial values are allowed as well, because the reader may run before the first
        // write.
        if ((keyword != "" && keyword != shortText && keyword != longText) ||
            (states != "All States" && states != shortText && states != longText)) {
            ++odd;
        }
    }
    // The thread uses c and the texts by reference, so it has to end before they go; destroying a
    // thread that is still joinable would also terminate the program.
    writer.join();
    EXPECT_EQ(odd, 0);
}

} // namespace
} // namespace kestrix
