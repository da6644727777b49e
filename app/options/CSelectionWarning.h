#pragma once

class wxStaticText;
class wxString;

namespace kestrix {

// The warning of the Categories and All Sites tabs: more than 250 selected sites turn the
// tip into a warning, 250 or fewer turn it back, each once.
class CSelectionWarning {
public:
    static constexpr int kLimit = 250;

    static constexpr const char* kTipTitle = "Quick Tip:";
    static constexpr const char* kTipText = "Click a category to expand it";
    static constexpr const char* kWarningTitle = "WARNING:";
    static constexpr const char* kSuggestion =
        "SUGGESTION: For Maximum Hunting Efficiency Please Limit Searches to batches of 6 - 8";
    static constexpr const char* kAvailableSites = "Available sites";

    // Takes the count; true when the warning came or went.
    bool Update(int count);
    bool IsWarning() const { return m_warning; }

    // The height of a tip text of `textWidth` by `textHeight` pixels (measured on one
    // line) wrapped into `width` pixels: a line per three quarters of the text's width
    // that the width holds, each a full line high (GTK draws wrapped lines at their own
    // height, so packing them closer would clip them). A width of 0 or less takes one
    // line.
    static int TipHeight(int textWidth, int textHeight, int width);
    // Shows `text` in `tip` at (`x`, `y`), wrapped into `width` pixels and TipHeight high,
    // or as high as its wrapped lines when the estimate falls short.
    static void PlaceTip(wxStaticText& tip, const wxString& text, int x, int y, int width);

private:
    bool m_warning = false;
};

} // namespace kestrix
