// The command processor of the virtual PC. qlook asks "\command.com" to run
// a command tail such as "/ccls" or "/ccopy a.dat  b.dat"; here the program
// carries those commands out itself, so no name typed into a form ever
// reaches a shell.
//
//   cls            clears the screen and homes the cursor
//   echo off / on  accepted, nothing to do
//   echo text      writes the text and a line end
//   copy a b       copies file a onto file b (b may name a folder); DOS names
//
// Returns -1 when the program is not the command processor or the tail is
// not a "/c" tail, 0 on success, 1 when the command fails or is unknown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qlook {

class VirtualPc;

int run_command(VirtualPc& pc, std::string_view program, std::string_view tail);

// Copies one file onto another, both DOS names; 0 on success, 1 when the
// source is missing, both are the same file, or writing fails. The target is
// replaced only once the whole copy is written, and only when it holds at
// least `expected` bytes and all the source held when the copy opened it;
// a source cut shorter fails, with the reason in `why` (when given).
int copy_file(std::string_view from, std::string_view to, int64_t expected = -1,
              std::string* why = nullptr);

}  // namespace qlook
