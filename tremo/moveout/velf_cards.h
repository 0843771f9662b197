// The VELF data cards of an operation that takes velocity functions (*NMOT,
// *MIGR): a silent pass checks the cards' names, field counts and CDP order
// and counts the functions, then the listed pass reads the pairs.  A card
// with the CDP of the card before continues that function.  Times stay in ms
// as read.
#pragma once

#include <vector>

#include "dsp/velocity.h"

struct RunContext;

// `operation` names the operation in "Invalid procedure data card for ...",
// `no_function` in "No velocity function for ...".
std::vector<seis::nmo::VelocityFunction> read_velf_cards(RunContext& ctx, const char* operation,
                                                         const char* no_function);

// Lists the functions under their heading in the list file, as *NMOT and
// *MIGR print them.
void list_velf_functions(const std::vector<seis::nmo::VelocityFunction>& functions);
