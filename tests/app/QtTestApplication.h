#pragma once
#include <chrono>
#include <functional>

#include "support/Patience.h"

// Pumps the Qt event loop until pred() holds or the bound passes; answers pred().
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = kPatience);
