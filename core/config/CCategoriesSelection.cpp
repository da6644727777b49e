#include "core/config/CCategoriesSelection.h"

#include "core/config/CCategoriesFile.h"
#include "core/config/CSafeXmlFile.h"
#include "core/site/CSiteElement.h"

#include <algorithm>
#include <utility>

namespace kestrix {

namespace {

int IntegerOf(const xml::XmlNode& element, const char* attribute) {
    return CSiteElement::ParseInteger(element.attribute(attribute));
}

// The category elements of the file whose name is `name`, compared as data.
std::vector<xml::XmlNode> CategoriesNamed(const xml::XmlDocument& document,
                                          const std::string& name) {
    std::vector<xml::XmlNode> found;
    const xml::XmlNode categories = CCategoriesFile::GetCategoriesNode(document);
    if (!categories) {
        return found;
    }
    for (const xml::XmlNode& category :
         categories.selectNodes(CCategoriesFile::kCategory).nodes()) {
        if (category.attribute(CCategoriesFile::kName) == name) {
            found.push_back(category);
        }
    }
    return found;
}

// Every entry counts, also an excluded one and a site listed under several categories:
// the count is what the file holds.
int CountSelected(const xml::XmlDocument& document) {
    return static_cast<int>(document.node().selectNodes("//site[@selected = '1']").nodes().size());
}

std::vector<xml::XmlNode> SitesOf(const xml::XmlNode& category) {
    return category.selectNodes(CCategoriesFile::kSite).nodes();
}

bool LoadFile(const std::string& path, xml::XmlDocument& document, std::string* error) {
    std::string reason;
    if (!document.loadFile(path, &reason)) {
        if (error) {
            *error = reason.empty() ? "cannot read " + path : reason;
        }
        return false;
    }
    return true;
}

} // namespace

CCategoriesSelection::CCategoriesSelection(std::string categoriesFile)
    : m_file(std::move(categoriesFile)) {}

bool CCategoriesSelection::Rebuild(std::string* error) {
    Discard();
    m_count = 0;

    xml::XmlDocument document;
    if (!LoadFile(m_file, document, error)) {
        return false;
    }
    if (const xml::XmlNode categories = CCategoriesFile::GetCategoriesNode(document)) {
        for (const xml::XmlNode& element :
             categories.selectNodes(CCategoriesFile::kCategory).nodes()) {
            Category category;
            category.id = m_endId++;
            category.name = element.attribute(CCategoriesFile::kName);
            category.descr = element.attribute(CCategoriesFile::kDescr);
            category.custom = IntegerOf(element, CCategoriesFile::kCustom);
            category.selected =
                static_cast<bool>(element.selectSingleNode("site[@selected = '1']"));
            m_categories.push_back(std::move(category));
        }
    }
    m_count = CountSelected(document);
    return true;
}

bool CCategoriesSelection::Recount(std::string* error) {
    xml::XmlDocument document;
    if (m_expandedId != 0 || !LoadFile(m_file, document, error)) {
        return false;
    }
    m_count = CountSelected(document);
    return true;
}

void CCategoriesSelection::Discard() {
    ++m_generation;
    m_categories.clear();
    m_links.clear();
    m_boxes.clear();
    m_expandedId = 0;
    m_endId = kFirstCategoryId;
}

const CCategoriesSelection::Category* CCategoriesSelection::FindCategory(int id) const {
    if (id < kFirstCategoryId || id >= m_endId) {
        return nullptr;
    }
    const auto found = std::find_if(m_categories.begin(), m_categories.end(),
                                    [id](const Category& category) { return category.id == id; });
    return found == m_categories.end() ? nullptr : &*found;
}

CCategoriesSelection::Category* CCategoriesSelection::FindCategoryMutable(int id) {
    return const_cast<Category*>(std::as_const(*this).FindCategory(id));
}

const CCategoriesSelection::SiteBox* CCategoriesSelection::FindBox(int id) const {
    const auto found = std::find_if(m_boxes.begin(), m_boxes.end(),
                                    [id](const SiteBox& box) { return box.id == id; });
    return found == m_boxes.end() ? nullptr : &*found;
}

bool CCategoriesSelection::Expand(int id, std::string* error) {
    const Category* category = FindCategory(id);
    if (!category) {
        return false;
    }
    if (m_expandedId == id) {
        return true;
    }
    if (m_expandedId != 0) {
        Collapse(m_expandedId, error);
    }
    ++m_generation;
    m_links.clear();
    m_boxes.clear();
    m_links.push_back({id * kEditFactor, LinkKind::edit});

    xml::XmlDocument document;
    std::string reason;
    std::vector<xml::XmlNode> sites;
    if (LoadFile(m_file, document, &reason)) {
        const std::vector<xml::XmlNode> named = CategoriesNamed(document, category->name);
        if (!named.empty()) {
            sites = SitesOf(named.front());
        }
    } else if (error && error->empty()) {
        *error = reason;
    }
    if (sites.empty()) {
        m_links.push_back({id * kRemoveFactor, LinkKind::removeCategory});
    } else {
        m_links.push_back({id * kSelectAllFactor, LinkKind::selectAll});
        m_links.push_back({id * kDeselectAllFactor, LinkKind::deselectAll});
    }
    int k = 0;
    for (const xml::XmlNode& site : sites) {
        if (IntegerOf(site, CCategoriesFile::kExclude) != 0) {
            continue;
        }
        SiteBox box;
        box.id = id * kSiteFactor + k++;
        box.name = site.attribute(CCategoriesFile::kName);
        box.descr = site.attribute(CCategoriesFile::kDescr);
        box.custom = IntegerOf(site, CCategoriesFile::kCustom);
        box.state = box.savedState = IntegerOf(site, CCategoriesFile::kSelected) != 0;
        m_boxes.push_back(std::move(box));
    }
    m_expandedId = id;
    m_rememberedId = id;
    return true;
}

CCategoriesSelection::SaveResult CCategoriesSelection::WriteBoxes(std::string* error) {
    const Category* category = FindCategory(m_expandedId);
    if (!category) {
        return SaveResult::unchanged;
    }
    const bool anyChanged = std::any_of(m_boxes.begin(), m_boxes.end(), [](const SiteBox& box) {
        return box.state != box.savedState;
    });
    if (!anyChanged) {
        return SaveResult::unchanged;
    }
    const std::string name = category->name;
    // A file that no longer lists the sites has nothing to take; anything else failed.
    const SaveResult result = CSafeXmlFile::UpdateIfChanged(
        m_file,
        [&](xml::XmlDocument& document) {
            bool wrote = false;
            for (const xml::XmlNode& element : CategoriesNamed(document, name)) {
                for (const xml::XmlNode& site : SitesOf(element)) {
                    const std::string siteName = site.attribute(CCategoriesFile::kName);
                    for (const SiteBox& box : m_boxes) {
                        if (box.state != box.savedState && box.name == siteName) {
                            wrote = CCategoriesFile::SetFlag(site, CCategoriesFile::kSelected,
                                                             box.state) ||
                                    wrote;
                        }
                    }
                }
            }
            return wrote;
        },
        error);
    if (result == SaveResult::saved) {
        for (SiteBox& box : m_boxes) {
            box.savedState = box.state;
        }
    }
    return result;
}

CCategoriesSelection::SaveResult CCategoriesSelection::Collapse(int id, std::string* error) {
    if (id == 0 || id != m_expandedId) {
        return SaveResult::unchanged;
    }
    const SaveResult result = WriteBoxes(error);
    const bool anyTicked =
        std::any_of(m_boxes.begin(), m_boxes.end(), [](const SiteBox& box) { return box.state; });
    if (Category* category = FindCategoryMutable(id)) {
        category->selected = anyTicked;
    }
    ++m_generation;
    m_boxes.clear();
    m_links.clear();
    m_expandedId = 0;
    return result;
}

CCategoriesSelection::SaveResult CCategoriesSelection::SaveExpanded(std::string* error) {
    return WriteBoxes(error);
}

bool CCategoriesSelection::OnBoxClicked(std::uint32_t generation, int boxId, bool checked) {
    if (generation != m_generation) {
        return false;
    }
    const auto found = std::find_if(m_boxes.begin(), m_boxes.end(),
                                    [boxId](const SiteBox& box) { return box.id == boxId; });
    if (found == m_boxes.end() || found->state == checked) {
        return false;
    }
    found->state = checked;
    m_count += checked ? 1 : -1;
    return true;
}

bool CCategoriesSelection::SetExpandedSites(int id, bool state) {
    if (id == 0 || id != m_expandedId) {
        return false;
    }
    for (SiteBox& box : m_boxes) {
        if (box.state != state) {
            box.state = state;
            m_count += state ? 1 : -1;
        }
    }
    if (Category* category = FindCategoryMutable(id)) {
        category->selected = state;
    }
    return true;
}

CCategoriesSelection::SaveResult CCategoriesSelection::SetCategoryState(int id, bool state,
                                                                        std::string* error) {
    const Category* category = FindCategory(id);
    if (!category || id == m_expandedId) {
        return SaveResult::unchanged;
    }
    const std::string name = category->name;
    int delta = 0;
    const SaveResult result = CSafeXmlFile::UpdateIfChanged(
        m_file,
        [&](xml::XmlDocument& document) {
            for (const xml::XmlNode& element : CategoriesNamed(document, name)) {
                for (const xml::XmlNode& site : SitesOf(element)) {
                    const bool selected =
                        site.attribute(CCategoriesFile::kSelected) ==
                        (state ? CCategoriesFile::kFlagSet : CCategoriesFile::kFlagClear);
                    if (!selected &&
                        CCategoriesFile::SetFlag(site, CCategoriesFile::kSelected, state)) {
                        delta += state ? 1 : -1;
                    }
                }
            }
            return delta != 0;
        },
        error);
    if (result != SaveResult::saved) {
        return result;
    }
    m_count += delta;
    if (Category* mutableCategory = FindCategoryMutable(id)) {
        mutableCategory->selected = state;
    }
    return SaveResult::saved;
}

int CCategoriesSelection::FindCategoryByCaption(const std::string& text) const {
    const auto found =
        std::find_if(m_categories.begin(), m_categories.end(),
                     [&text](const Category& category) { return category.name == text; });
    return found == m_categories.end() ? 0 : found->id;
}

CCategoriesSelection::Click CCategoriesSelection::ClassifyClick(int id) const {
    if (id >= kFirstCategoryId && id < m_endId) {
        return {ClickKind::caption, id};
    }
    const struct {
        int factor;
        ClickKind kind;
    } ranges[] = {{kEditFactor, ClickKind::edit},
                  {kDeselectAllFactor, ClickKind::deselectAll},
                  {kSelectAllFactor, ClickKind::selectAll},
                  {kRemoveFactor, ClickKind::removeCategory}};
    for (const auto& range : ranges) {
        if (id >= kFirstCategoryId * range.factor && id <= m_endId * range.factor) {
            return {range.kind, id / range.factor};
        }
    }
    return {};
}

} // namespace kestrix
