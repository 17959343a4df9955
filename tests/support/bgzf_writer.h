// BGZF files with members of any size, so that small test inputs cross
// member and buffer boundaries anywhere; and the other compressed forms the
// reader takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One BGZF member holding data, deflated at the given level.
std::string bgzfBlockOf(std::string_view data, int level = 6);

// text in BGZF members of memberBytes bytes of text each (the last shorter),
// followed by the empty end-of-file member.
std::string bgzfOf(std::string_view text, size_t memberBytes);

// text as one ordinary gzip member (read as a stream, not in pieces).
std::string gzipMemberOf(std::string_view text);

#if defined(PEAKLOOM_HAVE_ZSTD)
// text as one zstd frame.
std::string zstdFrameOf(std::string_view text);
#endif
