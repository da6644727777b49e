#pragma once

#include "platform/xml/XmlDocument.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// The search tool bar's two boxes as the configuration file holds them: the history of
// search strings (searchStrings/searchString, the oldest first, the one last searched
// for marked selected) and the search types (searchType/option, shown as "using " and
// the name). The object mirrors the boxes: their entries, selections and the text.
//
// A string is the same string in any ASCII letter case, both when the box looks for it
// and when the file is written, so "nurse" and "Nurse" never stand side by side; the
// latest spelling is the one kept.
class CSearchHistory {
public:
    static constexpr const char* kTypeCaption = "using ";

    explicit CSearchHistory(std::string configFile);

    // Empties both boxes and fills them from the file: every search type, the selected
    // one chosen (else the first); of the strings, the last maxCount and any older one
    // marked selected, in file order, a selected one becoming the selection and the
    // text. A file that cannot be read leaves both boxes empty (false).
    bool Load();
    void Load(const xml::XmlDocument& config);

    const std::vector<std::string>& GetStrings() const { return m_strings; }
    int GetSelectedString() const { return m_selectedString; } // -1: none
    const std::vector<std::string>& GetTypes() const { return m_types; }
    int GetSelectedType() const { return m_selectedType; } // -1: none

    // The text of the search-string box, as typed or selected.
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text);
    // Selects an entry of a box (-1: none); selecting a string sets the text.
    void SelectString(int index);
    void SelectType(int index);

    // The entry equal to the text without regard to ASCII case, or -1.
    int FindString(std::string_view text) const;
    // A search starts: a text not empty and not in the box yet is added and selected.
    // True when it was added.
    bool AddToHistory();

    // The search just started, saved: its string moves to the end of the history,
    // marked selected (another spelling of it removed), and the search type whose value
    // is `typeIndex` is marked selected. The file is not trimmed. An empty text leaves
    // the strings alone. Any thread: through the file's lock.
    static bool SaveSearch(const std::string& configFile, const std::string& text, int typeIndex,
                           std::string* error = nullptr);
    // The same on a loaded configuration document, which the caller saves.
    static void SaveSearch(const xml::XmlDocument& config, const std::string& text, int typeIndex);

    // At closing: every entry of the box is kept in the file (found, or appended), the
    // box's selection marked; then SaveSearch with the text and the selected type; one
    // save.
    bool SaveAll(std::string* error = nullptr) const;

    const std::string& GetConfigFile() const { return m_configFile; }

private:
    std::string m_configFile;
    std::vector<std::string> m_strings;
    int m_selectedString = -1;
    std::vector<std::string> m_types;
    int m_selectedType = -1;
    std::string m_text;
};

} // namespace kestrix
