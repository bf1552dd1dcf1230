// The libmpv core as this program configures it, for the player and the stream prober alike.
#pragma once

#include <mpv/client.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace platform::qt {

struct MpvDestroyer {
    void operator()(mpv_handle* handle) const { mpv_terminate_destroy(handle); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvDestroyer>;

// https streams carry the list's cookies and credentials, and libmpv checks no certificate unless
// told to: both cores verify against the system's trusted authorities. Debian's GnuTLS finds the
// store by itself; naming the bundle (where it is) keeps it found where that default is missing.
// A negative mpv error when verification cannot be switched on: then nothing may be opened.
inline int RequireVerifiedTls(mpv_handle* core) {
    static constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";
    if (const int rc = mpv_set_option_string(core, "tls-verify", "yes"); rc < 0) return rc;
    if (std::error_code error; std::filesystem::is_regular_file(kBundle, error))
        return mpv_set_option_string(core, "tls-ca-file", kBundle);
    return 0;
}

// The player's options, set before the core starts ("" leaves mpv's own default).
std::vector<std::pair<const char*, const char*>> CoreOptions();

// The player's core, started, with its log and the session's properties observed. Throws
// ControlCreationError when libmpv refuses.
MpvHandle CreateCore();

}  // namespace platform::qt
