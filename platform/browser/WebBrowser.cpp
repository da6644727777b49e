#include "platform/browser/WebBrowser.h"

#include "platform/browser/FormSubmission.h"
#include "platform/browser/JsonText.h"
#include "platform/browser/PageMessage.h"
#include "platform/browser/PageScript.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <wx/cmndata.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/printdlg.h>
#include <wx/weakref.h>
#include <wx/webview.h>

namespace kestrix::browser {

namespace {

constexpr const char* kBlank = "about:blank";

std::string ToUtf8(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

wxString FromUtf8(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

// A hidden window that keeps an engine window alive until the answers of
// its unfinished script calls have come: wx hands a late answer to the
// engine window it was asked of, and one deleted by then would crash.
class ScriptAnswerKeeper : public wxFrame {
public:
    ScriptAnswerKeeper()
        : wxFrame(nullptr, wxID_ANY, wxString()) {}
    bool ShouldPreventAppExit() const override { return false; }

    static void Keep(wxWebView* view, std::size_t answers) {
        auto* keeper = new ScriptAnswerKeeper;
        view->Hide();
        view->Reparent(keeper);
        auto left = std::make_shared<std::size_t>(answers);
        view->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [keeper, left](wxWebViewEvent&) {
            if (*left > 0 && --*left == 0) {
                keeper->Destroy(); // deferred: this runs inside the engine's call
            }
        });
    }
};

// "(function(){var e=(finder)(id); if(!e) return '0'; <body> })()" where the
// body answers '1' followed by the value.
std::string ElementScript(std::string_view id, const std::string& body) {
    std::string script = "(function(){var e=(";
    script += ElementFinderPrefix();
    script += ")(";
    script += JsonString(id);
    script += ");if(!e){return '0';}";
    script += body;
    script += "})()";
    return script;
}

} // namespace

class WebBrowser::Impl {
public:
    Impl(WebBrowser& owner, wxWindow* parent, int id)
        : m_owner(owner) {
        m_view = wxWebView::New(parent, id, kBlank);
        if (!m_view) {
            throw std::runtime_error("The web browser engine (WebKitGTK) is not available.");
        }
        m_view->AddScriptMessageHandler(kMessageHandlerName);
        m_view->AddUserScript(PageHelperScript(), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
        m_view->Bind(wxEVT_WEBVIEW_NAVIGATING, &Impl::OnNavigating, this);
        m_view->Bind(wxEVT_WEBVIEW_NAVIGATED, &Impl::OnNavigated, this);
        m_view->Bind(wxEVT_WEBVIEW_LOADED, &Impl::OnLoaded, this);
        m_view->Bind(wxEVT_WEBVIEW_NEWWINDOW, &Impl::OnNewWindow, this);
        m_view->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &Impl::OnTitleChanged, this);
        m_view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &Impl::OnScriptMessage, this);
        m_view->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, &Impl::OnScriptResult, this);
    }

