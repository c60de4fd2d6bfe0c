#pragma once
#include <string>
#include <string_view>

#include "core/DocumentLimits.h"

// Why a binary property list ("bplist00") must not be handed to libplist, or the empty text when
// it may. Checked without building anything: the trailer and offset table lie inside the data,
// every object reached from the top object lies inside it with its contents, no text or key holds
// a NUL character, nesting stays within limits.maxDepth, and the objects reached and the bytes of
// their texts and data, counting an object once for every reference to it (as the parser copies
// it each time), stay within limits.maxNodes and limits.maxBytes (or the size of the data, when
// larger). So a small file whose
// containers share references cannot expand into a huge tree or a huge copy of one text, and a
// cycle ends at the depth limit.
std::string BinaryPlistRefusal(std::string_view data, DocumentLimits limits = {});
