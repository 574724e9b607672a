/*
 * Counts the live processes of a product family with a named global semaphore: each process adds
 * one unit and takes it back when its counter is destroyed. A probe reads the count by adding a
 * unit and taking it straight back. The process-wide counter is created once by CountProcessIn and
 * lives in a static optional, so it is destroyed, and the process counted out, at exit.
 */
#include "app/InstanceCounter.h"

#include <mutex>
#include <optional>

#include "platform/SecurityDescriptor.h"

namespace sv {
namespace {

// The largest LONG, so the count can never reach the semaphore's maximum in practice.
constexpr LONG kMaximumCount = 0x7FFFFFFF;

constinit std::once_flag g_counterOnce;
constinit std::optional<InstanceCounter> g_counter;  // destroyed, so counted out, at process exit

}  // namespace

std::wstring InstanceCounterName(const std::wstring& applicationId) {
    return L"Global\\" + applicationId + L".{a3526b56-ca7c-4e16-8a26-da7758a378fd}";
}

InstanceCounter::InstanceCounter(const std::wstring& applicationId) {
    const std::wstring name = InstanceCounterName(applicationId);
    try {
        EveryoneSecurityAttributes attributes(kSharedCounterAccess);
        // An existing semaphore (another process of the family) is used as it is.
        handle_.reset(::CreateSemaphoreExW(attributes.get(), 0, kMaximumCount, name.c_str(), 0, kSharedCounterAccess));
    } catch (const HResultError&) {
        // No security attributes, no counter: Count() answers 0.
    }
    TryCountIn();
}

InstanceCounter::~InstanceCounter() {
    if (added_ > 0) {
        LONG taken = 0;
        while (taken < added_ && ::WaitForSingleObject(handle_.get(), 0) == WAIT_OBJECT_0) ++taken;
        if (taken == added_)
            added_ = 0;
        else if (taken > 0)
            ::ReleaseSemaphore(handle_.get(), taken, nullptr);
    } else if (added_ < 0) {
        if (::ReleaseSemaphore(handle_.get(), -added_, nullptr)) added_ = 0;
    }
}

bool InstanceCounter::TryCountIn() noexcept {
    // A null handle, or a release that fails, leaves added_ unchanged.
    if (!handle_ || !::ReleaseSemaphore(handle_.get(), 1, nullptr)) return false;
    ++added_;
    return true;
}

unsigned InstanceCounter::Count() noexcept {
    LONG previous = 0;
    // previous is the count before the probe unit, so with two processes counted in it is 2. The
    // unit is taken back at once. A failed release answers 0.
    if (!handle_ || !::ReleaseSemaphore(handle_.get(), 1, &previous)) return 0;
    ::WaitForSingleObject(handle_.get(), 0);
    return static_cast<unsigned>(previous);
}

void CountProcessIn(const std::wstring& applicationId) {
    std::call_once(g_counterOnce, [&] { g_counter.emplace(applicationId); });
}

unsigned InstanceCount() noexcept {
    return g_counter ? g_counter->Count() : 0;
}

}  // namespace sv
