#pragma once
#include <string>

// The udev rule that lets the signed-in user open the lights' hidraw nodes (TAG+="uaccess"),
// one line per vendor and product pair of the match table. Rows whose vendor ID is still a
// placeholder stay commented out.
std::string GenerateUdevRules();
