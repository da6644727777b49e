#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace kestrix {

// One counted reference to a COM-style object (anything with AddRef and Release).
// A copy adds a reference, a move hands it over, destruction and reset release it.
//
//   ComPtr<IJobSearchInfo> shared(info);            // adds a reference of its own
//   auto made = ComPtr<CSearchInfo>::adopt(new CSearchInfo(...)); // takes the first one
//   source->GetSearchInfo(criteria.put());           // filled by an out-parameter
//   *out = criteria.detach();                        // handed to the caller
//
// Like a plain pointer, one ComPtr is not to be changed by two threads at once; the
// object's count itself may be.
template <class T> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}

    // Shares `object`: adds a reference of its own (none for null).
    explicit ComPtr(T* object) noexcept
        : m_object(object) {
        addRef();
    }

    ComPtr(const ComPtr& other) noexcept
        : ComPtr(other.m_object) {}

    ComPtr(ComPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)) {}

    // From a holder of a class that converts to T (a concrete class to its interface).
    template <class U>
    requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& other)
    noexcept
        : ComPtr(other.get()) {}

    template <class U>
    requires std::is_convertible_v<U*, T*> ComPtr(ComPtr<U>&& other)
    noexcept
        : m_object(other.detach()) {}

    ~ComPtr() { release(); }

    ComPtr& operator=(const ComPtr& other) noexcept {
        reset(other.m_object);
        return *this;
    }

    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            attach(std::exchange(other.m_object, nullptr));
        }
        return *this;
    }

    ComPtr& operator=(std::nullptr_t) noexcept {
        release();
        return *this;
    }

    // Takes over a reference the caller owns (a new object's first one, say) without
    // adding one.
    [[nodiscard]] static ComPtr adopt(T* object) noexcept {
        ComPtr held;
        held.m_object = object;
        return held;
    }

    // Releases the reference held and takes over `object`'s, adding none.
    void attach(T* object) noexcept {
        T* old = std::exchange(m_object, object);
        if (old != nullptr) {
            old->Release();
        }
    }

    // Hands the reference to the caller, who must release it; this becomes null.
    [[nodiscard]] T* detach() noexcept { return std::exchange(m_object, nullptr); }

    // Shares `object` in place of the object held; the new reference is added first,
    // so resetting to the object already held keeps it alive.
    void reset(T* object = nullptr) noexcept {
        if (object != nullptr) {
            object->AddRef();
        }
        attach(object);
    }

    // For a function that hands back a new reference through a T** out-parameter:
    // the object held is released first.
    [[nodiscard]] T** put() noexcept {
        release();
        return &m_object;
    }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    friend bool operator==(const ComPtr& held, const T* object) noexcept {
        return held.m_object == object;
    }
    friend bool operator==(const ComPtr& held, std::nullptr_t) noexcept {
        return held.m_object == nullptr;
    }
    template <class U> bool operator==(const ComPtr<U>& other) const noexcept {
        return m_object == other.get();
    }

private:
    void addRef() noexcept {
        if (m_object != nullptr) {
            m_object->AddRef();
        }
    }

    void release() noexcept { attach(nullptr); }

    T* m_object = nullptr;
};

} // namespace kestrix
