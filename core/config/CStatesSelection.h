#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrix {

class IManageJobSearchInfo;

// What the States tab shows and keeps, apart from its windows: "All States" and a box per
// state of the configuration file, the posting-period options, the rule that "All
// States" and the states exclude each other, the summary line, what goes to the search
// criteria, and the writing back into the file.
//
// The k-th `state` element (from 0) has id 3000 + k, so at most 1001 states are taken;
// the first, "All States" in the shipped file, is the tab's own box 3000, and the panel's
// boxes are 3001 to 4000. The k-th posting-period option has id 4001 + k. The model
// holds the names as the file has them ("&" included). UI thread apart from Read.
class CStatesSelection {
public:
    static constexpr int kAllStatesId = 3000;
    static constexpr int kLastStateId = 4000;
    static constexpr int kFirstOptionId = 4001;
    // What the count message carries while "All States" is ticked.
    static constexpr int kAllStatesCount = 1000;
    static constexpr const char* kAllStatesName = "All States";

    struct State {
        int id = 0;
        std::string name;
        std::string descr;
        bool ticked = false;
    };
    struct Option {
        int id = 0;
        std::string name;
        std::string descr;
        int value = 0;
        bool ticked = false;
    };
    // What a read of the file gives.
    struct Contents {
        bool loaded = false;
        bool hasStates = false;    // a `states` element exists
        bool hasAllStates = false; // a state named "All States" exists
        bool allStatesTicked = false;
        std::vector<State> states;   // the boxes, 3001 to 4000, in file order
        std::vector<Option> options; // the posting periods, in file order
    };

    explicit CStatesSelection(std::string configFile);

    const std::string& GetFile() const { return m_file; }

    // Reads both lists: a state gets a box unless its `create` is "0" (or it is the
    // tab's own box 3000); the option the file selects first is ticked, the last one
    // when none is. Any thread: reads the file only.
    static Contents Read(const std::string& configFile, std::string* error = nullptr);

    // Takes what a read gave; a read that failed changes nothing (false). "All States"
    // ticked in the file wins over ticked states; with none ticked, "All States" is.
    bool Apply(Contents contents);

    const std::vector<State>& GetStates() const { return m_states; }
    const std::vector<Option>& GetOptions() const { return m_options; }
    bool IsAllTicked() const { return m_allTicked; }

    // A box (3000 for "All States") was clicked and now shows `checked`: "All States"
    // clears every state; a state clears "All States"; with nothing ticked "All States"
    // is ticked again. False for an unknown id.
    bool Click(int id, bool checked);
    // The Clear button: every state cleared, so "All States" is ticked.
    void Clear();
    // A posting-period option was chosen. False for an unknown id.
    bool ChooseOption(int id);

    // The ticked states, or kAllStatesCount while "All States" is ticked.
    int GetCountForStatus() const;
    int GetTickedCount() const;
    // "Selected All Areas", or "Selected %d area(s)".
    std::string GetSummary() const;
    // The Clear button is shown only while states are ticked.
    bool IsClearShown() const { return !m_allTicked; }

    // "All States", or the ticked states' names in file order joined by "|" (empty
    // names skipped).
    std::string GetStatesText() const;
    // The value of the first ticked option; none when no option is ticked.
    std::optional<int> GetPostDate() const;
    // Puts both into the criteria being filled.
    void FillSearchInfo(IManageJobSearchInfo& info) const;

    // Writes every box's and option's tick to the element of that name, in one save;
    // other attributes (`group` ...) stay. Nothing is written when nothing differs.
    // False, with the reason, when the file could not be read or written.
    bool Save(std::string* error = nullptr) const;

private:
    void Summarise();

    std::string m_file;
    bool m_hasAllStates = false;
    bool m_allTicked = true;
    std::vector<State> m_states;
    std::vector<Option> m_options;
};

} // namespace kestrix
