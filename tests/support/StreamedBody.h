#pragma once
#include <cstdint>

#include "support/HttpsMockServer.h"

// An answer of `total` zero bytes made while it is sent, never held whole; with gzip, compressed
// on the fly and sent with "Content-Encoding: gzip" (a gzip bomb: about 1 MB on the wire for each
// GiB it inflates to). Make one per request: the answer keeps its position.
MockResponse StreamedZeros(std::uint64_t total, bool gzip);
