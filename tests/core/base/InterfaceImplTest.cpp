#include "core/base/TInterfaceImpl.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

class ITestPing : public IUnknown {
public:
    static constexpr IID iid = GuidLiteral("{6A1C2E55-0B7D-4C1E-9F3A-2D4B5C6E7F80}");
    virtual HRESULT Ping() = 0;
};

// Freed at its last Release.
class CPinger final : public TInterfaceImpl<ITestPing, 1> {
public:
    explicit CPinger(int* deleted)
        : m_deleted(deleted) {}
    ~CPinger() override { ++*m_deleted; }
    ULONG AddRef() override { return RefCount::AddRef(); }
    ULONG Release() override { return RefCount::Release(); }
    HRESULT Ping() override { return S_OK; }

private:
    int* m_deleted;
};

// Lives as long as the program: the count never moves.
class CStaticPinger final : public TInterfaceImpl<ITestPing, 1> {
public:
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Ping() override { return S_FALSE; }
};

TEST(InterfaceImpl, UnknownInterfaceGivesNoInterfaceAndKeepsTheCount) {
    int deleted = 0;
    ITestPing* object = new CPinger(&deleted);
    void* out = reinterpret_cast<void*>(0x1);
    const IID other = GuidLiteral("{0FEED10F-DF01-4485-B1AD-219D8AC0B103}");
    EXPECT_EQ(object->QueryInterface(other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->AddRef(), 2u); // still 1 before this
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->QueryInterface(other, nullptr), E_POINTER);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deleted, 1);
}

TEST(InterfaceImpl, KnownInterfacesGiveTheInterfacePartWithAReference) {
    int deleted = 0;
    ITestPing* object = new CPinger(&deleted);
    for (const IID& iid : {IID_IUnknown, ITestPing::iid}) {
        void* out = nullptr;
        ASSERT_EQ(object->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<void*>(object));
        EXPECT_EQ(static_cast<ITestPing*>(out)->Release(), 1u);
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deleted, 1);
}

TEST(InterfaceImpl, ProgramLifetimeObjectsIgnoreCounting) {
    CStaticPinger object;
    void* out = nullptr;
    ASSERT_EQ(object.QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(object.Release(), 1u);
    EXPECT_EQ(object.Release(), 1u);
    EXPECT_EQ(static_cast<ITestPing*>(out)->Ping(), S_FALSE);
}

} // namespace
} // namespace kestrix
