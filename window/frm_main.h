// The main window and every control of its design.
#pragma once

#include <array>
#include <memory>

#include "catalogue/grid_shape.h"
#include "platform/backend.h"
#include "platform/form.h"
#include "platform/media.h"
#include "platform/ui.h"

namespace lumora {

// 16-bit booleans: true is all bits set.
inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

namespace colours {
inline constexpr platform::Rgb Teal{0, 128, 128};
inline constexpr platform::Rgb Navy{0, 0, 128};
inline constexpr platform::Rgb Sea{0, 192, 192};
inline constexpr platform::Rgb Cyan{0, 255, 255};
inline constexpr platform::Rgb PaleCyan{192, 255, 255};
inline constexpr platform::Rgb LightAqua{128, 255, 255};
inline constexpr platform::Rgb Pink{255, 192, 255};
inline constexpr platform::Rgb White{255, 255, 255};
inline constexpr platform::Rgb LightGreen{128, 255, 128};
inline constexpr platform::Rgb Yellow{255, 255, 0};
inline constexpr platform::Rgb Black{0, 0, 0};
}  // namespace colours

// The category strip: the shown categories in slots 0 to 12, then the tools menu and, after an
// empty slot, the help menu.
inline constexpr int kCategorySlots = 16;
inline constexpr int kToolsSlot = 13;
inline constexpr int kHelpSlot = 15;

// frmMain: the form plus typed references to its controls. The controls are owned by the form.
struct FrmMain {
    platform::Form form{"frmMain"};

    platform::Label* lblMove = nullptr;
    platform::Image* imgMain = nullptr;
    platform::Image* imgSwitch = nullptr;
    platform::Label* lblMin = nullptr;
    platform::Label* lblMax = nullptr;

    std::array<platform::Shape*, 4> shapeBox{};
    std::array<platform::Shape*, kCategorySlots> Shape{};
    std::array<platform::Label*, kCategorySlots> lblCaption{};
    std::array<platform::Label*, kChannelLabels> lblUrl{};
    platform::Label* cmdUp = nullptr;
    platform::Label* cmdNext = nullptr;
    platform::Label* lblFull = nullptr;

    platform::PictureBox* picXS = nullptr;
    platform::Line* Line1 = nullptr;
    platform::Line* Line3 = nullptr;
    platform::Shape* Shape1 = nullptr;
    platform::Shape* shapeColor = nullptr;
    platform::Label* lblXS = nullptr;
    platform::PictureBox* picShow = nullptr;
    platform::Label* lblShow = nullptr;
    platform::PictureBox* picXS2 = nullptr;
    platform::Line* Line2 = nullptr;
    platform::TextBox* txtSearch = nullptr;

    platform::Image* imgSwitchOn = nullptr;
    platform::Image* imgSwitchDown = nullptr;
    platform::Image* imgSwitchOnBak = nullptr;
    platform::Image* imgSwitchDownBak = nullptr;

    platform::MediaPlayer* MediaPlayer = nullptr;
    platform::WebBrowser* IE = nullptr;

    platform::Timer* timerShow = nullptr;
    platform::Timer* timerColor = nullptr;
    platform::Timer* timerUrl = nullptr;
    platform::Timer* timerHK = nullptr;
    platform::Timer* timerGuide = nullptr;
};

// Creates frmMain's controls at their design places with their design properties.
// The media player and the web browser come from the backend and throw
// platform::ControlCreationError when their components cannot be created.
std::unique_ptr<FrmMain> CreateFrmMain(platform::Backend& backend);

inline constexpr const char* kTickerText =
    "谢谢您使用Lumora露摩网络电视，通过本软件您可以方便的在网上看电视、听广播及玩FLASH游戏，"
    "希望它能给您带来更加精彩的网络生活！";

}  // namespace lumora
