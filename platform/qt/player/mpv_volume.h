// The system's volume (0 to 100) as libmpv's volume.
//
// mpv's volume scale is cubic (gain = (volume / 100)^3): its 50 is about 18 dB
// down, far quieter than the same number in other programs. The system's
// number is mapped so that 100 stays full level and the level falls gently:
// gain = (volume / 100)^0.9, which puts 50 about 5.4 dB down and 10 about
// 18 dB down; 0 is silence.
#pragma once

#include <algorithm>
#include <cmath>

namespace platform::qt {

inline constexpr double kVolumeGainExponent = 0.9;

inline double MpvVolume(int volume) {
    const double share = std::clamp(volume, 0, 100) / 100.0;
    // mpv cubes its volume, so the cube root of the gain we want.
    return 100.0 * std::pow(share, kVolumeGainExponent / 3.0);
}

// The gain in decibels that a system volume gives (for tests and traces); -inf at 0.
inline double VolumeGainDb(int volume) {
    return 20.0 * kVolumeGainExponent * std::log10(std::clamp(volume, 0, 100) / 100.0);
}

}  // namespace platform::qt
