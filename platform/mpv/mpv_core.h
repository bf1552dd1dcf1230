// libmpv as this program uses it, for the player and the stream prober alike: the one folder that
// includes libmpv's headers. What is here is the core's rules (the options every core starts with,
// verified TLS, the header fields of a load, the judge before each entry is opened); the player's
// widgets and the prober's verdicts are their own. No toolkit header: the prober links it too.
//
// The core is named by libmpv's opaque handle; nothing outside this folder reads libmpv's types.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/stream_address.h"

struct mpv_handle;

namespace platform::mpv {

struct CoreDestroyer {
    void operator()(mpv_handle* core) const;
};
// One owner, which destroys the core once.
using CoreHandle = std::unique_ptr<mpv_handle, CoreDestroyer>;

// A new core, not yet started (null when libmpv cannot make one).
CoreHandle CreateCore();

using Option = std::pair<const char*, const char*>;

// What every core of this program starts with: nothing of the user's mpv setup, no script, no
// helper program an address could start, no keys or terminal of its own.
const std::vector<Option>& ConfinedCoreOptions();

// The player's options besides the confined ones ("" leaves mpv's own default). Environment:
// LUMORA_MPV_TEST=1 plays without a sound card or hardware decoder, and with
// LUMORA_MPV_SOUND_FILE=PATH writes its sound there.
std::vector<Option> PlayerCoreOptions();

// mpv's error code, or 0.
int SetOption(mpv_handle* core, const char* name, const char* value);
// Starts the core once its options are set (mpv_initialize); mpv's error code, or 0.
int StartCore(mpv_handle* core);
// The reasons behind a failed load (404 or refused, ...) are only in the log: warnings and worse
// come as LogLine events.
int AskForWarnings(mpv_handle* core);
// libmpv's words for one of its error codes.
const char* ErrorText(int error);
// The error of an operation the core does not support (a renderer without OpenGL).
int UnsupportedError();

// https streams carry the list's cookies and credentials, and libmpv checks no certificate unless
// told to: every core verifies against the system's trusted authorities. A negative mpv error when
// verification cannot be switched on: then nothing may be opened.
int RequireVerifiedTls(mpv_handle* core);

// The stream's header fields, for this load only, so one channel's fields never reach the next:
// its user agent (else `fallbackAgent`; none at all leaves libmpv's own), its referrer, and the
// other fields as a list node, since a value may hold a comma. Unsafe values are never set.
void SetStreamHeaders(mpv_handle* core, const lumora::StreamAddress& stream,
                      const std::string& fallbackAgent);
// libmpv's own user agent, for streams that ask for none.
std::string DefaultUserAgent(mpv_handle* core);

// Every address libmpv is about to open, a playlist's entries included, is handed to us first (a
// Hook event with `reply`): checking the line's address alone would let a local playlist name a
// device, a pipe or a folder, and a remote one name itself for ever. The hook must be continued
// (ContinueHook) once judged, or the core waits.
int AskBeforeEachEntry(mpv_handle* core, std::uint64_t reply);

// The address the hooked load is about to open, as libmpv names it. (Which entry it is, the
// StartFile event just before the hook has said.)
std::string EntryAddressAboutToOpen(mpv_handle* core);

// Makes the hooked entry fail at once instead of opening what it names: no protocol handler
// knows this scheme, so the entry ends with "loading failed" and nothing of it is opened.
void RefuseEntryAboutToOpen(mpv_handle* core);
void ContinueHook(mpv_handle* core, std::uint64_t hook);

// Opens `address` in place of what plays. With a reply id the call returns at once and the answer
// comes as a LoadAnswered or LoadRefused event; without, it waits. mpv's error code, or 0.
int LoadAsync(mpv_handle* core, std::uint64_t reply, const std::string& address);
int Load(mpv_handle* core, const std::string& address);
// Any other command, as an argument array, answered (if at all) by a CommandAnswered event.
int CommandAsync(mpv_handle* core, std::initializer_list<const char*> args, std::uint64_t reply = 0);
void SetVolumeAsync(mpv_handle* core, double volume);
void SetMuteAsync(mpv_handle* core, bool muted);

// libmpv calls `wakeup` from its own threads when events wait: it may only post a call.
void SetWakeup(mpv_handle* core, void (*wakeup)(void*), void* context);

}  // namespace platform::mpv
