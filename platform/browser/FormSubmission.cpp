#include "platform/browser/FormSubmission.h"

#include <algorithm>

namespace kestrix::browser {

namespace {

std::string_view WithoutFragment(std::string_view url) {
    const std::size_t hash = url.find('#');
    return hash == std::string_view::npos ? url : url.substr(0, hash);
}

} // namespace

void SubmissionMatcher::Expire(Clock::time_point now) {
    std::erase_if(m_pending,
                  [now](const Pending& pending) { return now - pending.captured > kLifetime; });
}

void SubmissionMatcher::Capture(FormSubmission submission, Clock::time_point now) {
    Expire(now);
    if (m_pending.size() >= kMaxPending) {
        m_pending.erase(m_pending.begin());
    }
    m_pending.push_back({std::move(submission), now});
}

std::optional<FormSubmission> SubmissionMatcher::Take(std::string_view url, Clock::time_point now) {
    Expire(now);
    const std::string_view wanted = WithoutFragment(url);
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
        if (WithoutFragment(it->submission.url) == wanted) {
            FormSubmission found = std::move(it->submission);
            m_pending.erase(std::next(it).base());
            return found;
        }
    }
    return std::nullopt;
}

} // namespace kestrix::browser
