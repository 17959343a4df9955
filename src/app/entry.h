#pragma once

int runMain(int argc, char** argv);
