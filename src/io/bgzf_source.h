// BGZF (bgzip's blocked gzip) whose members are inflated apart: a thread of
// its own packs whole members, as found by their stated sizes, into buffer
// after buffer; the buffers are inflated by the threads that take them as
// pieces (ISA-L inflates a whole member at once), or by the caller of read()
// while it waits. A member that is not BGZF ends the packing: the rest is
// decoded as any gzip data, as a stream.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "io/stream_source.h"

class BgzfSource final : public StreamSource, private PieceSource {
 public:
  BgzfSource(int fd, std::unique_ptr<Decoder> decoder, std::string head, const SourceSizes& sizes,
             bool hugeBuffers);
  ~BgzfSource() override;
  // Makes the buffers (for fewer threads when the memory for as many as
  // asked cannot be had) and starts the packing thread; false (and failed)
  // without the memory for one.
  bool startPacking();

  bool inPieces() const override;
  PieceSource* pieces() override;

 private:
  void decodeAhead() override;
  bool makeWhileWaiting(std::unique_lock<std::mutex>& lock) override;
  // Inflates packed slot k into its decoded bytes.
  void inflate(size_t k);
  // The most members one slot is packed with: as many as its decoded bytes
  // can take inflated.
  size_t membersPerSlot() const;

  size_t slots() const override { return slots_.size(); }
  size_t threads() const override { return static_cast<size_t>(sizes_.threads); }
  bool threadsCut() const override { return threadsCut_; }
  // The slots that many threads take.
  size_t slotsFor(int threads) const;
  bool take(Piece& piece) override;
  // Slot k as a piece, from byte from; the lock held.
  void pieceOf(size_t k, size_t from, Piece& piece);
  // The next piece when it can be had now (the lock held): made says whether
  // it must still be inflated.
  bool claim(Piece& piece, bool& inflateIt);
  void release(uint64_t index) override;
  void stop() override;

  std::condition_variable packedCv_;  // takers wait here for packed slots
  size_t packed_ = 0;                 // slots [0, packed_) hold packed members
  size_t claimed_ = 0;                // read(): slots taken for inflation
  // Pieces: the next slot handed out, and whether the last has been.
  bool inPieces_ = false, firstPiece_ = true, lastGiven_ = false;
  size_t nextPiece_ = 0;
  size_t pieceBase_ = 0;  // the slot of piece 0
  size_t requestedSlots_;
  bool threadsCut_ = false;  // fewer threads than asked, for the memory of their slots
};
