/*
 * Runs the program on a Qt backend and returns its exit status.
 */
#include "app/startup.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
    auto backend = platform::qt::CreateBackend(argc, argv);
    return lumora::RunProgram(*backend);
}
