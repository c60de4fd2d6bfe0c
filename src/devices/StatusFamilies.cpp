/*
 * Tests a status word against the family's first wordCount words, matched exactly.
 */
#include "devices/StatusFamilies.h"

bool StatusFamily::lists(std::string_view status) const {
    for (std::size_t i = 0; i < wordCount && i < words.size(); ++i) {
        if (words[i] == status) return true;
    }
    return false;
}
