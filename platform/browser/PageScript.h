#pragma once

namespace kestrix::browser {

// Name of the script message handler the page helper posts to.
inline constexpr const char* kMessageHandlerName = "kestrix";

// The page helper, installed at document start in every frame. It offers
// window.__kestrix.byId(id) (an element by id, letter case ignored, with an
// id -> element cache) and reports to the program, as form-encoded messages:
// form submissions ("submit": by the user, form.submit() or requestSubmit()),
// window.open calls ("open") and the link under the pointer ("status").
const char* PageHelperScript();

// A script expression answering the element with the id whose JSON literal is
// `jsonId`, or null; through the helper when the page has it.
// Used by the element operations of WebBrowser.
const char* ElementFinderPrefix();

} // namespace kestrix::browser
