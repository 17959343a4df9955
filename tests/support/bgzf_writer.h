// BGZF files with members of any size, so that small test inputs cross
// member and buffer boundaries anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One BGZF member holding data, deflated at the given level.
std::string bgzfBlockOf(std::string_view data, int level = 6);

// text in BGZF members of memberBytes bytes of text each (the last shorter),
// followed by the empty end-of-file member.
std::string bgzfOf(std::string_view text, size_t memberBytes);
