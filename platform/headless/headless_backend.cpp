/*
 * Implements an in-memory backend that writes every request into its log and recorder fields, runs
 * posted events from a first-in first-out queue, and keeps a simulated clock on which form timers
 * and player alarms fire in time order. HeadlessPlayer drives a playback session with engine
 * replies chosen by the test's server and stream settings; it posts them as events guarded by a
 * weak pointer, so a destroyed player ignores them. Realise wires a form to the backend as
 * observer, text measurer and default procedure, and schedules its enabled timers. Tests then call
 * Advance, DoEvents and the simulated user and system actions.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <limits>

namespace platform::headless {

namespace {

std::string Flag(bool b) {
    return b ? "1" : "0";
}

// A stable stand-in for font metrics: CJK characters 180 twips, others 90.
std::int32_t MeasureText(const Label& label) {
    std::int32_t width = 0;
    const std::string& s = label.Caption();
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The length of a UTF-8 sequence comes from its lead byte: "A" (0x41) is 1 byte and 90
        // twips; a CJK character led by 0xE4 is 3 bytes and 180 twips; two-byte characters count
        // as 90.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        width += len >= 3 ? 180 : 90;
        i += len;
    }
    return width;
}

}  // namespace

std::string Describe(const Control& control) {
    // Gives the name alone, or the name with its index in brackets when the index is 0 or more, as
    // in "txt(2)".
    return control.index() < 0 ? control.name()
                               : control.name() + "(" + std::to_string(control.index()) + ")";
}

HeadlessPlayer::HeadlessPlayer(std::string name, HeadlessBackend& backend)
    : MediaPlayer(std::move(name)), backend_(backend), log_(backend.log) {}

HeadlessPlayer::~HeadlessPlayer() {
    // Alarms are keyed by this player, so cancelling all three keeps Advance from ringing a lambda
    // that captures a destroyed player.
    for (const auto timer :
         {lumora::SessionTimer::Watchdog, lumora::SessionTimer::Retry, lumora::SessionTimer::OverPicture})
        StopTimer(timer);
}

void HeadlessPlayer::SetURL(const std::string& address) {
    url_ = address;
    // The flag follows the address alone, before the session opens it: an empty address means not
    // playing.
    playing = !address.empty();
    urlHistory.push_back(address);
    log_.push_back("player.URL=" + address);
    session_.Open(address);
    if (onSetURL) onSetURL(address);
}

bool HeadlessPlayer::SetFullScreen(bool on) {
    log_.push_back("player.fullScreen=" + Flag(on));
    // The request is logged even when it is refused, and a refusal leaves fullScreen_ unchanged.
    if (failFullScreen || !lumora::FullScreenAllowed(on, Visible())) return false;
    fullScreen_ = on;
    return true;
}

void HeadlessPlayer::SetUiMode(platform::UiMode mode) {
    const bool bar = mode == platform::UiMode::Full;
    session_.ShowBar(bar);
    log_.push_back(std::string("player.uiMode=") + (bar ? "full" : "none"));
}

void HeadlessPlayer::SetVolume(int volume) {
    // 150 becomes 100 and -5 becomes 0; the logged value is the clamped one.
    volume_ = std::clamp(volume, 0, 100);
    log_.push_back("player.volume=" + std::to_string(volume_));
    RaiseStateChanged();
}

void HeadlessPlayer::Stop() {
    playing = false;
    log_.push_back("player.stop");
    session_.Stop();
}

void HeadlessPlayer::Play() {
    // With no URL, playing stays false, but the session is still asked to play.
    playing = !url_.empty();
    log_.push_back("player.play");
    session_.Play();
}

bool HeadlessPlayer::NextLine() {
    log_.push_back("player.nextLine");
    return session_.NextLine();
}

void HeadlessPlayer::PlayCatchup(const std::string& address, const std::string& what) {
    log_.push_back("player.catchup=" + address);
    session_.PlayCatchup(address, what);
}

void HeadlessPlayer::StayOnLine() {
    log_.push_back("player.stayOnLine");
    session_.StayOnLine();
}

std::int64_t HeadlessPlayer::NowMs() const {
    return backend_.Now();
}

void HeadlessPlayer::LoadStream(std::uint64_t load, const lumora::StreamAddress& address) {
    loads.push_back(address.url);
    // Entry numbers start at 1 and grow with every load, silent ones included, so no two loads
    // share an entry.
    const std::int64_t entry = nextEntry_++;
    if (ServerFor(address.url) == Server::Silent)
        return;  // nothing ever comes back: only the watchdog ends it
    // The answer is posted rather than given at once, so it arrives as a later event. alive_ is a
    // member, so its weak copy expires when the player is destroyed, and the event then does
    // nothing.
    backend_.Post([this, alive = std::weak_ptr<bool>(alive_), load, entry, url = address.url] {
        if (alive.lock()) Answer(load, entry, url);
    });
}

HeadlessPlayer::Server HeadlessPlayer::ServerFor(const std::string& url) const {
    const auto found = servers.find(url);
    // A per-address entry in servers overrides the default server.
    return found == servers.end() ? server : found->second;
}

// What the engine reports for one load, as the server of the test answers it.
PlayerActivity HeadlessPlayer::Activity() const {
    // Playing maps to Playing, any other status the session still wants to play maps to Opening,
    // and everything else maps to Stopped.
    const lumora::PlayerStatus status = session_.Status();
    if (status == lumora::PlayerStatus::Playing) return PlayerActivity::Playing;
    return lumora::WantsToPlay(status) ? PlayerActivity::Opening : PlayerActivity::Stopped;
}

void HeadlessPlayer::Answer(std::uint64_t load, std::int64_t entry, const std::string& url) {
    // The load is acknowledged and the entry started before its outcome; FactsSettled comes last
    // so the session weighs all of this reply's facts together.
    session_.LoadAnswered(load, entry);
    session_.EntryStarted(entry);
    switch (ServerFor(url)) {
        // A test may make an address silent between the load and its answer: the entry has
        // started, but no outcome follows.
        case Server::Silent:  // changed its mind since the load
            break;
        case Server::Refuses:
            session_.Logged("ffmpeg", "tcp: Connection to tcp://host failed: Connection refused");
            session_.EntryEnded(entry, lumora::EndReason::Failed, lumora::EndError::LoadingFailed,
                                "loading failed");
            break;
        case Server::Plays:
            playingEntry_ = entry;
            session_.EntryLoaded();
            session_.VideoPresent(streamHasVideo);
            // LiveTs reports no size, duration or seekability. LiveHls reports size 241, duration
            // 2.88 and no seeking; Video reports size 5,000,000, duration 600 and is seekable.
            if (stream != Stream::LiveTs) {
                session_.FileSizeChanged(stream == Stream::LiveHls ? 241 : 5'000'000);
                session_.SeekableChanged(stream == Stream::Video);
                session_.DurationChanged(stream == Stream::LiveHls ? 2.88 : 600.0);
            }
            session_.PlaybackRestarted();
            break;
    }
    session_.FactsSettled();
}

void HeadlessPlayer::EndStream() {
    backend_.Post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        // A live playlist's duration is the end of what was buffered: it grew while it played.
        if (stream == Stream::LiveHls) session_.DurationChanged(30.0);
        // This ends the entry kept by the last Plays answer; that is -1 if nothing has played.
        session_.EntryEnded(playingEntry_, lumora::EndReason::Finished);
        session_.FactsSettled();
    });
}

void HeadlessPlayer::StallStream(bool stalled) {
    backend_.Post([this, alive = std::weak_ptr<bool>(alive_), stalled] {
        if (!alive.lock()) return;
        session_.PausedForCache(stalled);
        session_.FactsSettled();
    });
}

void HeadlessPlayer::StopStream() {
    // Only counted: no event is posted and the session hears nothing back.
    ++stopsAsked;
}

void HeadlessPlayer::StartTimer(lumora::SessionTimer timer, std::int64_t ms) {
    // The alarm is keyed by player and timer, so starting the same timer again moves it rather
    // than adding a second one.
    backend_.SetAlarm(this, static_cast<int>(timer), backend_.Now() + ms,
                      [this, timer] { session_.TimerFired(timer); });
}

void HeadlessPlayer::StopTimer(lumora::SessionTimer timer) {
    backend_.CancelAlarm(this, static_cast<int>(timer));
}

void HeadlessBrowser::Navigate(const std::string& address) {
    history.push_back(address);
    log_.push_back("browser.navigate=" + address);
    if (onNavigate) onNavigate(address);
}

void HeadlessBrowser::SetAudioMuted(bool muted) {
    audioMuted = muted;
    log_.push_back(std::string("browser.audioMuted=") + (muted ? "1" : "0"));
}

HeadlessBackend::HeadlessBackend() = default;
// The forms it observes belong to the program, which ends before its backend.
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Realise(Form& form) {
    realised.push_back(&form);
    form.SetObserver(this);
    // Labels already on the form are measured at once by SetTextMeasurer.
    form.SetTextMeasurer(MeasureText);
    form.DefaultProcedure = [this](Form& f, std::uint32_t msg, std::int32_t wParam,
                                   std::int32_t) -> std::int32_t {
        // Only a press on the caption starts a system move; every message reaching this default
        // procedure returns 0.
        if (msg == WM_NCLBUTTONDOWN && wParam == HTCAPTION) BeginSystemMove(f);
        return 0;
    };
    for (auto& c : form.Controls()) c->SetObserver(this);
    for (auto& t : form.Timers()) {
        t->SetObserver(this);
        // An enabled timer first falls due one interval after the current simulated time.
        if (t->Enabled()) due_[t.get()] = now_ + t->Interval();
    }
    log.push_back("realise " + form.name());
}

std::unique_ptr<MediaPlayer> HeadlessBackend::CreateMediaPlayer(Form&, std::string name) {
    if (failMediaPlayer) throw ControlCreationError("media player component missing");
    return std::make_unique<HeadlessPlayer>(std::move(name), *this);
}

std::unique_ptr<WebBrowser> HeadlessBackend::CreateWebBrowser(Form&, std::string name) {
    if (failWebBrowser) throw ControlCreationError("web browser engine missing");
    auto browser = std::make_unique<HeadlessBrowser>(std::move(name), log);
    // The hook is read at navigation time, so a hook set after the browser was created still runs.
    browser->onNavigate = [this](const std::string& address) {
        if (onNavigateHook) onNavigateHook(address);
    };
    return browser;
}

void HeadlessBackend::DoEvents() {
    while (!queue_.empty()) {
        // The event is taken off the queue before it runs, so a nested DoEvents inside it cannot
        // run it again. Events it posts join this same pass, and the loop ends only when the queue
        // is empty.
        auto event = std::move(queue_.front());
        queue_.pop_front();
        event();
    }
}

void HeadlessBackend::RunQuietlyInBackground(std::function<BackgroundDone()> work) {
    ++backgroundRuns;
    Post([this, work = std::move(work)] {
        // The work and then its done callback run as separate events; one DoEvents pass runs both.
        BackgroundDone done = work();
        if (done) Post(std::move(done));
    });
}

int HeadlessBackend::Run() {
    // Only the events already queued or posted meanwhile run; timers wait for Advance.
    DoEvents();
    return 0;
}

void HeadlessBackend::EndProgram(int status) {
    log.push_back("end " + std::to_string(status));
    // Throwing lets a test catch ProgramEnded where a real backend would end the process.
    throw ProgramEnded{status};
}

void HeadlessBackend::MessageBox(std::string_view text, std::string_view caption) {
    messageBoxes.push_back({std::string(text), std::string(caption), {}});
    log.push_back("messagebox " + std::string(text));
    if (onMessageBox) onMessageBox();
}

void HeadlessBackend::MessageBoxWithDetails(std::string_view text, std::string_view details,
                                            std::string_view caption) {
    messageBoxes.push_back({std::string(text), std::string(caption), std::string(details)});
    log.push_back("messagebox " + std::string(text));
    if (onMessageBox) onMessageBox();
}

bool HeadlessBackend::Confirm(std::string_view text, std::string_view) {
    questions.emplace_back(text);
    log.push_back("question " + std::string(text));
    // With no scripted answer left, the question counts as declined.
    if (confirmAnswers.empty()) return false;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

std::optional<std::string> HeadlessBackend::AskForChannelList(Form&, std::string_view) {
    log.push_back("dialog channel list");
    // An empty optional is a cancelled dialog, whether it was scripted or the answers ran out.
    if (channelListAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(channelListAnswers.front());
    channelListAnswers.pop_front();
    return answer;
}

void HeadlessBackend::RunInBackground(Form&, BackgroundWork work) {
    backgroundWork.push_back(work.caption);
    log.push_back("work " + work.caption);
    WorkProgress progress;
    if (duringWork) duringWork(progress);
    // duringWork sees the progress before the work starts, so a cancel it sets is already visible
    // to the work; done runs whatever the work did.
    work.work(progress);
    work.done();
}

void HeadlessBackend::ShellOpen(std::string_view target) {
    shellOpened.emplace_back(target);
    log.push_back("shell " + std::string(target));
}

void HeadlessBackend::DiagnosticLine(std::string_view line) {
    diagnostics.emplace_back(line);
}

bool HeadlessBackend::RegisterHotKey(Form& form, std::int32_t id, std::uint32_t modifiers,
                                     std::uint32_t virtualKey) {
    log.push_back("hotkey.register " + std::to_string(id));
    if (failHotKey) return false;
    hotKeys[id] = {&form, modifiers, virtualKey};
    return true;
}

bool HeadlessBackend::UnregisterHotKey(Form&, std::int32_t id) {
    log.push_back("hotkey.unregister " + std::to_string(id));
    // True only if that id was registered.
    return hotKeys.erase(id) > 0;
}

bool HeadlessBackend::HandStartToRunningCopy() {
    log.push_back(anotherCopyRuns ? "start.handedOver" : "start.first");
    if (anotherCopyRuns) ++startsHandedOver;
    return anotherCopyRuns;
}

void HeadlessBackend::AcceptLaterStarts(Form& form) {
    log.push_back("start.accepting " + form.name());
    laterStarts = &form;
}

bool HeadlessBackend::StartAgain() {
    // False until AcceptLaterStarts has named a form.
    if (laterStarts == nullptr) return false;
    laterStarts->SendMessage(WM_STARTEDAGAIN, 0, 0);
    return true;
}

void HeadlessBackend::PressHotKey(std::uint32_t modifiers, std::uint32_t virtualKey) {
    for (auto& [id, key] : hotKeys) {
        if (key.modifiers == modifiers && key.key == virtualKey) {
            // The key goes in the high 16 bits and the modifiers in the low ones: key 0x70 with
            // modifiers 2 gives 0x00700002. Every matching registration gets its own message.
            const auto lParam = static_cast<std::int32_t>((virtualKey << 16) | modifiers);
            key.form->SendMessage(WM_HOTKEY, id, lParam);
        }
    }
}

void HeadlessBackend::BeginSystemMove(Form&) {
    ++systemMoves;
}

bool HeadlessBackend::ReleaseCapture() {
    ++captureReleases;
    return true;
}

void HeadlessBackend::PopupMenu(Form&, MenuItem& menu) {
    popups.push_back(menu.name());
    log.push_back("popup " + menu.name());
}

Rect HeadlessBackend::WorkAreaTwips(const Form&) {
    const Rect area = workAreaPixels.width > 0 && workAreaPixels.height > 0
                          ? workAreaPixels
                          : Rect{0, 0, screenPixels.width, screenPixels.height};
    // 15 twips per pixel: the default 1280 by 1024 screen becomes 19200 by 15360 twips when the
    // work area is empty.
    return {area.left * 15, area.top * 15, area.width * 15, area.height * 15};
}

Point HeadlessBackend::ScreenToClient(const Form& form, Point screen) {
    return {screen.x - TwipsToPixels(form.Left()), screen.y - TwipsToPixels(form.Top())};
}

void HeadlessBackend::SetAlarm(const void* owner, int id, std::int64_t dueMs, std::function<void()> ring) {
    // Setting the same owner and id again replaces the earlier alarm.
    alarms_[{owner, id}] = Alarm{dueMs, std::move(ring)};
}

void HeadlessBackend::CancelAlarm(const void* owner, int id) {
    alarms_.erase({owner, id});
}

void HeadlessBackend::Advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    // Events already queued run at the current time, before anything falls due.
    DoEvents();
    for (;;) {
        Timer* next = nullptr;
        std::int64_t when = std::numeric_limits<std::int64_t>::max();
        for (auto& [timer, due] : due_) {
            if (due < when) {
                when = due;
                next = timer;
            }
        }
        auto alarm = alarms_.end();
        for (auto it = alarms_.begin(); it != alarms_.end(); ++it) {
            // The comparison is strict, so an alarm due at the same time as the earliest timer
            // loses to it: the timer ticks first. Among timers, ties go to the lowest pointer in
            // the map.
            if (it->second.due < when) {
                when = it->second.due;
                alarm = it;
            }
        }
        // A due time exactly at end still fires; the loop stops when nothing is scheduled or the
        // next due time is later.
        if ((!next && alarm == alarms_.end()) || when > end) break;
        now_ = when;
        if (alarm != alarms_.end()) {
            // The alarm is removed before it rings, so the ring may set the same owner and id
            // again.
            const std::function<void()> ring = std::move(alarm->second.ring);
            alarms_.erase(alarm);
            ring();
        } else {
            // The next due time counts from the scheduled time, not from any lag. At least 1 ms is
            // added, so a zero interval cannot fire forever at one instant. Rescheduling before
            // the tick lets a handler that disables the timer remove it through TimerChanged.
            due_[next] = when + std::max(1, next->Interval());
            next->RaiseTick();
        }
        // Events the ring or tick posted run at its time, before the next due item.
        DoEvents();
    }
    // The clock reaches end even when nothing fell due.
    now_ = end;
}

void HeadlessBackend::ClickControl(Control& control, std::int16_t button) {
    control.RaiseMouseDown(button, 0, 0, 0);
    control.RaiseMouseUp(button, 0, 0, 0);
    // Right and middle buttons get press and release only, with no Click.
    if (button == kLeftButton) control.RaiseClick();
}

TextBox* HeadlessBackend::FocusedTextBox() const {
    // Focus stays recorded while its box is hidden; it counts again once the box shows.
    return focused_ && focused_->Visible() ? focused_ : nullptr;
}

bool HeadlessBackend::PressKey(Form& form, std::int16_t keyCode, std::int16_t shift) {
    if (TextBox* box = FocusedTextBox()) return box->RaiseKeyDown(keyCode, shift);
    return form.RaiseKeyDown(keyCode, shift);
}

bool HeadlessBackend::Type(const std::string& utf8) {
    TextBox* box = FocusedTextBox();
    if (!box) return false;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t next = at + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
        box->RaiseEdited(box->Text() + utf8.substr(at, next - at));
        at = next;
    }
    return true;
}

void HeadlessBackend::DoubleClickControl(Control& control) {
    ClickControl(control);
    control.RaiseDblClick();
    control.RaiseMouseUp(kLeftButton, 0, 0, 0);
}

void HeadlessBackend::ControlChanged(Control& control, Prop what) {
    std::string entry = Describe(control) + ".";
    switch (what) {
        case Prop::Focus:
            // Focus on any other kind of control leaves no text box focused.
            focused_ = control.kind() == ControlKind::TextBox ? static_cast<TextBox*>(&control) : nullptr;
            entry += "Focus";
            break;
        case Prop::Text:
            entry += "Text=" + static_cast<TextBox&>(control).Text();
            break;
        case Prop::Visible:
            entry += "Visible=" + Flag(control.Visible());
            break;
        case Prop::Enabled:
            entry += "Enabled=" + Flag(control.Enabled());
            break;
        case Prop::Caption:
            entry += "Caption=" + static_cast<Label&>(control).Caption();
            break;
        case Prop::Geometry:
            entry += "Geometry=" + std::to_string(control.Left()) + "," + std::to_string(control.Top()) +
                     "," + std::to_string(control.Width()) + "," + std::to_string(control.Height());
            break;
        default:
            return;  // colours and pictures are read back from the model itself
    }
    log.push_back(std::move(entry));
}

void HeadlessBackend::FormGeometryChanged(Form& form) {
    log.push_back(form.name() + ".Bounds=" + std::to_string(form.Left()) + "," + std::to_string(form.Top()) +
                  "," + std::to_string(form.Width()) + "," + std::to_string(form.Height()));
}
void HeadlessBackend::FormVisibilityChanged(Form& form) {
    log.push_back(form.name() + ".Visible=" + Flag(form.Visible()));
}
void HeadlessBackend::FormStateChanged(Form& form) {
    log.push_back(form.name() + ".Minimised=" + Flag(form.State() == WindowState::Minimised));
}
void HeadlessBackend::FormStyleChanged(Form& form) {
    log.push_back(form.name() + ".Style=" + std::to_string(form.Style()) +
                  " topmost=" + Flag(form.TopMost()));
}
void HeadlessBackend::FormCaptionChanged(Form& form) {
    log.push_back(form.name() + ".Caption=" + form.Caption());
}

void HeadlessBackend::TimerChanged(Timer& timer) {
    if (timer.Enabled()) {
        // Enabling a timer, or notifying it again while enabled, restarts its count from the
        // current time.
        due_[&timer] = now_ + timer.Interval();
    } else {
        due_.erase(&timer);
    }
}

}  // namespace platform::headless

namespace platform::headless {

void HeadlessBackend::SetDesktopPresence(const DesktopPresence& presence) {
    // A repeat of the same presence is ignored. awakeRequests counts only changes of keepAwake
    // from off to on.
    if (presence == desktop) return;
    if (presence.keepAwake && !desktop.keepAwake) ++awakeRequests;
    desktop = presence;
    desktopChanges.push_back(presence);
}

}  // namespace platform::headless
