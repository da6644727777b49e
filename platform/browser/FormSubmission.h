#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix::browser {

// A form submission as the page helper script saw it, before the navigation
// it starts.
struct FormSubmission {
    std::string method;      // "GET" or "POST"
    std::string url;         // where it goes; for GET with the form data as the query
    std::string body;        // the form-encoded data of a POST; empty for GET
    std::string contentType; // the form's encoding type, for POST
    std::string target;      // the form's (or its submit button's) target frame
    std::string frameName;   // name of the frame the form is in; empty for the top
    bool fromTopFrame = true;
};

// Pairs captured submissions with the navigations they start. The engine
// reports the navigation without its body, right after the script's message;
// a submission that no navigation claims within kLifetime is forgotten.
class SubmissionMatcher {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kLifetime{5};
    static constexpr std::size_t kMaxPending = 8;

    void Capture(FormSubmission submission, Clock::time_point now = Clock::now());
    // The newest pending submission whose address equals `url` (fragments
    // ignored), removed from the pending ones; none when no submission started
    // this navigation.
    std::optional<FormSubmission> Take(std::string_view url, Clock::time_point now = Clock::now());
    void Clear() { m_pending.clear(); }

private:
    struct Pending {
        FormSubmission submission;
        Clock::time_point captured;
    };
    void Expire(Clock::time_point now);
    std::vector<Pending> m_pending;
};

} // namespace kestrix::browser
