// write_renamed_contract COMMAND KEY NEW_KEY FILE: writes the page's contract
// as write_contract does, from a copy of the command table in which
// COMMAND's argument KEY is called NEW_KEY, as if the row had been changed on
// the core's side only. Exits 1 when the table has no such argument.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "contract/contract_writer.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: write_renamed_contract COMMAND KEY NEW_KEY FILE\n";
        return 2;
    }
    const std::string_view command = argv[1];
    const std::string_view key = argv[2];
    const std::string_view new_key = argv[3];
    const auto table = kinfolio::commands::command_table();
    std::vector<kinfolio::commands::CommandEntry> rows(table.begin(), table.end());
    const auto row = std::ranges::find(rows, command, &kinfolio::commands::CommandEntry::name);
    if (row == rows.end()) {
        std::cerr << "no command " << command << '\n';
        return 1;
    }
    const auto argument = std::ranges::find(row->arguments, key, &kinfolio::commands::ArgumentShape::key);
    if (argument == row->arguments.end()) {
        std::cerr << command << " has no argument " << key << '\n';
        return 1;
    }
    argument->key = new_key;
    std::ofstream(argv[4], std::ios::binary) << kinfolio::contract::contract_text(rows);
    return 0;
}
