/*
 * Inflates gzip data held in memory into a string that may not grow past the caller's limit.
 * gunzip drives one zlib stream in a loop, growing the output a piece at a time and joining the
 * contents of concatenated members. It returns only when a member ends exactly where the input
 * does; truncated or corrupt data and excess output throw GzipError.
 */
#include "core/platform/Gzip.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace kestrune {

namespace {

// Owns one zlib inflate stream.
class Inflater {
public:
    Inflater() {
        // 16 + window bits: gzip wrapper only, so raw zlib data counts as damaged.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) {
            throw GzipError(GzipError::Kind::damaged, "The compressed data can’t be read.");
        }
    }
    ~Inflater() { inflateEnd(&stream_); }
    // A copy would share zlib's internal state and free it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream& stream() { return stream_; }

private:
    // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's defaults.
    z_stream stream_{};
};

[[noreturn]] void damaged() {
    throw GzipError(GzipError::Kind::damaged, "The compressed data is damaged.");
}

} // namespace

std::string gunzip(std::span<const std::uint8_t> compressed, std::size_t maxOutput) {
    if (compressed.empty()) {
        damaged();
    }
    Inflater inflater;
    z_stream& stream = inflater.stream();
    std::string output;
    std::size_t consumed = 0;
    constexpr std::size_t chunk = 64 * 1024;
    while (true) {
        const std::size_t remaining = compressed.size() - consumed;
        stream.next_in = const_cast<Bytef*>(compressed.data() + consumed);
        // uInt can be narrower than size_t, so huge input is offered in slices, with consumed
        // keeping the position.
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(remaining, UINT_MAX));
        const std::size_t offered = stream.avail_in;
        // Room for one more byte than allowed, so that passing the limit is seen.
        const std::size_t room = std::min(chunk, maxOutput + 1 - output.size());
        const std::size_t before = output.size();
        output.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Drops the part inflate left unfilled, so that size() counts real bytes in the checks
        // below.
        output.resize(before + room - stream.avail_out);
        consumed += offered - stream.avail_in;
        // With maxOutput 10 the first room is 11: ten bytes pass, an eleventh throws. Past this
        // check the next room is at least 1.
        if (output.size() > maxOutput) {
            throw GzipError(GzipError::Kind::tooLarge,
                            "The compressed data inflates past the limit.");
        }
        if (result == Z_STREAM_END) {
            if (consumed == compressed.size()) {
                return output;
            }
            // Another member follows.
            if (inflateReset(&stream) != Z_OK) {
                damaged();
            }
            // The next pass continues at consumed; bytes there that don't form a gzip header end
            // as damaged.
            continue;
        }
        const bool progressed = offered != stream.avail_in || output.size() != before;
        // Z_BUF_ERROR without progress: the input ended inside a member (truncated data).
        if ((result != Z_OK && result != Z_BUF_ERROR) || !progressed) {
            damaged();
        }
    }
}

} // namespace kestrune
