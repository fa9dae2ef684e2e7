// The loopback server's bounds and timings, in one place: the server applies
// them, the README states them to publishers, the tests push past them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrvl::web {

inline constexpr size_t kMaxHeadBytes =
    size_t{16} * 1024;  // request line and headers: 400 beyond (civetweb 1.15 calls it malformed)
inline constexpr uint64_t kMaxBodyBytes = uint64_t{16} * 1024 * 1024;  // a result file or saved report: 413 beyond
inline constexpr int kWorkerThreads = 256;                             // connections served at once
inline constexpr int kQueuedConnections = 64;                          // accepted, waiting for a worker
inline constexpr int kRequestTimeoutMs = 10000;                        // a head or body that takes longer: dropped
inline constexpr int kKeepAliveTimeoutMs = 5000;                       // an idle kept-alive connection: closed
inline constexpr int kEventCommentSeconds = 5;                         // event stream keep-alive comment
inline constexpr size_t kFileChunkBytes = size_t{64} * 1024;  // files and media are sent in chunks of this size

}  // namespace qrvl::web
