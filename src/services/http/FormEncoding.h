#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Percent-encodes every byte of value except A-Z a-z 0-9 - . _ ~ (for a query or form value).
std::string percentEncode(std::string_view value);
// "name=value&name=value" with names and values percent-encoded, in the given order.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
