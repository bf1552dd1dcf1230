// The shape of what the player shows of a catalogue: the rows it reads, the categories on its
// strip with their captions, and the page of channel labels. The window draws it, the keys and
// the search move over it and the catalogue tools count in it; all of them take it from here.
#pragma once

#include <array>
#include <string_view>

namespace lumora {

inline constexpr int kCatalogueRows = 1001;  // rows 0..1000

// Categories 0 to 12 are shown on the strip, in this order; a row of category 13 ends 12.
inline constexpr int kShownCategories = 13;
inline constexpr int kEndMarkCategory = 13;
inline constexpr std::array<std::string_view, kShownCategories> kCategoryCaptions = {
    "推荐频道", "地方电视", "港台电视", "国外电视", "影视频道",  "音乐电视", "时尚写真",
    "精彩片断", "国内广播", "港台广播", "海外广播", "经典flash", "小小游戏"};

// A page of channel labels: 3 rows of 7, filled row by row.
inline constexpr int kGridColumns = 7;
inline constexpr int kGridRows = 3;
inline constexpr int kChannelLabels = kGridColumns * kGridRows;

}  // namespace lumora
