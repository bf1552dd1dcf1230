// The libmpv core as this program configures it, for the player and the stream prober alike.
#pragma once

#include <mpv/client.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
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

// Every address libmpv is about to open, a playlist's entries included, is handed to us first
// (as an MPV_EVENT_HOOK with `reply`): checking the line's address alone would let a local
// playlist name a device, a pipe or a folder, and a remote one name itself for ever. The hook
// must be continued (mpv_hook_continue) once judged, or the core waits.
inline int AskBeforeEachEntry(mpv_handle* core, std::uint64_t reply) {
    return mpv_hook_add(core, reply, "on_load", 0);
}

// The address the hooked load is about to open, as libmpv names it. (Which entry it is, the
// START_FILE event just before the hook has said.)
inline std::string EntryAddressAboutToOpen(mpv_handle* core) {
    std::string address;
    if (char* text = mpv_get_property_string(core, "stream-open-filename")) {
        address = text;
        mpv_free(text);
    }
    return address;
}

// Makes the hooked entry fail at once instead of opening what it names: no protocol handler
// knows this scheme, so the entry ends with "loading failed" and nothing of it is opened.
inline void RefuseEntryAboutToOpen(mpv_handle* core) {
    mpv_set_property_string(core, "stream-open-filename", "lumora-refused://");
}

// The player's options, set before the core starts ("" leaves mpv's own default).
std::vector<std::pair<const char*, const char*>> CoreOptions();

// The player's core, started, with its log and the session's properties observed. Throws
// ControlCreationError when libmpv refuses.
MpvHandle CreateCore();

}  // namespace platform::qt
