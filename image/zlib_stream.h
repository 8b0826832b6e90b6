// zlib streams (RFC 1950) written with libdeflate, whole or in two parts on two threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/image.h"

namespace img::detail {

// Deflates data[0, n) at `level` (1..12, libdeflate's scale) in one call.
Bytes ZlibCompress(const uint8_t* data, size_t n, int level);

// The same stream in two parts: data[0, split) on the calling thread and
// data[split, n) on a second one (on the calling thread too, after the first, unless
// `parallel`), each deflated on its own (no match reaches back across `split`), then
// joined into one valid zlib stream with one Adler-32 over all n bytes: the same
// bytes either way. Needs 0 < split < n. Returns an empty buffer if the first part's
// last block cannot be located, which a correct deflater never causes; callers
// then fall back to ZlibCompress. `make_part`, where given, is called with 0 and
// with 1 on the thread that deflates that part, right before, to write the part's
// bytes (the data need not be complete before the call); both calls have returned
// when this returns, also when it throws.
Bytes ZlibCompressInTwo(const uint8_t* data, size_t n, size_t split, int level,
                        bool parallel = true,
                        const std::function<void(int part)>& make_part = {});

}  // namespace img::detail
