// The handle owners: each kind is closed by the system when its owner lets go of it, exactly once,
// moves hand the one reference on, closing never disturbs the caller's last error, TryClose tells
// the close's outcome, and the COM guard leaves the thread's initialisation as it found it.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "platform/UniqueHandle.h"

namespace sv {
namespace {

constexpr DWORD kMark = 4711;  // a last-error value no call here sets

// A COM object that only counts its references (it lives on in the pool, so the count stays readable).
class Counted final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    LONG refs = 1;
};

// Each kind: its owner, how to make one handle, and whether the system still knows the handle.
struct EventKind {
    using Owner = UniqueHandle;
    static HANDLE Make() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    static bool Alive(HANDLE h) {
        DWORD flags = 0;
        return ::GetHandleInformation(h, &flags) != FALSE;
    }
};
struct KeyKind {
    using Owner = UniqueHKey;
    static HKEY Make() {
        HKEY key = nullptr;
        return ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
    }
    static bool Alive(HKEY key) {
        DWORD subKeys = 0;
        return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
};
struct IconKind {
    using Owner = UniqueIcon;
    static HICON Make() { return ::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION)); }
    static bool Alive(HICON icon) {
        ICONINFO info{};
        if (!::GetIconInfo(icon, &info)) return false;
        const UniqueGdiObject colour(info.hbmColor), mask(info.hbmMask);
        return true;
    }
};
struct ComKind {
    using Owner = ComPtr<IUnknown>;
    static IUnknown* Make() { return &Pool().emplace_back(); }
    // Exactly the one reference the test made: neither kept nor released twice.
    static bool Alive(IUnknown* object) { return static_cast<Counted*>(object)->refs == 1; }
    static std::deque<Counted>& Pool() {
        static std::deque<Counted> pool;
        return pool;
    }
};

template <typename Kind>
class OwnerTest : public ::testing::Test {};
using Kinds = ::testing::Types<EventKind, KeyKind, IconKind, ComKind>;
TYPED_TEST_SUITE(OwnerTest, Kinds);

TYPED_TEST(OwnerTest, ResetAndDestructionCloseTheHandle) {
    using Owner = typename TypeParam::Owner;
    const auto first = TypeParam::Make();
    const auto second = TypeParam::Make();
    ASSERT_TRUE(first && second);
    {
        Owner owner(first);
        ASSERT_TRUE(TypeParam::Alive(first));
        owner.reset(second);
        EXPECT_FALSE(TypeParam::Alive(first));
        EXPECT_TRUE(TypeParam::Alive(second));
    }
    EXPECT_FALSE(TypeParam::Alive(second));
}

TYPED_TEST(OwnerTest, MovesHandTheHandleOn) {
    using Owner = typename TypeParam::Owner;
    const auto moved = TypeParam::Make();
    const auto overwritten = TypeParam::Make();
    ASSERT_TRUE(moved && overwritten);
    Owner source(moved);
    Owner target(overwritten);
    target = std::move(source);  // closes what the target held
    EXPECT_FALSE(source);
    EXPECT_FALSE(TypeParam::Alive(overwritten));
    {
        Owner last(std::move(target));
        EXPECT_FALSE(target);
        EXPECT_TRUE(TypeParam::Alive(moved));
    }
    EXPECT_FALSE(TypeParam::Alive(moved));
}

TYPED_TEST(OwnerTest, ReleaseLeavesTheHandleOpen) {
    using Owner = typename TypeParam::Owner;
    Owner owner(TypeParam::Make());
    ASSERT_TRUE(owner);
    const auto released = owner.release();
    EXPECT_FALSE(owner);
    EXPECT_TRUE(TypeParam::Alive(released));
    Owner(released).reset();
    EXPECT_FALSE(TypeParam::Alive(released));
}

