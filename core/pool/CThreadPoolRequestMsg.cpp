#include "core/pool/CThreadPoolRequestMsg.h"

namespace kestrix {

CThreadPoolRequestMsg::CThreadPoolRequestMsg(CThreadPoolClient* client, win::WPARAM code,
                                             win::LPARAM data, IThreadPool* pool)
    : CThreadPoolRequest(Unqueued{}, client, code, data) {
    Queue(pool);
}

CThreadPoolRequestMsg::~CThreadPoolRequestMsg() = default;

bool CThreadPoolRequestMsg::Submit(IThreadPool* /*pool*/) {
    return PostToCreator();
}

} // namespace kestrix
