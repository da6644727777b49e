#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace kestrix {
namespace {

// Counts its references; `freed` turns true when the last one goes, as a real object
// would delete itself then. A release past zero is counted as a fault.
class CountingObject {
public:
    unsigned long AddRef() { return ++refs; }
    unsigned long Release() {
        if (refs == 0) {
            ++overReleases;
            return 0;
        }
        if (--refs == 0) {
            freed = true;
        }
        return refs;
    }

    unsigned long refs = 1; // the creator's
    bool freed = false;
    int overReleases = 0;
};

class DerivedObject : public CountingObject {};

// Hands back a new reference through an out-parameter, as a COM-style getter does.
void HandOut(CountingObject& object, CountingObject** out) {
    object.AddRef();
    *out = &object;
}

TEST(ComPtr, CountsFollowEveryWayOfHolding) {
    struct Case {
        const char* name;
        void (*run)(CountingObject& a, CountingObject& b);
        unsigned long aRefs; // once the holders are gone
        unsigned long bRefs;
    };
    const Case cases[] = {
        {"share and destroy",
         [](CountingObject& a, CountingObject&) {
             ComPtr<CountingObject> held(&a);
             EXPECT_EQ(a.refs, 2U);
         },
         1, 1},
        {"adopt and destroy",
         [](CountingObject& a, CountingObject&) {
             auto held = ComPtr<CountingObject>::adopt(&a);
             EXPECT_EQ(a.refs, 1U);
         },
         0, 1},
        {"copy",
         [](CountingObject& a, CountingObject&) {
             ComPtr<CountingObject> first(&a);
             ComPtr<CountingObject> second(first);
             ComPtr<CountingObject> third;
             third = second;
             EXPECT_EQ(a.refs, 4U);
         },
         1, 1},
        {"move hands the reference over",
         [](CountingObject& a, CountingObject&) {
             ComPtr<CountingObject> first(&a);
             ComPtr<CountingObject> second(std::move(first));
             EXPECT_FALSE(first);
             ComPtr<CountingObject> third;
             third = std::move(second);
             EXPECT_FALSE(second);
             EXPECT_EQ(a.refs, 2U);
         },
         1, 1},
        {"copy assignment over another object",
         [](CountingObject& a, CountingObject& b) {
             ComPtr<CountingObject> first(&a);
             ComPtr<CountingObject> second(&b);
             second = first;
             EXPECT_EQ(b.refs, 1U);
             EXPECT_EQ(a.refs, 3U);
         },
         1, 1},
        {"move assignment over another object",
         [](CountingObject& a, CountingObject& b) {
             ComPtr<CountingObject> first(&a);
             ComPtr<CountingObject> second(&b);
             second = std::move(first);
             EXPECT_EQ(b.refs, 1U);
             EXPECT_EQ(a.refs, 2U);
         },
         1, 1},
        {"self assignment",
         [](CountingObject& a, CountingObject&) {
             ComPtr<CountingObject> held(&a);
             ComPtr<CountingObject>& same = held;
             held = same;
             held = std::move(same);
             held.reset(held.get());
             EXPECT_EQ(a.refs, 2U);
         },
         1, 1},
        {"reset shares the new object and releases the old",
         [](CountingObject& a, CountingObject& b) {
             ComPtr<CountingObject> held(&a);
             held.reset(&b);
             EXPECT_EQ(a.refs, 1U);
             EXPECT_EQ(b.refs, 2U);
             held.reset();
             EXPECT_EQ(b.refs, 1U);
             EXPECT_FALSE(held);
         },
         1, 1},
        {"null assignment releases",
         [](CountingObject& a, CountingObject&) {
             ComPtr<CountingObject> held(&a);
             held = nullptr;
             EXPECT_EQ(a.refs, 1U);
         },
         1, 1},
        {"attach takes over without adding",
         [](CountingObject& a, CountingObject& b) {
             ComPtr<CountingObject> held(&a);
             held.attach(&b);
             EXPECT_EQ(a.refs, 1U);
             EXPECT_EQ(b.refs, 1U);
         },
         1, 0},
        {"detach hands the reference out",
         [](CountingObject& a, CountingObject&) {
             ComPtr<CountingObject> held(&a);
             CountingObject* out = held.detach();
             EXPECT_EQ(out, &a);
             EXPECT_FALSE(held);
             EXPECT_EQ(a.refs, 2U);
             out->Release();
         },
         1, 1},
        {"put releases first and takes the handed-out reference",
         [](CountingObject& a, CountingObject& b) {
             ComPtr<CountingObject> held(&a);
             HandOut(b, held.put());
             EXPECT_EQ(a.refs, 1U);
             EXPECT_EQ(held.get(), &b);
             EXPECT_EQ(b.refs, 2U);
         },
         1, 1},
        {"from a derived class",
         [](CountingObject& a, CountingObject&) {
             DerivedObject& derived = static_cast<DerivedObject&>(a);
             ComPtr<DerivedObject> held(&derived);
             ComPtr<CountingObject> copied(held);
             ComPtr<CountingObject> moved(std::move(held));
             EXPECT_EQ(a.refs, 3U);
         },
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DerivedObject a;
        DerivedObject b;
        c.run(a, b);
        EXPECT_EQ(a.refs, c.aRefs);
        EXPECT_EQ(b.refs, c.bRefs);
        EXPECT_EQ(a.freed, c.aRefs == 0);
        EXPECT_EQ(b.freed, c.bRefs == 0);
        EXPECT_EQ(a.overReleases + b.overReleases, 0);
    }
}

TEST(ComPtr, NullHoldersTouchNothing) {
    ComPtr<CountingObject> empty;
    ComPtr<CountingObject> copy(empty);
    ComPtr<CountingObject> fromNull(nullptr);
    ComPtr<CountingObject> shared(static_cast<CountingObject*>(nullptr));
    copy = empty;
    copy.reset();
    copy.attach(nullptr);
    EXPECT_EQ(copy.detach(), nullptr);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(empty);
}

TEST(ComPtr, ComparesByTheObjectHeld) {
    CountingObject a;
    CountingObject b;
    const ComPtr<CountingObject> first(&a);
    const ComPtr<CountingObject> second(&a);
    const ComPtr<CountingObject> other(&b);
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == other);
    EXPECT_TRUE(first == &a);
    EXPECT_FALSE(first == &b);
    EXPECT_FALSE(first == nullptr);
    EXPECT_TRUE(first != nullptr);
}

// Holders in a container keep one reference each, whatever the container does.
TEST(ComPtr, AContainerOfHoldersKeepsOneReferenceEach) {
    CountingObject a;
    {
        std::vector<ComPtr<CountingObject>> holders;
        for (int i = 0; i < 100; ++i) {
            holders.emplace_back(&a); // growing moves them
        }
        EXPECT_EQ(a.refs, 101U);
        holders.erase(holders.begin(), holders.begin() + 50);
        EXPECT_EQ(a.refs, 51U);
    }
    EXPECT_EQ(a.refs, 1U);
    EXPECT_EQ(a.overReleases, 0);
}

} // namespace
} // namespace kestrix
