#include "io/list_file.h"

#include <cerrno>
#include <cstring>

namespace {

// List files are small: no need for the large blocks of association files.
constexpr size_t kListBlock = size_t{64} << 10;

}  // namespace

bool ListFile::open(const std::string& path) {
  lines_.reset();
  src_ = openSource(path);
  if (!src_) {
    reason_ = std::strerror(errno);
    return false;
  }
  lines_ = std::make_unique<LineReader>(*src_, kListBlock);
  return true;
}

bool ListFile::next(std::string& name) {
  std::string_view line;
  if (!lines_ || !lines_->next(line)) return false;
  name.assign(line);
  return true;
}
