/*
 * Builds a streamed answer whose callback makes each piece on demand from one 1 MiB block of
 * zeros; the remaining count and zlib stream live in a shared State captured by the callback, so
 * the position carries over between calls, not from the offset argument.
 */
#include "support/StreamedBody.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

MockResponse StreamedZeros(std::uint64_t total, bool gzip) {
    MockResponse out;
    out.contentType = "application/octet-stream";
    if (gzip) out.headers = {{"Content-Encoding", "gzip"}};
    struct State {
        z_stream z{};
        std::uint64_t left;
        bool gzip;
        ~State() {
            if (gzip) deflateEnd(&z);
        }
    };
    auto state = std::make_shared<State>();
    state->left = total;
    state->gzip = gzip;
    // Window bits of 15 + 16 make zlib write a gzip header and trailer.
    if (gzip) deflateInit2(&state->z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    out.stream = [state](std::uint64_t, std::string& piece) {
        static const std::string block(1 << 20, '\0');
        // An empty piece would end the chunked body, so deflate until some output is ready.
        while (piece.empty()) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), state->left));
            state->left -= n;
            if (!state->gzip) {
                piece.assign(block, 0, n);
                break;
            }
            char buffer[1 << 16];
            state->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
            state->z.avail_in = static_cast<uInt>(n);
            // With Z_NO_FLUSH deflate may hold output back, so one pass can produce nothing and
            // the outer loop takes another block; Z_FINISH on the last block flushes the rest and
            // the trailer.
            const int flush = state->left > 0 ? Z_NO_FLUSH : Z_FINISH;
            do {
                state->z.next_out = reinterpret_cast<Bytef*>(buffer);
                state->z.avail_out = sizeof buffer;
                deflate(&state->z, flush);
                piece.append(buffer, sizeof buffer - state->z.avail_out);
            } while (state->z.avail_out == 0);
            if (state->left == 0) break;
        }
        // True while bytes remain: 3 MiB without gzip gives three 1 MiB pieces answering true,
        // true, false.
        return state->left > 0;
    };
    return out;
}
