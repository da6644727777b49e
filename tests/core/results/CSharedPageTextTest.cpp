#include "core/results/CSharedPageText.h"

#include "core/http/CBytesStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace kestrix {
namespace {

void Fill(CBytesStream& buffer, const std::string& text) {
    buffer.Reset();
    buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
}

TEST(CSharedPageText, OnePageIsSharedAndARefilledBufferIsNot) {
    CSharedPageText::Forget();
    CBytesStream buffer;
    Fill(buffer, "<html>first page</html>");
    const auto first = CSharedPageText::Get(&buffer);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "<html>first page</html>");
    EXPECT_EQ(CSharedPageText::Get(&buffer), first);

    // Same buffer, same length, other bytes: a new page.
    Fill(buffer, "<html>other page</html>");
    const auto second = CSharedPageText::Get(&buffer);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(*second, "<html>other page</html>");
    EXPECT_EQ(*first, "<html>first page</html>");

    // Another thread makes its own copy.
    std::shared_ptr<const std::string> elsewhere;
    std::thread([&] { elsewhere = CSharedPageText::Get(&buffer); }).join();
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere, second);
    EXPECT_EQ(*elsewhere, *second);
}

TEST(CSharedPageText, NothingFetchedGivesNoPage) {
    CBytesStream empty;
    EXPECT_EQ(CSharedPageText::Get(&empty), nullptr);
    EXPECT_EQ(CSharedPageText::Get(nullptr), nullptr);
}

} // namespace
} // namespace kestrix
