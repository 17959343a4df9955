#include "analysis/loci.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/position_order.h"

namespace {

// Loci left behind by a label seen again are dropped once they take more
// room than those held, and at least this much.
constexpr size_t kCompactFrom = size_t{64} << 10;

// A label's loci are written one after another, each as: its start less the
// previous locus's end (the first: less 0), its end less its start, its
// markers, its lead's position less its start, its lead's strength (the
// double's 8 bytes), its lead's file order, then its lead's p-value text and
// name, each after its length. Numbers are written 7 bits a byte, low bits
// first, the top bit set on all but the last byte; signed ones zigzagged
// (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
void putNumber(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void putSigned(std::string& out, int64_t v) {
  putNumber(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

void putText(std::string& out, std::string_view text) {
  putNumber(out, text.size());
  out.append(text);
}

}  // namespace

// Reads back, one locus at a time, what mergeInto wrote.
class LociFinder::Reader {
 public:
  explicit Reader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // The next locus into item; false after the last.
  bool next(Item& item) {
    if (p_ == end_) return false;
    item.start = static_cast<int32_t>(prevEnd_ + getSigned());
    item.end = static_cast<int32_t>(item.start + static_cast<int64_t>(getNumber()));
    item.markers = static_cast<int64_t>(getNumber());
    item.leadPos = static_cast<int32_t>(item.start + getSigned());
    std::memcpy(&item.leadStrength, p_, sizeof item.leadStrength);
    p_ += sizeof item.leadStrength;
    item.leadOrder = getNumber();
    item.leadP = getText();
    item.leadId = getText();
    prevEnd_ = item.end;
    return true;
  }

 private:
  uint64_t getNumber() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const auto b = static_cast<unsigned char>(*p_++);
      v |= uint64_t{b & 0x7fu} << shift;
      if (b < 0x80) return v;
    }
  }
  int64_t getSigned() {
    const uint64_t z = getNumber();
    return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
  }
  std::string_view getText() {
    const size_t n = getNumber();
    const std::string_view t(p_, n);
    p_ += n;
    return t;
  }

  const char* p_;
  const char* end_;
  int64_t prevEnd_ = 0;
};

void LociFinder::add(const ChromBatch& batch, const std::vector<PeakRow>& rows, int64_t firstRow) {
  const uint32_t label = labels().add(batch.label);
  if (loci_.size() <= label) loci_.resize(size_t{label} + 1, kNoLoci);
  for (size_t k = 0; k < rows.size(); ++k)
    peaks_.push_back(Peak{label, std::min(rows[k].from, rows[k].to),
                          std::max(rows[k].from, rows[k].to), firstRow + static_cast<int64_t>(k),
                          rows[k].max});
  const size_t firstOrder = seen_;
  seen_ += batch.size();
  mergeInto(label, batch, firstOrder);
  if (deadBytes_ > kCompactFrom && deadBytes_ > liveBytes_) compact();
}

// The label's loci and the batch's significant markers, both by position,
// are walked together (loci first on equal positions: they came earlier in
// the file) and joined while the next one starts less than the window after
// the furthest end so far, which is where the markers' own gaps would join
// them. The label's loci are then written anew.
void LociFinder::mergeInto(uint32_t label, const ChromBatch& batch, size_t firstOrder) {
  sig_.clear();
  for (size_t i = 0; i < batch.size(); ++i)
    if (batch.Svec[i] > minStrength_) sig_.push_back(static_cast<uint32_t>(i));
  if (sig_.empty()) return;
  sortByPosition(batch, sig_);

  const std::string_view old =
      loci_[label] == kNoLoci ? std::string_view() : texts_.at(loci_[label]);
  bytes_.clear();
  size_t oldCount = 0, newCount = 0;
  int64_t prevEnd = 0;
  bool open = false;
  Item cur{};
  const auto close = [&] {
    putSigned(bytes_, int64_t{cur.start} - prevEnd);
    putNumber(bytes_, static_cast<uint64_t>(int64_t{cur.end} - cur.start));
    putNumber(bytes_, static_cast<uint64_t>(cur.markers));
    putSigned(bytes_, int64_t{cur.leadPos} - cur.start);
    char strength[sizeof cur.leadStrength];
    std::memcpy(strength, &cur.leadStrength, sizeof strength);
    bytes_.append(strength, sizeof strength);
    putNumber(bytes_, cur.leadOrder);
    putText(bytes_, cur.leadP);
    putText(bytes_, cur.leadId);
    prevEnd = cur.end;
    ++newCount;
  };
  // One item: a locus or a marker, as a locus of its own.
  const auto take = [&](const Item& item) {
    if (open && int64_t{item.start} - int64_t{cur.end} < window_) {
      cur.end = std::max(cur.end, item.end);
      cur.markers += item.markers;
      if (item.leadStrength > cur.leadStrength ||
          (item.leadStrength == cur.leadStrength && item.leadOrder < cur.leadOrder)) {
        cur.leadPos = item.leadPos;
        cur.leadStrength = item.leadStrength;
        cur.leadOrder = item.leadOrder;
        cur.leadP = item.leadP;
        cur.leadId = item.leadId;
      }
      return;
    }
    if (open) close();
    open = true;
    cur = item;
  };

  Reader reader(old);
  Item next{};
  bool more = reader.next(next);
  size_t m = 0;
  while (more || m < sig_.size()) {
    if (more && (m == sig_.size() || next.start <= batch.Lvec[sig_[m]])) {
      take(next);
      ++oldCount;
      more = reader.next(next);
    } else {
      const uint32_t i = sig_[m++];
      const int32_t pos = batch.Lvec[i];
      take(Item{pos, pos, pos, 1, batch.Svec[i], firstOrder + i, batch.ptext.at(i),
                batch.ids.size() ? batch.ids.at(i) : std::string_view()});
    }
  }
  close();
  loci_[label] = texts_.push(bytes_);
  liveBytes_ += bytes_.size();
  liveBytes_ -= old.size();
  deadBytes_ += old.size();
  count_ += newCount;
  count_ -= oldCount;
}

void LociFinder::compact() {
  TextStore texts;
  for (uint64_t& at : loci_)
    if (at != kNoLoci) at = texts.push(texts_.at(at));
  texts_ = std::move(texts);
  deadBytes_ = 0;
}

void LociFinder::clear() {
  // Each assigned a new one: clearing would keep the room.
  own_ = LabelTable();
  loci_ = std::deque<uint64_t>();
  texts_ = TextStore();
  count_ = liveBytes_ = deadBytes_ = 0;
  peaks_ = std::vector<Peak>();
  sig_ = std::vector<uint32_t>();
  bytes_ = std::string();
}

LociFinder::Walk::Walk(const LociFinder& finder) : f_(finder), byLabel_(finder.peaks_.size()) {
  std::iota(byLabel_.begin(), byLabel_.end(), uint32_t{0});
  std::stable_sort(byLabel_.begin(), byLabel_.end(),
                   [&](uint32_t a, uint32_t b) { return f_.peaks_[a].label < f_.peaks_[b].label; });
}

LociFinder::Walk::~Walk() = default;
LociFinder::Walk::Walk(Walk&&) noexcept = default;

bool LociFinder::Walk::next(Locus& l) {
  Item item{};
  while (!reader_ || !reader_->next(item)) {
    // On to the next label that has loci, with its peaks.
    if (nextLabel_ >= f_.loci_.size()) return false;
    label_ = nextLabel_++;
    const std::vector<Peak>& peaks = f_.peaks_;
    while (first_ < byLabel_.size() && peaks[byLabel_[first_]].label < label_) ++first_;
    last_ = first_;
    while (last_ < byLabel_.size() && peaks[byLabel_[last_]].label == label_) ++last_;
    if (f_.loci_[label_] == kNoLoci) continue;
    const Reader reader(f_.texts_.at(f_.loci_[label_]));
    if (reader_)
      *reader_ = reader;
    else
      reader_ = std::make_unique<Reader>(reader);
  }
  l.chrom.assign(f_.labels().at(label_));
  l.start = item.start;
  l.end = item.end;
  l.markers = item.markers;
  l.leadPos = item.leadPos;
  l.leadStrength = item.leadStrength;
  l.leadP.assign(item.leadP);
  l.leadId.assign(item.leadId);
  l.peaks.clear();
  l.maxPeak = 0;
  for (size_t j = first_; j < last_; ++j) {
    const Peak& p = f_.peaks_[byLabel_[j]];
    if (p.hi < l.start || p.lo > l.end) continue;
    l.peaks.push_back(p.row);
    if (l.peaks.size() == 1 || p.max > l.maxPeak) l.maxPeak = p.max;
  }
  std::sort(l.peaks.begin(), l.peaks.end());
  return true;
}

std::vector<Locus> LociFinder::loci() const {
  std::vector<Locus> out;
  Walk w = walk();
  for (Locus l; w.next(l);) out.push_back(l);
  return out;
}
