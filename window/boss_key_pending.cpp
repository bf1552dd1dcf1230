// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "window/boss_key.h"

namespace lumora {

void InstallBossKeyProcedure(Program&) { std::abort(); }
void InstallBossKeyRegistration(Program&) { std::abort(); }
void RemoveBossKey(Program&) { std::abort(); }
std::int32_t HotKeyWindowProc(Program&, platform::Form&, std::uint32_t, std::int32_t, std::int32_t) { std::abort(); }

}  // namespace lumora
