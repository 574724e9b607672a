// Move-only owners for every Win32 handle kind, from one template.
//
//   UniqueHKey key;                       // closes with RegCloseKey
//   RegOpenKeyExW(root, path, 0, KEY_READ, key.put());
//
// Closing preserves the thread's last-error value, so a wrapper going out of scope never
// disturbs the error a caller is about to report. Where the result of closing matters (a file
// whose last writes the close may still fail), TryClose closes now and answers it instead.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shtypes.h>

#include <type_traits>
#include <utility>

namespace sv {

// Traits: the handle type, its "no handle" value and how to close it.
// close answers what the closing function answers (bool where it tells success).
template <typename T, auto Close>
struct NullTraits {
    using type = T;
    static T invalid() noexcept { return T{}; }
    static auto close(T value) noexcept { return Close(value); }
};
template <auto Close>
struct InvalidHandleTraits {
    using type = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static auto close(HANDLE value) noexcept { return Close(value); }
};
// A COM interface pointer: closing releases one reference; the owner also offers ->.
template <typename Interface>
struct ComTraits {
    using type = Interface*;
    static constexpr bool pointsToInterface = true;
    static Interface* invalid() noexcept { return nullptr; }
    static void close(Interface* value) noexcept { value->Release(); }
};

template <typename Traits>
class UniqueAny {
public:
    using T = typename Traits::type;

    UniqueAny() noexcept = default;
    explicit UniqueAny(T value) noexcept : value_(value) {}
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : value_(std::exchange(other.value_, Traits::invalid())) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) reset(std::exchange(other.value_, Traits::invalid()));
        return *this;
    }
    ~UniqueAny() { reset(); }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Traits::invalid(); }

    // Address for out-parameters; releases the current value first.
    T* put() noexcept {
        reset();
        return &value_;
    }

    T release() noexcept { return std::exchange(value_, Traits::invalid()); }

    // Closes now and answers whether that succeeded (false too when there was nothing to close),
    // leaving the close's last-error value for the caller to report.
    bool TryClose() noexcept
        requires std::is_same_v<decltype(Traits::close(std::declval<T>())), bool>
    {
        if (value_ == Traits::invalid()) return false;
        return Traits::close(release());
    }

    T operator->() const noexcept
        requires Traits::pointsToInterface
    {
        return value_;
    }

    void reset(T value = Traits::invalid()) noexcept {
        if (value_ != Traits::invalid()) {
            const DWORD lastError = ::GetLastError();
            Traits::close(value_);
            ::SetLastError(lastError);
        }
        value_ = value;
    }

private:
    T value_ = Traits::invalid();
};

namespace detail {
inline bool CloseHandleFn(HANDLE h) noexcept { return ::CloseHandle(h) != FALSE; }
inline void RegCloseKeyFn(HKEY h) noexcept { ::RegCloseKey(h); }
inline void FindCloseFn(HANDLE h) noexcept { ::FindClose(h); }
inline void FreeLibraryFn(HMODULE h) noexcept { ::FreeLibrary(h); }
inline void LocalFreeFn(HLOCAL h) noexcept { ::LocalFree(h); }
inline void DestroyIconFn(HICON h) noexcept { ::DestroyIcon(h); }
inline void DeleteObjectFn(HGDIOBJ h) noexcept { ::DeleteObject(h); }
inline void DestroyWindowFn(HWND h) noexcept { ::DestroyWindow(h); }
inline void UnhookFn(HHOOK h) noexcept { ::UnhookWindowsHookEx(h); }
inline void ImageListDestroyFn(HIMAGELIST h) noexcept { ::ImageList_Destroy(h); }
inline void CoTaskMemFreeFn(void* p) noexcept { ::CoTaskMemFree(p); }
// A context found through FindActCtxSectionString may be null, which holds no reference.
inline void ReleaseActCtxFn(HANDLE h) noexcept {
    if (h != nullptr) ::ReleaseActCtx(h);
}
}  // namespace detail

using UniqueHandle = UniqueAny<NullTraits<HANDLE, detail::CloseHandleFn>>;  // null is "no handle"
using UniqueFileHandle = UniqueAny<InvalidHandleTraits<detail::CloseHandleFn>>;
using UniqueFindHandle = UniqueAny<InvalidHandleTraits<detail::FindCloseFn>>;
using UniqueHKey = UniqueAny<NullTraits<HKEY, detail::RegCloseKeyFn>>;
using UniqueModule = UniqueAny<NullTraits<HMODULE, detail::FreeLibraryFn>>;
using UniqueLocal = UniqueAny<NullTraits<HLOCAL, detail::LocalFreeFn>>;
using UniqueIcon = UniqueAny<NullTraits<HICON, detail::DestroyIconFn>>;
using UniqueGdiObject = UniqueAny<NullTraits<HGDIOBJ, detail::DeleteObjectFn>>;
using UniqueWindow = UniqueAny<NullTraits<HWND, detail::DestroyWindowFn>>;
using UniqueHook = UniqueAny<NullTraits<HHOOK, detail::UnhookFn>>;
using UniqueImageList = UniqueAny<NullTraits<HIMAGELIST, detail::ImageListDestroyFn>>;  // needs comctl32
template <typename P>
using UniqueCoTaskMem = UniqueAny<NullTraits<P, detail::CoTaskMemFreeFn>>;
using UniqueCoTaskString = UniqueCoTaskMem<PWSTR>;
using UniquePidl = UniqueCoTaskMem<PIDLIST_ABSOLUTE>;
using UniqueActCtx = UniqueAny<InvalidHandleTraits<detail::ReleaseActCtxFn>>;
template <typename Interface>
using ComPtr = UniqueAny<ComTraits<Interface>>;

// Initialises COM on this thread for the scope, and balances it only when it succeeded (S_FALSE,
// already initialised, included; RPC_E_CHANGED_MODE, another apartment model, not).
class ComInitialization {
public:
    explicit ComInitialization(DWORD model = COINIT_APARTMENTTHREADED) noexcept
        : result_(::CoInitializeEx(nullptr, model)) {}
    ComInitialization(const ComInitialization&) = delete;
    ComInitialization& operator=(const ComInitialization&) = delete;
    ~ComInitialization() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }

    explicit operator bool() const noexcept { return SUCCEEDED(result_); }
    HRESULT result() const noexcept { return result_; }

private:
    HRESULT result_;
};

// Runs a callable when the scope ends, for one-off undo steps.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (active_) f_();
    }
    void dismiss() noexcept { active_ = false; }

private:
    F f_;
    bool active_ = true;
};

}  // namespace sv
