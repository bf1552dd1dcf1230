// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "playback/playback.h"

namespace lumora {

void OpenChannel(Program&, int) { std::abort(); }
void PlayStream(Program&, const std::string&) { std::abort(); }
void ShowWebPage(Program&, const std::string&) { std::abort(); }
void LblFullClick(Program&) { std::abort(); }
void ToggleFullScreen(Program&) { std::abort(); }
void StopCommand(Program&) { std::abort(); }
void PlayCommand(Program&) { std::abort(); }
void PlayerMouseEvent(Program&, std::int16_t, std::int16_t, std::int32_t, std::int32_t) { std::abort(); }
void WirePlayback(Program&) { std::abort(); }

}  // namespace lumora