    ~Impl() {
        *m_alive = false;
        m_events = nullptr;
        if (!m_view) {
            return;
        }
        m_view->Unbind(wxEVT_WEBVIEW_NAVIGATING, &Impl::OnNavigating, this);
        m_view->Unbind(wxEVT_WEBVIEW_NAVIGATED, &Impl::OnNavigated, this);
        m_view->Unbind(wxEVT_WEBVIEW_LOADED, &Impl::OnLoaded, this);
        m_view->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &Impl::OnNewWindow, this);
        m_view->Unbind(wxEVT_WEBVIEW_TITLE_CHANGED, &Impl::OnTitleChanged, this);
        m_view->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &Impl::OnScriptMessage, this);
        m_view->Unbind(wxEVT_WEBVIEW_SCRIPT_RESULT, &Impl::OnScriptResult, this);
        // Destroyed while script calls wait (their nested loop ran the
        // deletion of the window this control lives in).
        std::size_t unanswered = 0;
        for (const auto& [id, script] : *m_pendingScripts) {
            unanswered += script.done ? 0 : 1;
        }
        if (unanswered > 0) {
            ScriptAnswerKeeper::Keep(m_view, unanswered);
        }
    }

    // Events of the engine's own blank page, before anything was asked for.
    bool IsInitialBlank(const wxString& url) const { return !m_navigated && url == kBlank; }

    void OnNavigating(wxWebViewEvent& event) {
        if (IsInitialBlank(event.GetURL()) || m_events == nullptr) {
            return;
        }
        Navigation navigation;
        navigation.url = ToUtf8(event.GetURL());
        navigation.targetFrame = ToUtf8(event.GetTarget());
        if (auto submission = m_submissions.Take(navigation.url)) {
            navigation.method = submission->method;
            if (submission->method == "POST") {
                navigation.postData = submission->body;
                navigation.headers = "Content-Type: " + submission->contentType + "\r\n";
            }
            if (!submission->target.empty()) {
                navigation.targetFrame = submission->target;
            } else if (!submission->fromTopFrame && navigation.targetFrame.empty()) {
                navigation.targetFrame = submission->frameName;
            }
        }
        bool cancel = false;
        m_events->OnBeforeNavigate(m_owner, navigation, cancel);
        if (cancel) {
            event.Veto();
        }
    }

    void OnNavigated(wxWebViewEvent& event) {
        if (IsInitialBlank(event.GetURL()) || m_events == nullptr) {
            return;
        }
        m_events->OnNavigateComplete(m_owner, ToUtf8(event.GetURL()));
    }

    void OnLoaded(wxWebViewEvent& event) {
        if (IsInitialBlank(event.GetURL())) {
            return;
        }
        m_hasDocument = true;
        if (m_events != nullptr) {
            m_events->OnDocumentComplete(m_owner, ToUtf8(event.GetURL()));
        }
    }

    void OnNewWindow(wxWebViewEvent& event) {
        if (m_events != nullptr) {
            m_events->OnNewWindow(m_owner, ToUtf8(event.GetURL()), ToUtf8(event.GetTarget()));
        }
    }

    void OnTitleChanged(wxWebViewEvent& event) {
        if (!m_navigated || m_events == nullptr) {
            return;
        }
        m_events->OnTitleChange(m_owner, ToUtf8(event.GetString()));
    }

    void OnScriptMessage(wxWebViewEvent& event) {
        if (m_events == nullptr) {
            return; // nobody waits: the message is not even read
        }
        const wxString& raw = event.GetString();
        if (raw.length() > PageMessage::kMaxSize) {
            return;
        }
        const std::optional<PageMessage> message = PageMessage::parse(ToUtf8(raw));
        if (!message) {
            return;
        }
        if (message->kind == "submit") {
            FormSubmission submission;
            submission.method = message->field("method") == "POST" ? "POST" : "GET";
            submission.url = message->field("url");
            submission.body = message->field("body");
            submission.contentType = message->field("enctype");
            submission.target = message->field("target");
            submission.frameName = message->field("frame");
            submission.fromTopFrame = message->field("top") != "0";
            if (!submission.url.empty()) {
                m_submissions.Capture(std::move(submission));
            }
        } else if (message->kind == "open") {
            m_events->OnNewWindow(m_owner, message->field("url"), message->field("target"));
        } else if (message->kind == "status") {
            m_events->OnStatusTextChange(m_owner, message->field("text"));
        }
    }

    void OnScriptResult(wxWebViewEvent& event) {
        const auto id = reinterpret_cast<std::uintptr_t>(event.GetClientData());
        const auto it = m_pendingScripts->find(id);
        if (it == m_pendingScripts->end()) {
            return; // a call that gave up waiting
        }
        it->second.done = true;
        if (!event.IsError()) {
            it->second.value = ToUtf8(event.GetString());
        }
    }

    // A synchronous script call. The engine answers asynchronously, so this
    // waits in a nested event loop; events (and further script calls from
    // their handlers) run meanwhile. Every call waits for its own answer, by
    // id: wx's own synchronous call mixes up the answers of nested calls.
    std::optional<std::string> Run(const std::string& script) {
        if (!m_view) {
            return std::nullopt;
        }
        // A throwing page script would otherwise end in a modal error box.
        wxLogNull silence;
        const std::uintptr_t id = ++m_lastScript;
        // The nested loop may run the deletion of this control's window and
        // of this object (idle time deletes windows): only these stay valid.
        const std::shared_ptr<bool> alive = m_alive;
        const std::shared_ptr<PendingScripts> pending = m_pendingScripts;
        (*pending)[id];
        m_view->RunScriptAsync(FromUtf8(script), reinterpret_cast<void*>(id));
        std::optional<wxGUIEventLoop> ownLoop; // only before the program's loop runs
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop == nullptr) {
            loop = &ownLoop.emplace();
        }
        const auto deadline = std::chrono::steady_clock::now() + kScriptTimeout;
        while (*alive && !(*pending)[id].done && std::chrono::steady_clock::now() < deadline) {
            loop->DispatchTimeout(50);
        }
        const PendingScript answer = (*pending)[id];
        pending->erase(id);
        return *alive && answer.done ? answer.value : std::nullopt;
    }

    // Runs an element script; the value after the found marker, none when the
    // element is missing or the script failed.
    std::optional<std::string> RunElement(std::string_view id, const std::string& body) {
        std::optional<std::string> answer = Run(ElementScript(id, body));
        if (!answer || answer->empty() || (*answer)[0] != '1') {
            return std::nullopt;
        }
        return answer->substr(1);
    }

    bool WriteElement(std::string_view id, const std::string& statement) {
        return RunElement(id, statement + ";return '1';").has_value();
    }

    struct PendingScript {
        bool done = false;
        std::optional<std::string> value;
    };
    static constexpr std::chrono::seconds kScriptTimeout{10};

    WebBrowser& m_owner;
    using PendingScripts = std::map<std::uintptr_t, PendingScript>;
    std::shared_ptr<PendingScripts> m_pendingScripts = std::make_shared<PendingScripts>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::uintptr_t m_lastScript = 0;
    // Weak: the parent may destroy the engine's window before this object goes.
    wxWeakRef<wxWebView> m_view;
    WebBrowserEvents* m_events = nullptr;
    SubmissionMatcher m_submissions;
    wxPageSetupDialogData m_pageSetup;
    bool m_navigated = false;
    bool m_hasDocument = false;
};

