// The velocity analysis (main menu F8, CDP files): its parameter form and
// its screen of three panels side by side (the supergather as recorded, the
// semblance spectrum with the picks, the gather after moveout with the
// picks), the picks' interval velocities, and the keys that pick.
#pragma once

#include "qlook/app/velocity_session.h"

namespace qlook {

// The parameter form; F4 checks everything, then opens the screen.
void velocity_menu();

// The screen over an opened session at a location, until Esc; every
// location left with changed picks is saved first.  Leaves text mode.
void velocity_screen(VelocitySession& session);

// The screen's geometry (EGA, 640 x 350): the panels span pixel rows kTop
// to kTop + kHeight - 1, time 0 at kTop and the record length at the
// bottom; the spectrum spans columns kSpectrumX to kSpectrumX +
// kSpectrumWidth - 1, vmin at the left and vmax at the right.
namespace velocity_layout {
inline constexpr int kTop = 42;
inline constexpr int kHeight = 280;
inline constexpr int kGatherX = 40;
inline constexpr int kGatherWidth = 112;
inline constexpr int kSpectrumX = 160;
inline constexpr int kSpectrumWidth = 192;
inline constexpr int kMoveoutX = 360;
inline constexpr int kMoveoutWidth = 112;
inline constexpr int kListColumn = 60;
}  // namespace velocity_layout

}  // namespace qlook