// A close that fails (the handle was closed already) sets an error of its own; the owner hides it.
TEST(StaleHandle, AFailedCloseKeepsTheLastError) {
    const HANDLE event = EventKind::Make();
    ASSERT_NE(event, nullptr);
    UniqueHandle(event).reset();
    UniqueHandle stale(event);
    ::SetLastError(kMark);
    stale.reset();
    EXPECT_EQ(::GetLastError(), kMark);
}

// ---- TryClose -------------------------------------------------------------------------------------

struct TryCloseCase {
    const char* label;
    enum { Open, Empty, ClosedAlready } handle;
    bool closed;
    DWORD error;  // the last error TryClose leaves
};

void PrintTo(const TryCloseCase& c, std::ostream* out) {
    *out << c.label;
}

class TryCloseTest : public ::testing::TestWithParam<TryCloseCase> {};

TEST_P(TryCloseTest, AnswersTheCloseAndItsError) {
    const TryCloseCase& c = GetParam();
    const HANDLE event = EventKind::Make();
    ASSERT_NE(event, nullptr);
    UniqueHandle owner(event);
    if (c.handle == TryCloseCase::Empty) owner.reset();
    if (c.handle == TryCloseCase::ClosedAlready) UniqueHandle(owner.get()).reset();
    ::SetLastError(kMark);
    EXPECT_EQ(owner.TryClose(), c.closed);
    EXPECT_EQ(::GetLastError(), c.error);
    EXPECT_FALSE(owner);
    EXPECT_FALSE(EventKind::Alive(event));
}

INSTANTIATE_TEST_SUITE_P(
    Handles, TryCloseTest,
    ::testing::Values(TryCloseCase{"OpenHandleCloses", TryCloseCase::Open, true, kMark},
                      TryCloseCase{"EmptyOwnerClosesNothing", TryCloseCase::Empty, false, kMark},
                      TryCloseCase{"StaleHandleTellsWhy", TryCloseCase::ClosedAlready, false, ERROR_INVALID_HANDLE}),
    [](const ::testing::TestParamInfo<TryCloseCase>& info) { return std::string(info.param.label); });

// ---- ComInitialization ------------------------------------------------------------------------------

struct ComCase {
    const char* label;
    std::optional<DWORD> outer;  // the thread's initialisation before the guard, if any
    DWORD model;                 // the guard's
    HRESULT result;
    bool initialised;
    HRESULT afterwards;  // a new initialisation in the outer (or the guard's) model, after the guard
};

void PrintTo(const ComCase& c, std::ostream* out) {
    *out << c.label;
}

class ComInitializationTest : public ::testing::TestWithParam<ComCase> {};

TEST_P(ComInitializationTest, LeavesTheThreadAsItFoundIt) {
    const ComCase& c = GetParam();
    // A thread of its own: nothing else in this process initialises it.
    std::thread([&c] {
        std::optional<ComInitialization> outer;
        if (c.outer) {
            outer.emplace(*c.outer);
            ASSERT_EQ(outer->result(), S_OK);
        }
        {
            const ComInitialization guard(c.model);
            EXPECT_EQ(guard.result(), c.result);
            EXPECT_EQ(static_cast<bool>(guard), c.initialised);
        }
        const ComInitialization probe(c.outer.value_or(c.model));
        EXPECT_EQ(probe.result(), c.afterwards);
    }).join();
}

INSTANTIATE_TEST_SUITE_P(
    Models, ComInitializationTest,
    ::testing::Values(
        ComCase{"FirstInitialisationEndsWithTheGuard", std::nullopt, COINIT_APARTMENTTHREADED, S_OK, true, S_OK},
        ComCase{"NestedInitialisationIsBalanced", COINIT_APARTMENTTHREADED, COINIT_APARTMENTTHREADED, S_FALSE, true,
                S_FALSE},
        ComCase{"OtherModelIsNotBalanced", COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE, false,
                S_FALSE}),
    [](const ::testing::TestParamInfo<ComCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sv
