/*
 * Finds the program folder and loads plug-in libraries off the Qt thread. FirstExposure watches
 * every event of the application until a window is exposed or a timer runs out, then fires once.
 * DeferredPlugin combines that moment with Ask() to decide when Load starts a background dlopen.
 * The result comes back on the Qt thread to Loaded, which builds the widget and puts it in the
 * frame.
 */
#include "platform/qt/deferred_load.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <system_error>
#include <thread>

namespace platform::qt {

namespace {
constexpr int kLoadAtTheLatestMs = 3000;
}

// For example "/opt/app/bin/prog" gives "/opt/app/bin". A missing path, a relative path, or one
// with no file name gives installed.
std::filesystem::path ProgramFolderOf(const std::optional<std::filesystem::path>& executable,
                                      const std::filesystem::path& installed) {
    if (executable && executable->is_absolute() && executable->has_filename())
        return executable->parent_path();
    return installed;
}

std::filesystem::path InstalledProgramFolder() {
    return LUMORA_INSTALLED_PROGRAM_DIR;
}

std::filesystem::path RunningProgramFolder() {
    // The static is initialised on the first call only, so later calls return that first answer. A
    // failed canonical() sets error and falls back to the installed folder.
    static const std::filesystem::path folder = [] {
        std::error_code error;
        std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
        return ProgramFolderOf(error ? std::nullopt : std::optional(std::move(executable)),
                               InstalledProgramFolder());
    }();
    return folder;
}

FirstExposure::FirstExposure(std::function<void()> then) : then_(std::move(then)) {
    // The filter sits on the whole application, so an expose of any window is seen. The timer
    // belongs to this object and calls Fire after kLoadAtTheLatestMs at the latest.
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(kLoadAtTheLatestMs, this, [this] { Fire(); });
}

bool FirstExposure::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched->isWindowType() &&
        static_cast<QWindow*>(watched)->isExposed()) {
        // The window paints in answer to this event; the call comes after it.
        QTimer::singleShot(0, this, [this] { Fire(); });
    }
    return false;
}

void FirstExposure::Fire() {
    if (!then_) return;
    QCoreApplication::instance()->removeEventFilter(this);
    // then_ is moved out and cleared before it runs, so a later Fire, or one set off from within
    // then, does nothing.
    std::function<void()> then = std::move(then_);
    then_ = nullptr;
    then();
}

void LoadPluginInBackground(QObject* receiver, const std::filesystem::path& programFolder, const char* file,
                            const char* entry, std::function<void(void*)> then) {
    // The thread is detached and captures by value. file and entry are raw pointers, so they have
    // to outlive it. The receiver is kept as a QPointer and checked only back on the Qt thread.
    std::thread([library = programFolder / kPluginFolder / file, file, entry,
                 receiver = QPointer<QObject>(receiver), then = std::move(then)]() mutable {
        void* address = nullptr;
        if (void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            address = dlsym(handle, entry);
            if (!address) std::fprintf(stderr, "lumora: %s has no %s\n", file, entry);
        } else {
            std::fprintf(stderr, "lumora: %s did not load: %s\n", file, dlerror());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver = std::move(receiver), then = std::move(then), address] {
                if (receiver) then(address);
            },
            Qt::QueuedConnection);
    }).detach();
}

bool PluginPresent(const std::filesystem::path& programFolder, const char* file) {
    return QFileInfo(QString::fromStdString((programFolder / kPluginFolder / file).string())).isReadable();
}

DeferredPlugin::DeferredPlugin(QWidget* frame, std::filesystem::path programFolder, Library library,
                               Turn turn, Steps steps, Need need)
    : frame_(frame),
      programFolder_(std::move(programFolder)),
      library_(library),
      turn_(turn),
      steps_(std::move(steps)),
      asked_(need == Need::Always) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    starter_ = std::make_unique<FirstExposure>([this] { Exposed(); });
}

// The component goes before this (its widget may live in the frame); the window may have
// deleted the frame already.
DeferredPlugin::~DeferredPlugin() {
    delete frame_.data();
}

QWidget* DeferredPlugin::Frame() const {
    return frame_.data();
}

void DeferredPlugin::Ask() {
    if (asked_) return;
    asked_ = true;
    if (exposed_) Load();
}

void DeferredPlugin::Exposed() {
    starter_.release()->deleteLater();  // this runs inside its call
    exposed_ = true;
    // When it is not yet asked for, a later Ask() sees exposed_ and loads at once.
    if (!asked_) return;
    if (turn_ == Turn::AtExposure) {
        Load();
    } else if (QWidget* const shown = frame_.data()) {
        // The single shot hangs on the frame, so it is dropped if the frame is deleted before the
        // next turn.
        QTimer::singleShot(0, shown, [this] { Load(); });
    }
}

void DeferredPlugin::Load() {
    // begun_ makes a second Load from Ask or Exposed do nothing. With the frame gone there is
    // nowhere to put a widget.
    if (begun_ || frame_.isNull()) return;
    begun_ = true;
    if (steps_.beforeLoad) steps_.beforeLoad();
    // The frame is the receiver, so the answer is dropped if the frame is gone by then.
    LoadPluginInBackground(frame_.data(), programFolder_, library_.file, library_.entry,
                           [this](void* entry) { Loaded(entry); });
}

// Runs only while the frame is there.
void DeferredPlugin::Loaded(void* entry) {
    QWidget* const widget = steps_.create(entry);
    if (widget == nullptr) {
        if (steps_.failed) steps_.failed();
        return;
    }
    frame_->layout()->addWidget(widget);
    if (steps_.ready) steps_.ready();
}

}  // namespace platform::qt
