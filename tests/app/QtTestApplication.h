#pragma once
#include <chrono>
#include <functional>

// Pumps the Qt event loop until pred() holds or the bound passes; answers pred().
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound = std::chrono::seconds(5));
