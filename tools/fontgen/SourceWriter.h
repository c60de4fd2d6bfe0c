#pragma once
#include <ostream>
#include <vector>

#include "FontBuilder.h"
#include "LicenceNotice.h"

// Writes the C++ source that holds the fonts as constant tables, with a header naming each
// typeface, its package and its licence.
void writeFontSource(std::ostream& out, const std::vector<BuiltFont>& fonts,
                     const std::vector<LicenceNotice>& notices);
