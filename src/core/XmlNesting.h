#pragma once
#include <string_view>

#include "core/DocumentLimits.h"

// Whether XML text received from outside stays within the limits: elements nested at most
// limits.maxDepth deep and at most limits.maxNodes elements in all. A quick scan of the markup,
// run before a parser builds the tree; comments, CDATA sections, processing instructions and
// declarations hold no elements. It errs on the side of counting too much: text a parser would
// refuse anyway may count as elements, never the other way round.
bool XmlWithinLimits(std::string_view text, DocumentLimits limits = {});
