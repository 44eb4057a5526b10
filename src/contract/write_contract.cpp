// write_contract FILE: writes the page's contract (contract_writer.h) to
// FILE, leaving the file untouched when it already holds it.
// write_contract --check FILE: exits 1, saying so, when FILE does not hold
// the contract the core's tables give now.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "contract/contract_writer.h"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int usage() {
    std::cerr << "usage: write_contract [--check] FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        return usage();
    }
    const std::string path = argv[argc - 1];
    const std::string contract = kinfolio::contract::contract_text(kinfolio::commands::command_table());
    if (file_text(path) == contract) {
        return 0;
    }
    if (check) {
        std::cerr << path << " is not the contract the core's tables give; build, or run write_contract "
                  << path << ", and commit it\n";
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contract;
    out.close();
    if (!out) {
        std::cerr << "write_contract: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}