WebBrowser::WebBrowser(wxWindow* parent, int id)
    : m_impl(std::make_unique<Impl>(*this, parent, id)) {}

WebBrowser::~WebBrowser() = default;

wxWindow* WebBrowser::GetWindow() const {
    return m_impl->m_view;
}

void WebBrowser::SetEvents(WebBrowserEvents* events) {
    m_impl->m_events = events;
    if (events == nullptr) {
        m_impl->m_submissions.Clear();
    }
}

void WebBrowser::Navigate(const std::string& url) {
    if (!m_impl->m_view) {
        return;
    }
    m_impl->m_navigated = true;
    m_impl->m_view->LoadURL(FromUtf8(url));
}

void WebBrowser::GoBack() {
    if (!m_impl->m_view) {
        return;
    }
    if (m_impl->m_view->CanGoBack()) {
        m_impl->m_view->GoBack();
    }
}

void WebBrowser::GoForward() {
    if (!m_impl->m_view) {
        return;
    }
    if (m_impl->m_view->CanGoForward()) {
        m_impl->m_view->GoForward();
    }
}

void WebBrowser::Refresh() {
    if (!m_impl->m_view) {
        return;
    }
    m_impl->m_view->Reload();
}

void WebBrowser::Stop() {
    if (!m_impl->m_view) {
        return;
    }
    m_impl->m_view->Stop();
}

bool WebBrowser::CanGoBack() const {
    if (!m_impl->m_view) {
        return false;
    }
    return m_impl->m_view->CanGoBack();
}

bool WebBrowser::CanGoForward() const {
    if (!m_impl->m_view) {
        return false;
    }
    return m_impl->m_view->CanGoForward();
}

void WebBrowser::Print() {
    if (!m_impl->m_view) {
        return;
    }
    m_impl->m_view->Print();
}

