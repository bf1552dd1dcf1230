// The category strip of the player: labels for categories 0 to 12.
#pragma once

#include <array>
#include <string_view>

namespace lumora::tool {

inline constexpr int kShownCategories = 13;
inline constexpr int kEndMarkCategory = 13;  // a row of it ends category 12

inline constexpr std::array<std::string_view, kShownCategories> kCaptions = {
    "推荐频道", "地方电视", "港台电视", "国外电视", "影视频道",  "音乐电视", "时尚写真",
    "精彩片断", "国内广播", "港台广播", "海外广播", "经典flash", "小小游戏"};

}  // namespace lumora::tool
