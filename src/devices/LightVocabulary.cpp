/*
 * The fallback localisation rule: a key's display text is a copy of the key.
 */
#include "devices/LightVocabulary.h"

std::string KeyAsText(std::string_view key) { return std::string(key); }
