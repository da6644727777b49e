#include "core/base/CKestrixException.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kestrix {
namespace {

std::unique_ptr<CKestrixException> MakeWithErrno(const char* text, int error) {
    errno = error;
    return std::make_unique<CKestrixException>(text);
}

TEST(KestrixException, GetErrorMessageFormsAndCutsTheText) {
    struct Case {
        const char* name;
        int error;
        unsigned size;
        bool answer;
        const char* expected; // null: the buffer is left untouched
    };
    const Case cases[] = {
        {"code 0", 0, 64, true, "CKestrixDoc* GetTheDocument() throw() error"},
        {"code 5", 5, 64, true, "CKestrixDoc* GetTheDocument() throw() error #5"},
        {"size 4", 5, 4, true, "CKe"},
        {"size 1", 0, 1, true, ""},
        {"size 0", 5, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        const auto e = MakeWithErrno("CKestrixDoc* GetTheDocument() throw()", c.error);
        EXPECT_EQ(e->GetErrorCode(), static_cast<DWORD>(c.error)) << c.name;
        char buffer[64];
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(e->GetErrorMessage(buffer, c.size), c.answer) << c.name;
        if (c.expected) {
            EXPECT_STREQ(buffer, c.expected) << c.name;
        } else {
            EXPECT_EQ(buffer[0], 'Z') << c.name;
        }
        EXPECT_EQ(buffer[std::strlen(c.expected ? c.expected : "") + 1], 'Z')
            << c.name << ": nothing written past the terminator";
    }
}

TEST(KestrixException, NullBufferIsLeftAlone) {
    const auto e = MakeWithErrno("X", 0);
    EXPECT_FALSE(e->GetErrorMessage(nullptr, 10));
    EXPECT_EQ(e->GetErrorMessage(), "X error");
}

TEST(KestrixException, ThrownByPointerAndDeletedByTheCatcher) {
    try {
        errno = 0;
        throw new CKestrixException("CPlugInsManager* CKestrixApp::GetPlugInsManager()");
    } catch (CException* e) {
        char text[80];
        ASSERT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "CPlugInsManager* CKestrixApp::GetPlugInsManager() error");
        e->Delete();
    }
}

} // namespace
} // namespace kestrix
