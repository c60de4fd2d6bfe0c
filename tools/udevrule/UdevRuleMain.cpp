// Writes the udev rule generated from the match table to the given file, or to standard output.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "lightcontrol/UdevRules.h"

int main(int argc, char** argv) {
    const std::string rules = GenerateUdevRules();
    if (argc < 2) {
        std::cout << rules;
        return 0;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << rules;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
