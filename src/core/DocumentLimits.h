#pragma once
#include <cstddef>

// How far a document received from outside (a server's reply, a peer's message, a file another
// program writes) may nest, how many values or elements it may hold and how many bytes of text
// and data they may add up to. Readers check these
// before they build or walk the document, so neither the stack nor the memory depends on what
// the sender chose.
struct DocumentLimits {
    std::size_t maxDepth = 64;
    std::size_t maxNodes = 200000;
    std::size_t maxBytes = 4 << 20;
};
