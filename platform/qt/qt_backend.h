// The desktop backend: Qt 6 Widgets, Qt WebEngine and libmpv on X11.
// Only this declaration is visible to the program; Qt stays behind it.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform::qt {

// Builds the application object; argc and argv must outlive the backend.
std::unique_ptr<platform::Backend> CreateBackend(int& argc, char** argv);

}  // namespace platform::qt
