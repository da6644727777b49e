#include "platform/com/HResult.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(HResult, SuccessAndFailureFollowTheSign) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    for (HRESULT hr :
         {E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY, E_INVALIDARG}) {
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    }
}

TEST(HResult, SystemErrorsMapIntoFacilityWin32) {
    struct Case {
        DWORD error;
        HRESULT expected;
    };
    const Case cases[] = {
        {0, S_OK},
        {ERROR_ALREADY_INITIALIZED, static_cast<HRESULT>(0x800704DFu)},
        {258, static_cast<HRESULT>(0x80070102u)},
        {14, E_OUTOFMEMORY},
        {87, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HRESULT_FROM_WIN32(c.error), c.expected) << c.error;
    }
}

} // namespace
} // namespace kestrix
