// The GTF mode of peakloom_gen (`peakloom_gen --gtf ...`).
#pragma once

int genesMain(int argc, char** argv);
