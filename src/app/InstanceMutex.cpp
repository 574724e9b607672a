/*
 * Creates the product's instance mutex, global with access shared by everyone or local with
 * default security, and tracks in owned_ whether this process holds it. Initial ownership of a
 * mutex that already existed is obtained by waiting for it. TryAcquire takes it without waiting,
 * and the destructor releases it only when it is owned.
 */
#include "app/InstanceMutex.h"

#include "platform/SecurityDescriptor.h"

namespace sv {

std::wstring InstanceMutexName(const std::wstring& applicationId) {
    return applicationId + L".{5ead623c-dfcd-474d-8e3c-e6978cac039e}";
}

InstanceMutex::InstanceMutex(const std::wstring& name, bool initiallyOwned, bool global) {
    if (global) {
        const std::wstring globalName = L"Global\\" + name;
        HANDLE created = nullptr;
        DWORD lastError = ERROR_SUCCESS;
        try {
            EveryoneSecurityAttributes attributes(kSharedMutexAccess);
            created = ::CreateMutexExW(attributes.get(), globalName.c_str(),
                                       initiallyOwned ? CREATE_MUTEX_INITIAL_OWNER : 0, kSharedMutexAccess);
            // Taken right after creation, before the security attributes are freed at the end of
            // the try block.
            lastError = ::GetLastError();
        } catch (const HResultError& error) {
            lastError = static_cast<DWORD>(error.code());
        }
        // Freeing the descriptor and its DACL must not hide ERROR_ALREADY_EXISTS.
        ::SetLastError(lastError);
        handle_.reset(created);
    } else {
        handle_.reset(::CreateMutexW(nullptr, initiallyOwned, name.c_str()));
    }

    if (handle_ && initiallyOwned && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another process created it (and may hold it): initial ownership was not granted.
        const DWORD wait = ::WaitForSingleObject(handle_.get(), INFINITE);
        // An abandoned mutex is owned by the waiter, so it counts as acquired.
        owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    } else {
        owned_ = handle_ && initiallyOwned;
    }
}

InstanceMutex::~InstanceMutex() {
    if (handle_ && owned_) ::ReleaseMutex(handle_.get());
}

bool InstanceMutex::TryAcquire() noexcept {
    // A null handle gives WAIT_FAILED, so the mutex is never owned.
    const DWORD wait = handle_ ? ::WaitForSingleObject(handle_.get(), 0) : WAIT_FAILED;
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    return owned_;
}

void InstanceMutex::ReleaseForRegistration() noexcept {
    ::ReleaseMutex(handle_.get());
    owned_ = false;
}

}  // namespace sv
