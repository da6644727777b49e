#include "core/results/CSharedPageText.h"

#include "core/http/CBytesStream.h"

#include <cstring>

namespace kestrix {

namespace {

thread_local std::shared_ptr<const std::string> t_lastPage;

} // namespace

std::shared_ptr<const std::string> CSharedPageText::Get(const CBytesStream* buffer) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (buffer == nullptr || !buffer->GetData(data, size) || data == nullptr || size == 0) {
        return nullptr;
    }
    if (t_lastPage && t_lastPage->size() == size &&
        std::memcmp(t_lastPage->data(), data, size) == 0) {
        return t_lastPage;
    }
    auto page = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    t_lastPage = page;
    return page;
}

void CSharedPageText::Forget() {
    t_lastPage.reset();
}

} // namespace kestrix
