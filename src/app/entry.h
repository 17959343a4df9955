// Program entry: banner, argument echo, switch collection, start and end
// reports around the run driver.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

int runMain(int argc, char** argv);

// "DONE in ..." line for an elapsed time in milliseconds (with its two line feeds).
std::string formatElapsed(int64_t ms);

// "HH:MM:SS" and "Tue Dec 15 2026" of a local time.
std::string formatTimeOfDay(const std::tm& t);
std::string formatDate(const std::tm& t);
