// The pictures that lie beside the program, in the order ComboBox2 lists
// them (UTF-8 file names).
#pragma once
#include <array>

inline constexpr std::array<const char*, 3> BuiltInPictures {"牽牛花.bmp", "未成熟梨.bmp",
                                                             "野菜.bmp"};
