#include "core/document/CToolBarSearchForModel.h"

#include "core/config/CConfigData.h"
#include "core/document/CKestrixDoc.h"
#include "core/pool/CThreadPoolHolder.h"
#include "core/pool/CThreadPoolRequestUI.h"
#include "interfaces/IManageJobSearchInfo.h"

#include <utility>

namespace kestrix {

CToolBarSearchForModel::CToolBarSearchForModel(std::string configFile, IThreadPool* pool)
    : m_history(std::move(configFile))
    , m_pool(pool) {}

CToolBarSearchForModel::~CToolBarSearchForModel() {
    // First: no save item reaches a model that is going.
    Revoke();
}

bool CToolBarSearchForModel::OnEnter(CKestrixDoc& doc) {
    if (!GetConfigData().GetSearchAutoStart() || !doc.CanStartSearch()) {
        return false;
    }
    return doc.OnStartSearch();
}

bool CToolBarSearchForModel::OnSearchStarting() {
    const bool added = m_history.AddToHistory();
    {
        std::lock_guard<std::mutex> lk(m_queueLock);
        m_queued.push_back({m_history.GetText(), m_history.GetSelectedType()});
    }
    // Off the UI thread: the save reads only its record.
    IThreadPool* pool = m_pool != nullptr ? m_pool : CThreadPoolHolder::GetApplicationPool();
    new CThreadPoolRequestUI(this, kWorkSaveSearch, 0, pool);
    return added;
}

void CToolBarSearchForModel::FillSearchInfo(IManageJobSearchInfo* info) const {
    if (info == nullptr) {
        return;
    }
    info->SetKeyword(m_history.GetText().c_str());
    info->SetSearchType(m_history.GetSelectedType());
}

bool CToolBarSearchForModel::OnAppClosing(std::string* error) {
    // Saves still queued first, here, so the closing state is the last written, also when
    // the pool never got to them.
    std::lock_guard<std::mutex> save(m_saveLock);
    std::deque<SaveRecord> queued;
    {
        std::lock_guard<std::mutex> lk(m_queueLock);
        queued.swap(m_queued);
    }
    for (const SaveRecord& record : queued) {
        CSearchHistory::SaveSearch(m_history.GetConfigFile(), record.text, record.typeIndex);
    }
    return m_history.SaveAll(error);
}

void CToolBarSearchForModel::Execute(win::WPARAM code, win::LPARAM /*data*/) {
    if (code != kWorkSaveSearch) {
        return;
    }
    std::lock_guard<std::mutex> save(m_saveLock);
    SaveRecord record;
    {
        std::lock_guard<std::mutex> lk(m_queueLock);
        if (m_queued.empty()) {
            return;
        }
        record = std::move(m_queued.front());
        m_queued.pop_front();
    }
    CSearchHistory::SaveSearch(m_history.GetConfigFile(), record.text, record.typeIndex);
}

} // namespace kestrix