void WebBrowser::PageSetup() {
    if (!m_impl->m_view) {
        return;
    }
    wxPageSetupDialog dialog(m_impl->m_view, &m_impl->m_pageSetup);
    if (dialog.ShowModal() == wxID_OK) {
        m_impl->m_pageSetup = dialog.GetPageSetupDialogData();
    }
}

std::string WebBrowser::GetLocationUrl() const {
    if (!m_impl->m_view) {
        return {};
    }
    if (!m_impl->m_navigated) {
        return {};
    }
    return ToUtf8(m_impl->m_view->GetCurrentURL());
}

std::string WebBrowser::GetTitle() const {
    if (!m_impl->m_view) {
        return {};
    }
    if (!m_impl->m_navigated) {
        return {};
    }
    return ToUtf8(m_impl->m_view->GetCurrentTitle());
}

bool WebBrowser::IsBusy() const {
    if (!m_impl->m_view) {
        return false;
    }
    return m_impl->m_view->IsBusy();
}

bool WebBrowser::HasDocument() const {
    return m_impl->m_hasDocument;
}

void WebBrowser::EnableContextMenu(bool enable) {
    if (!m_impl->m_view) {
        return;
    }
    m_impl->m_view->EnableContextMenu(enable);
}

std::optional<std::string> WebBrowser::GetInnerHtml(std::string_view id) {
    return m_impl->RunElement(id, "return '1'+e.innerHTML;");
}

bool WebBrowser::SetInnerHtml(std::string_view id, std::string_view html) {
    return m_impl->WriteElement(id, "e.innerHTML=" + JsonString(html));
}

std::optional<std::string> WebBrowser::GetInnerText(std::string_view id) {
    return m_impl->RunElement(id, "return '1'+e.innerText;");
}

bool WebBrowser::SetInnerText(std::string_view id, std::string_view text) {
    return m_impl->WriteElement(id, "e.innerText=" + JsonString(text));
}

std::optional<std::string> WebBrowser::GetOuterHtml(std::string_view id) {
    return m_impl->RunElement(id, "return '1'+e.outerHTML;");
}

std::optional<std::string> WebBrowser::GetTagName(std::string_view id) {
    return m_impl->RunElement(id, "return '1'+String(e.tagName).toUpperCase();");
}

std::optional<std::string> WebBrowser::GetAttribute(std::string_view id, std::string_view name) {
    return m_impl->RunElement(id, "var v=e.getAttribute(" + JsonString(name) +
                                      ");if(typeof v!=='string'){return '0';}return '1'+v;");
}

bool WebBrowser::SetAttribute(std::string_view id, std::string_view name, std::string_view value) {
    return m_impl->WriteElement(id, "e.setAttribute(" + JsonString(name) + "," + JsonString(value) +
                                        ")");
}

std::optional<std::string> WebBrowser::GetImageSource(std::string_view id) {
    return m_impl->RunElement(id, "if(!('src' in e)){return '0';}return '1'+e.src;");
}

bool WebBrowser::SetImageSource(std::string_view id, std::string_view source) {
    return m_impl
        ->RunElement(id,
                     "if(!('src' in e)){return '0';}e.src=" + JsonString(source) + ";return '1';")
        .has_value();
}

bool WebBrowser::SetLinkTarget(std::string_view id, std::string_view target) {
    return m_impl->WriteElement(id, "e.target=" + JsonString(target));
}

bool WebBrowser::Click(std::string_view id) {
    return m_impl->WriteElement(id, "e.click()");
}

std::optional<int> WebBrowser::SetAllLinkTargets(std::string_view target) {
    if (!m_impl->m_hasDocument) {
        return std::nullopt;
    }
    const std::optional<std::string> answer =
        m_impl->Run("(function(){var t=" + JsonString(target) +
                    ";var l=document.links;for(var i=0;i<l.length;i++){l[i].target=t;}return "
                    "String(l.length);})()");
    if (!answer) {
        return std::nullopt;
    }
    try {
        return std::stoi(*answer);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> WebBrowser::RunScript(const std::string& script) {
    return m_impl->Run(script);
}

} // namespace kestrix::browser
