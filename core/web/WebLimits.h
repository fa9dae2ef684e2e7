// The loopback server's bounds and timings, in one place: the server applies
// them, the README states them to publishers, the tests push past them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl::web {

inline constexpr size_t kMaxHeadBytes =
    size_t{16} * 1024;  // request line and headers: 400 beyond (civetweb 1.15 calls it malformed)
inline constexpr uint64_t kMaxBodyBytes = uint64_t{16} * 1024 * 1024;  // a result file or saved report: 413 beyond
// Enough for two browsers' six connections each and some to spare, few
// enough for a 32-bit program's address space (each has its stack).
inline constexpr int kWorkerThreads = 24;         // connections served at once
inline constexpr int kQueuedConnections = 64;     // accepted, waiting for a worker
inline constexpr int kRequestTimeoutMs = 3000;    // a connection's first head, or a read or write that stalls: dropped
inline constexpr int kBodyDeadlineMs = 10000;     // a request body that takes longer in all: cut off
inline constexpr int kKeepAliveTimeoutMs = 5000;  // an idle kept-alive connection: closed
// After a refusal, at most this much of the rest of the body is read and
// dropped before the close, so the answer reaches the page.
inline constexpr uint64_t kDrainBytes = uint64_t{4} * 1024 * 1024;
inline constexpr int kDrainMs = 1000;
inline constexpr int kEventCommentSeconds = 5;                // event stream keep-alive comment
inline constexpr size_t kFileChunkBytes = size_t{64} * 1024;  // files and media are sent in chunks of this size

}  // namespace qrvl::web
