#pragma once

// Columns of a status function table. Not the key's attribute order: FlashSpeed comes before
// Brightness here.
enum StatusFunctionColumn : int {
    kColumnEnabled = 0,
    kColumnLight = 1,
    kColumnFlashSpeed = 2,
    kColumnBrightness = 3,
    kColumnSound = 4,
    kColumnVolume = 5,
    kColumnRingMode = 6,
};
inline constexpr int kStatusFunctionColumns = 7;
