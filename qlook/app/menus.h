// The interactive frame: main menu, sub-menus, parameter screens and help.
#pragma once

namespace qlook {

// Runs the main menu until Esc; `files_chosen` is the state it starts in.
void main_loop(bool files_chosen);

// Draws the filter parameter screen (text mode).
void draw_filter_screen();

// Draws the decon parameter screen (text mode).
void draw_decon_screen();

// The help pager over the help file.
void help_pager();

}  // namespace qlook
