#include "core/pool/CThreadPoolRequestUI.h"

#include "core/config/CConfigData.h"

namespace kestrix {

CThreadPoolRequestUI::CThreadPoolRequestUI(CThreadPoolClient* client, win::WPARAM code,
                                           win::LPARAM data, IThreadPool* pool)
    : CThreadPoolRequest(Unqueued{}, client, code, data) {
    Queue(pool);
}

CThreadPoolRequestUI::~CThreadPoolRequestUI() = default;

bool CThreadPoolRequestUI::Submit(IThreadPool* pool) {
    if (GetConfigData().IsNT()) {
        return CThreadPoolRequest::Submit(pool);
    }
    return PostToCreator();
}

} // namespace kestrix
