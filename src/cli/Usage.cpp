/*
 * Reports a usage error on stderr and returns 2, which callers pass on as the exit status.
 */
#include <iostream>

#include "HelpText.h"

namespace clivora::cli {

int ShowUsageError(std::string_view command, std::string_view reason) {
    std::cerr << "clivora-cli" << (command.empty() ? "" : " ") << command << ": " << reason << "\n"
              << CommandUsage(command) << "Try 'clivora-cli " << command
              << (command.empty() ? "" : " ") << "--help' for more.\n";
    return 2;
}

}  // namespace clivora::cli
