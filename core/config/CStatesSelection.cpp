#include "core/config/CStatesSelection.h"

#include "core/config/CConfigFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/site/CSiteElement.h"
#include "interfaces/IManageJobSearchInfo.h"

#include <algorithm>
#include <utility>

namespace kestrix {

namespace {

int IntegerOf(const xml::XmlNode& element, const char* attribute) {
    return CSiteElement::ParseInteger(element.attribute(attribute));
}

} // namespace

CStatesSelection::CStatesSelection(std::string configFile)
    : m_file(std::move(configFile)) {}

CStatesSelection::Contents CStatesSelection::Read(const std::string& configFile,
                                                  std::string* error) {
    Contents contents;
    xml::XmlDocument document;
    if (!document.loadFile(configFile, error)) {
        return contents;
    }
    contents.loaded = true;
    if (const xml::XmlNode states = document.node().selectSingleNode("//states").node()) {
        contents.hasStates = true;
        int id = kAllStatesId;
        for (const xml::XmlNode& element : states.selectNodes(CConfigFile::kState).nodes()) {
            if (id > kLastStateId) {
                break;
            }
            const int thisId = id++;
            const std::string create = element.attribute(CConfigFile::kCreate);
            if (thisId == kAllStatesId ||
                (!create.empty() && CSiteElement::ParseInteger(create) == 0)) {
                continue;
            }
            contents.states.push_back({thisId, element.attribute(CConfigFile::kName),
                                       element.attribute(CConfigFile::kDescr),
                                       IntegerOf(element, CConfigFile::kSelected) != 0});
        }
    }
    for (const xml::XmlNode& element : document.node().selectNodes("//state").nodes()) {
        if (element.attribute(CConfigFile::kName) == kAllStatesName) {
            contents.hasAllStates = true;
            contents.allStatesTicked = IntegerOf(element, CConfigFile::kSelected) != 0;
            break;
        }
    }
    if (const xml::XmlNode dates = document.node().selectSingleNode("//postingDates").node()) {
        int id = kFirstOptionId;
        bool chosen = false;
        for (const xml::XmlNode& element : dates.selectNodes(CConfigFile::kOption).nodes()) {
            // One option is chosen at a time: the first the file selects.
            const bool selected = !chosen && IntegerOf(element, CConfigFile::kSelected) != 0;
            chosen = chosen || selected;
            contents.options.push_back({id++, element.attribute(CConfigFile::kName),
                                        element.attribute(CConfigFile::kDescr),
                                        IntegerOf(element, CConfigFile::kValue), selected});
        }
        if (!chosen && !contents.options.empty()) {
            contents.options.back().ticked = true;
        }
    }
    return contents;
}

bool CStatesSelection::Apply(Contents contents) {
    if (!contents.loaded) {
        return false;
    }
    m_hasAllStates = contents.hasAllStates;
    m_states = std::move(contents.states);
    m_options = std::move(contents.options);
    m_allTicked = contents.allStatesTicked;
    if (m_allTicked) {
        for (State& state : m_states) {
            state.ticked = false;
        }
    }
    Summarise();
    return true;
}

void CStatesSelection::Summarise() {
    if (!m_allTicked && GetTickedCount() == 0) {
        m_allTicked = true;
    }
}

bool CStatesSelection::Click(int id, bool checked) {
    if (id == kAllStatesId) {
        m_allTicked = checked;
        for (State& state : m_states) {
            state.ticked = false;
        }
    } else {
        const auto found = std::find_if(m_states.begin(), m_states.end(),
                                        [id](const State& state) { return state.id == id; });
        if (found == m_states.end()) {
            return false;
        }
        found->ticked = checked;
        m_allTicked = false;
    }
    Summarise();
    return true;
}

void CStatesSelection::Clear() {
    for (State& state : m_states) {
        state.ticked = false;
    }
    Summarise();
}

bool CStatesSelection::ChooseOption(int id) {
    const auto found = std::find_if(m_options.begin(), m_options.end(),
                                    [id](const Option& option) { return option.id == id; });
    if (found == m_options.end()) {
        return false;
    }
    for (Option& option : m_options) {
        option.ticked = option.id == id;
    }
    return true;
}

int CStatesSelection::GetTickedCount() const {
    return static_cast<int>(std::count_if(m_states.begin(), m_states.end(),
                                          [](const State& state) { return state.ticked; }));
}

int CStatesSelection::GetCountForStatus() const {
    return m_allTicked ? kAllStatesCount : GetTickedCount();
}

std::string CStatesSelection::GetSummary() const {
    if (m_allTicked) {
        return "Selected All Areas";
    }
    const int count = GetTickedCount();
    return "Selected " + std::to_string(count) + " area" + (count > 1 ? "s" : "");
}

std::string CStatesSelection::GetStatesText() const {
    if (m_allTicked) {
        return kAllStatesName;
    }
    std::string text;
    for (const State& state : m_states) {
        if (state.ticked && !state.name.empty()) {
            if (!text.empty()) {
                text += '|';
            }
            text += state.name;
        }
    }
    return text;
}

std::optional<int> CStatesSelection::GetPostDate() const {
    for (const Option& option : m_options) {
        if (option.ticked) {
            return option.value;
        }
    }
    return std::nullopt;
}

void CStatesSelection::FillSearchInfo(IManageJobSearchInfo& info) const {
    info.SetStates(GetStatesText().c_str());
    if (const std::optional<int> postDate = GetPostDate()) {
        info.SetPostDate(*postDate);
    }
}

bool CStatesSelection::Save(std::string* error) const {
    bool changed = false;
    const auto write = [&changed](const xml::XmlNode& element, bool ticked) {
        const char* value = ticked ? CConfigFile::kFlagSet : CConfigFile::kFlagClear;
        if (element.attribute(CConfigFile::kSelected) != value) {
            changed = CConfigFile::SetFlag(element, CConfigFile::kSelected, ticked) || changed;
        }
    };
    const CSafeXmlFile::Outcome result = CSafeXmlFile::UpdateIfChanged(
        m_file,
        [&](xml::XmlDocument& document) {
            for (const xml::XmlNode& element : document.node().selectNodes("//state").nodes()) {
                const std::string name = element.attribute(CConfigFile::kName);
                if (m_hasAllStates && name == kAllStatesName) {
                    write(element, m_allTicked);
                    continue;
                }
                for (const State& state : m_states) {
                    if (state.name == name) {
                        write(element, state.ticked);
                        break;
                    }
                }
            }
            for (const xml::XmlNode& element :
                 document.node().selectNodes("//postingDates/option").nodes()) {
                const std::string name = element.attribute(CConfigFile::kName);
                for (const Option& option : m_options) {
                    if (option.name == name) {
                        write(element, option.ticked);
                        break;
                    }
                }
            }
            return changed;
        },
        error);
    return result != CSafeXmlFile::Outcome::failed;
}

} // namespace kestrix
