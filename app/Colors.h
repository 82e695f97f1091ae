#pragma once
// The few colours the window paints edits with, as 0xRRGGBB.
#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clBlue = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clRed = 0xFF0000;
constexpr TColor clLime = 0x00FF00;
