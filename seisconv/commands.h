// The sub-commands of seisconv, each given its arguments after the
// sub-command's name; each returns the exit status (0 done, 1 refused or
// failed with a message on standard error, 2 a usage error).
#pragma once

#include <string>
#include <vector>

namespace seisconv {

int run_info(const std::vector<std::string>& args);
int run_import(const std::vector<std::string>& args);
int run_export(const std::vector<std::string>& args);

// The usage text: the manual's page docs/programs/seisconv.md.
const char* usage_text();

// Prints "seisconv: what" on standard error.
void report(const std::string& what);

}  // namespace seisconv
