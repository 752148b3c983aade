// Checked handles. Every object and component owns a life token; a Ref holds a weak link
// to it and reads as absent once its target is destroyed, so no stale pointer survives.
#pragma once

#include <memory>
#include <utility>

namespace platform {

struct LifeToken {
    bool destroying = false;  // destruction requested; the target still lives until the frame ends
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT
    Ref(T* p, std::weak_ptr<LifeToken> token) : ptr_(p), token_(std::move(token)) {}
    template <class U>
    Ref(const Ref<U>& o) : ptr_(o.Raw()), token_(o.Token()) {}  // NOLINT: upcast

    /// The target, or nullptr when it was destroyed or never set.
    T* get() const { return token_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_ = nullptr;
        token_.reset();
    }

    T* Raw() const { return ptr_; }
    const std::weak_ptr<LifeToken>& Token() const { return token_; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<LifeToken> token_;
};

}  // namespace platform
