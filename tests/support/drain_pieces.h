// A source drained as the reader drains it: some bytes through read(), then,
// where the source gives pieces, the rest by several threads taking pieces
// side by side while this thread hands them back in order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/source.h"

struct PieceDrain {
  std::string bytes;
  bool failed = false;
  std::string why;
  bool inPieces = false;  // the source gave pieces
  int pieces = 0;         // and this many
};

// Reads readFirst bytes (readCap at a time) through read(), then the rest
// in pieces taken by that many threads; through read() alone when the
// source gives no pieces.
inline PieceDrain drainPieces(ByteSource& src, size_t readFirst, size_t readCap, int threads) {
  PieceDrain d;
  std::vector<char> buf(std::max<size_t>(readCap, 1));
  bool ended = false;
  while (!ended && d.bytes.size() < readFirst) {
    const long n = src.read(buf.data(), std::min(buf.size(), readFirst - d.bytes.size()));
    if (n < 0) {
      d.failed = true;
      d.why = src.error();
      return d;
    }
    if (n == 0) ended = true;
    d.bytes.append(buf.data(), static_cast<size_t>(n));
  }
  PieceSource* pieces = ended ? nullptr : src.pieces();
  if (!pieces) {
    for (long n; !ended && (n = src.read(buf.data(), buf.size())) != 0;) {
      if (n < 0) {
        d.failed = true;
        d.why = src.error();
        return d;
      }
      d.bytes.append(buf.data(), static_cast<size_t>(n));
    }
    return d;
  }
  d.inPieces = true;
  struct Copy {
    std::string bytes, why;
    bool last = false, failed = false;
  };
  const auto copyOf = [](const Piece& p) {
    return Copy{std::string(p.data, p.size), p.why, p.last, p.failed};
  };
  std::mutex mu;
  std::condition_variable cv;
  std::map<uint64_t, Copy> got;
  Piece first;
  if (!pieces->take(first)) return d;
  got[first.index] = copyOf(first);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      for (Piece p; pieces->take(p);) {
        Copy c = copyOf(p);
        std::lock_guard<std::mutex> lock(mu);
        got[p.index] = std::move(c);
        cv.notify_all();
      }
    });
  }
  for (uint64_t k = first.index;; ++k) {
    Copy c;
    {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [&] { return got.count(k) > 0; });
      c = std::move(got[k]);
      got.erase(k);
    }
    ++d.pieces;
    d.bytes += c.bytes;
    if (c.last) {
      d.failed = c.failed;
      d.why = c.why;
      break;
    }
    pieces->release(k);
  }
  pieces->stop();
  for (std::thread& t : workers) t.join();
  return d;
}
