#include "platform/mpv/mpv_core.h"

#include <mpv/client.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform::mpv {

void CoreDestroyer::operator()(mpv_handle* core) const {
    mpv_terminate_destroy(core);
}

CoreHandle CreateCore() {
    // libmpv refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    return CoreHandle(mpv_create());
}

const std::vector<Option>& ConfinedCoreOptions() {
    static const std::vector<Option> options{
        // Nothing of the user's mpv setup applies to us, and no script runs.
        {"config", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        // An address never makes mpv start another program (the web-video helper).
        {"ytdl", "no"},
        // Keys and mouse are the program's; mpv reads no terminal either.
        {"input-default-bindings", "no"},
        {"terminal", "no"},
    };
    return options;
}

std::vector<Option> PlayerCoreOptions() {
    const char* test = std::getenv("LUMORA_MPV_TEST");
    const bool underTest = test && std::string_view(test) == "1";
    std::vector<Option> options{
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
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

int SetOption(mpv_handle* core, const char* name, const char* value) {
    return mpv_set_option_string(core, name, value);
}

int StartCore(mpv_handle* core) {
    return mpv_initialize(core);
}

int AskForWarnings(mpv_handle* core) {
    return mpv_request_log_messages(core, "warn");
}

const char* ErrorText(int error) {
    return mpv_error_string(error);
}

int UnsupportedError() {
    return MPV_ERROR_UNSUPPORTED;
}

// Debian's GnuTLS finds the store by itself; naming the bundle (where it is) keeps it found where
// that default is missing.
int RequireVerifiedTls(mpv_handle* core) {
    static constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";
    if (const int rc = mpv_set_option_string(core, "tls-verify", "yes"); rc < 0) return rc;
    if (std::error_code error; std::filesystem::is_regular_file(kBundle, error))
        return mpv_set_option_string(core, "tls-ca-file", kBundle);
    return 0;
}

void SetStreamHeaders(mpv_handle* core, const lumora::StreamAddress& stream,
                      const std::string& fallbackAgent) {
    const std::string& userAgent = stream.userAgent.empty() ? fallbackAgent : stream.userAgent;
    if (!userAgent.empty() && lumora::IsSafeHeaderValue(userAgent))
        mpv_set_property_string(core, "user-agent", userAgent.c_str());
    if (lumora::IsSafeHeaderValue(stream.referrer))
        mpv_set_property_string(core, "referrer", stream.referrer.c_str());
    std::vector<std::string> lines = lumora::ExtraHeaderLines(stream);
    std::vector<mpv_node> items(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = lines[i].data();
    }
    mpv_node_list list{static_cast<int>(items.size()), items.data(), nullptr};
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    mpv_set_property(core, "http-header-fields", MPV_FORMAT_NODE, &node);
}

std::string DefaultUserAgent(mpv_handle* core) {
    std::string agent;
    if (char* text = mpv_get_property_string(core, "user-agent")) {
        agent = text;
        mpv_free(text);
    }
    return agent;
}

int AskBeforeEachEntry(mpv_handle* core, std::uint64_t reply) {
    return mpv_hook_add(core, reply, "on_load", 0);
}

std::string EntryAddressAboutToOpen(mpv_handle* core) {
    std::string address;
    if (char* text = mpv_get_property_string(core, "stream-open-filename")) {
        address = text;
        mpv_free(text);
    }
    return address;
}

void RefuseEntryAboutToOpen(mpv_handle* core) {
    mpv_set_property_string(core, "stream-open-filename", "lumora-refused://");
}

void ContinueHook(mpv_handle* core, std::uint64_t hook) {
    mpv_hook_continue(core, hook);
}

int LoadAsync(mpv_handle* core, std::uint64_t reply, const std::string& address) {
    const char* args[] = {"loadfile", address.c_str(), "replace", nullptr};
    return mpv_command_async(core, reply, args);
}

int Load(mpv_handle* core, const std::string& address) {
    const char* args[] = {"loadfile", address.c_str(), nullptr};
    return mpv_command(core, args);
}

int CommandAsync(mpv_handle* core, std::initializer_list<const char*> args, std::uint64_t reply) {
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    return mpv_command_async(core, reply, argv.data());
}

void SetVolumeAsync(mpv_handle* core, double volume) {
    mpv_set_property_async(core, 0, "volume", MPV_FORMAT_DOUBLE, &volume);
}

void SetMuteAsync(mpv_handle* core, bool muted) {
    int flag = muted ? 1 : 0;
    mpv_set_property_async(core, 0, "mute", MPV_FORMAT_FLAG, &flag);
}

void SetWakeup(mpv_handle* core, void (*wakeup)(void*), void* context) {
    mpv_set_wakeup_callback(core, wakeup, context);
}

}  // namespace platform::mpv
