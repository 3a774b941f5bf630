#pragma once
// Receiving and sending on a server socket that must be done by a fixed time. A per-call
// socket time-out lets a client that trickles a byte now and then hold a connection for
// ever; a deadline for the whole request or reply does not.
#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace ostrel {

using Deadline = std::chrono::steady_clock::time_point;

// Waits until fd can be read (data, end of stream or an error to report) or written;
// false when the deadline passes first.
bool waitReadable(int fd, Deadline deadline);
bool waitWritable(int fd, Deadline deadline);

// One receive or send of up to size bytes once the socket is ready: the byte count, 0 at
// the end of the stream (receive only), or -1 on an error or when the deadline passed.
ssize_t receiveSomeBefore(int fd, void* data, std::size_t size, Deadline deadline);
ssize_t sendSomeBefore(int fd, const void* data, std::size_t size, Deadline deadline);

// Exactly size bytes; false on the end of the stream, an error or the deadline.
bool receiveAllBefore(int fd, void* data, std::size_t size, Deadline deadline);
// Every byte in pieces of at most maxPiece; false on an error or the deadline.
bool sendAllBefore(int fd, const void* data, std::size_t size, std::size_t maxPiece, Deadline deadline);

}  // namespace ostrel
