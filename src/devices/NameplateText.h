#pragma once
#include <optional>
#include <string>

// Text helpers of the nameplate window.

// A name written last name first ("Last, First", "Last,First") turned into "First Last"; a text
// of two blank-separated words has them swapped. The first separator of ", ", "," and " " that
// splits the text is used, parts after the second are dropped, and the second part is cut at its
// first "@". Nothing else changes: a text that no separator splits, the empty text and no text.
std::optional<std::string> FlipNameplateName(const std::optional<std::string>& text);

// How the stored Show-text flag reads: after leading blanks, an optional sign and leading zeros,
// the text begins with Y, y, T, t or a digit 1 to 9. No value reads as false.
bool NameplateFlagReadsAsTrue(const std::optional<std::string>& text);

// The full name of the user who runs the program: the first comma-separated field of the
// password database's comment (GECOS) field, else the login name; nothing when neither is known.
std::optional<std::string> SystemUserFullName();
