#include "platform/qt/player/mpv_core.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/qt/player/mpv_facts.h"

namespace platform::qt {

std::vector<std::pair<const char*, const char*>> CoreOptions() {
    const char* test = std::getenv("LUMORA_MPV_TEST");
    const bool underTest = test && std::string_view(test) == "1";
    std::vector<std::pair<const char*, const char*>> options{
        // Nothing of the user's mpv setup applies to us, and no script runs.
        {"config", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        // An address never makes mpv start another program (the web-video helper).
        {"ytdl", "no"},
        // Keys and mouse belong to Qt; mpv reads no terminal either.
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"terminal", "no"},
        {"osd-level", "0"},
        // Stay alive without a file; at the end of a file let go of it (the status says stopped).
        {"idle", "yes"},
        {"keep-open", "no"},
        // Keep the video output between channels, so a zap does not build it again (10 ms and more).
        {"force-window", "yes"},
        {"vo", "libmpv"},
        {"keepaspect", "yes"},
        {"audio-client-name", "Lumora"},
        // mpv's own player keeps up to 150 MiB of a stream ahead and 50 MiB already played, for
        // seeking. Nothing here seeks, and a channel left on all day would hold both: 20 s ahead
        // rides out a dropped connection (longer gaps are the reconnect loop's), nothing behind.
        {"cache-secs", "20"},
        {"demuxer-max-bytes", "32MiB"},
        {"demuxer-max-back-bytes", "0"},
        // No sound card and no GPU under the test display; users keep both.
        {"hwdec", underTest ? "no" : "auto-safe"},
        {"ao", underTest ? "null" : ""},
    };
    // Tests that measure the sound level have it written to a file instead of a sound card.
    const char* soundFile = underTest ? std::getenv("LUMORA_MPV_SOUND_FILE") : nullptr;
    if (soundFile && *soundFile) {
        options.insert(options.end(), {{"ao", "pcm"},
                                       {"ao-pcm-file", soundFile},
                                       {"ao-pcm-waveheader", "no"},
                                       {"audio-format", "s16"},
                                       {"audio-channels", "mono"}});
    }
    return options;
}

MpvHandle CreateCore() {
    // libmpv refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    MpvHandle core(mpv_create());
    if (!core) throw ControlCreationError("libmpv: cannot create a player core");
    auto check = [](int rc, const std::string& what) {
        if (rc < 0) throw ControlCreationError("libmpv: " + what + ": " + mpv_error_string(rc));
    };
    for (const auto& [name, value] : CoreOptions()) {
        if (*value == '\0') continue;  // mpv's own default
        check(mpv_set_option_string(core.get(), name, value), std::string("option ") + name + "=" + value);
    }
    check(RequireVerifiedTls(core.get()), "verify certificates");
    check(mpv_initialize(core.get()), "initialise");
    // The reasons behind a failed load (404 or refused, ...) are only in the log.
    check(mpv_request_log_messages(core.get(), "warn"), "log messages");
    check(ObserveSessionProperties(core.get()), "observe properties");
    check(AskBeforeEachEntry(core.get(), kEntryHook), "judge each entry");
    return core;
}

}  // namespace platform::qt
