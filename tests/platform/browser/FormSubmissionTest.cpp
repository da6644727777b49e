#include "platform/browser/FormSubmission.h"

#include <gtest/gtest.h>

namespace kestrix::browser {
namespace {

using Clock = SubmissionMatcher::Clock;

FormSubmission Post(std::string url, std::string body) {
    FormSubmission submission;
    submission.method = "POST";
    submission.url = std::move(url);
    submission.body = std::move(body);
    return submission;
}

TEST(SubmissionMatcherTest, NavigationClaimsItsSubmissionOnce) {
    SubmissionMatcher matcher;
    const auto now = Clock::now();
    matcher.Capture(Post("http://h/post", "a=1"), now);
    EXPECT_FALSE(matcher.Take("http://h/other", now).has_value());
    const auto taken = matcher.Take("http://h/post", now);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->body, "a=1");
    EXPECT_FALSE(matcher.Take("http://h/post", now).has_value());
}

TEST(SubmissionMatcherTest, FragmentsAreIgnoredAndNewestWins) {
    SubmissionMatcher matcher;
    const auto now = Clock::now();
    matcher.Capture(Post("http://h/post", "old=1"), now);
    matcher.Capture(Post("http://h/post#top", "new=1"), now);
    const auto taken = matcher.Take("http://h/post#else", now);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->body, "new=1");
}

TEST(SubmissionMatcherTest, UnclaimedSubmissionsExpire) {
    SubmissionMatcher matcher;
    const auto then = Clock::now();
    matcher.Capture(Post("http://h/post", "a=1"), then);
    EXPECT_FALSE(
        matcher.Take("http://h/post", then + SubmissionMatcher::kLifetime + std::chrono::seconds(1))
            .has_value());
}

TEST(SubmissionMatcherTest, KeepsOnlyTheNewestFew) {
    SubmissionMatcher matcher;
    const auto now = Clock::now();
    for (std::size_t i = 0; i <= SubmissionMatcher::kMaxPending; ++i) {
        matcher.Capture(Post("http://h/" + std::to_string(i), ""), now);
    }
    EXPECT_FALSE(matcher.Take("http://h/0", now).has_value());
    EXPECT_TRUE(matcher.Take("http://h/1", now).has_value());
}

} // namespace
} // namespace kestrix::browser
