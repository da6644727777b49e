#pragma once

#include <string>

namespace kestrix {

// The start-up check dialog's window as its flow drives it; every call on the UI thread.
class IInetCheckView {
public:
    virtual ~IInetCheckView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetStatus(const std::string& status) = 0;
    // 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // Brings the Close button into sight, hides the progress bar, makes the status three
    // times as tall and shows the text. Close then ends the dialog with Cancel.
    virtual void ShowError(const std::string& text) = 0;
    // Ends the modal dialog: OK lets the program go on, anything else ends it.
    virtual void EndDialog(bool ok) = 0;
};

} // namespace kestrix
