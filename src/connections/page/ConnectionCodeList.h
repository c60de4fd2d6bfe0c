#pragma once
#include <string>
#include <string_view>

// A light's ConnectionCode list: the codes of the connections it serves, joined by commas, or
// "NOAPP" (or nothing) while it serves none.

// The list after assigning the light to `code`: the code alone when the list is empty or "NOAPP",
// the list with ",code" appended when the code is missing, the list unchanged otherwise.
std::string AddConnectionCode(std::string_view list, std::string_view code);
// The list after taking the light away from `code`: the first of ",code", "code," and "code"
// that occurs is removed wherever it occurs. An emptied list stays empty.
std::string RemoveConnectionCode(std::string_view list, std::string_view code);
// The list names the code (as a part of its text, the way every light update tests it).
bool CarriesConnectionCode(std::string_view list, std::string_view code);
