#ifndef LW_PLATFORM_WIN32_COM_REF_H_
#define LW_PLATFORM_WIN32_COM_REF_H_

// Owns one COM interface reference and releases it when it goes out of scope,
// so every return path of a routine that creates or queries objects gives
// them back, early ones included.

namespace lw {

template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  // Where CoCreateInstance or QueryInterface stores the new reference; any
  // reference held before is released first.
  void** Put() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace lw

#endif  // LW_PLATFORM_WIN32_COM_REF_H_
