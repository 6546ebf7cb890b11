// The texts of --help and --version. They are made at build time from
// docs/man/clivora-cli.txt, the source of the man page too.
#pragma once

#include <optional>
#include <string_view>

namespace clivora::cli {

// Every command's usage, the commands and the general options.
std::string_view GeneralHelp();
// "clivora-cli (Clivora) VERSION".
std::string_view VersionText();
// The usage, description and options of one command; nullopt for an unknown command.
std::optional<std::string_view> CommandHelp(std::string_view command);
// Only the usage lines of one command, or of every command for an unknown one.
std::string_view CommandUsage(std::string_view command);

// A usage error: "clivora-cli COMMAND: REASON", the command's usage lines and
// where to find more, on standard error. Returns the status of a usage error, 2.
int ShowUsageError(std::string_view command, std::string_view reason);

}  // namespace clivora::cli
