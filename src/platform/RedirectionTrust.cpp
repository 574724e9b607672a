/*
 * Turns the redirection-trust policy on and checks that it took hold by reading it back; the
 * no-argument form looks both kernel32 functions up by name and passes them to the checking form,
 * which answers false when either is null or either call fails.
 */
#include "platform/RedirectionTrust.h"

namespace sv {

bool TryEnableRedirectionTrust(SetProcessMitigationPolicyFunction setPolicy,
                               GetProcessMitigationPolicyFunction getPolicy) noexcept {
    if (!setPolicy) return false;
    RedirectionTrustPolicy policy{kEnforceRedirectionTrust};
    if (!setPolicy(kProcessRedirectionTrustPolicy, &policy, sizeof policy)) return false;
    // Starting from zero means a read that reports success without filling the buffer counts as
    // not enforced.
    RedirectionTrustPolicy inForce{0};
    return getPolicy && getPolicy(::GetCurrentProcess(), kProcessRedirectionTrustPolicy, &inForce, sizeof inForce) &&
           (inForce.flags & kEnforceRedirectionTrust) != 0;
}

bool TryEnableRedirectionTrust() noexcept {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return false;
    const auto function = [kernel](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(kernel, name)); };
    return TryEnableRedirectionTrust(
        reinterpret_cast<SetProcessMitigationPolicyFunction>(function("SetProcessMitigationPolicy")),
        reinterpret_cast<GetProcessMitigationPolicyFunction>(function("GetProcessMitigationPolicy")));
}

}  // namespace sv
