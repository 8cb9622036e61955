// The VGA's own registers: the DAC (palette into the adapter), the sequencer, graphics,
// attribute and CRT controller registers, and the input status register whose vertical
// retrace bit follows machine time at the mode's refresh rate (70 Hz for the BIOS modes,
// 60 Hz for VESA modes). Under the virtual clock each status read takes a little machine
// time, so a loop waiting for the retrace ends as it did on the real card.
#pragma once

#include <cstdint>

namespace pc {

void InstallVga();

uint8_t VgaSequencer(uint8_t index);
uint8_t VgaGraphics(uint8_t index);

// The registers a BIOS mode set leaves: for text, odd/even addressing with the text page at
// B8000 (the font plane is then out of reach at A0000); for graphics, the window at A0000.
void VgaLoadModeRegisters(bool text);

// In text mode the window at A0000 reaches the font plane (plane 2) only while the
// sequencer and graphics controller say so: odd/even off, memory at A0000, and plane 2
// chosen for reading (graphics 4) or writing (sequencer 2). Otherwise it reaches no plane
// at all: reads give nothing of the font and writes are lost.
bool VgaFontPlaneMapped();

// The character generator takes its glyphs from the font plane (the first 16 bytes of each
// 32-byte slot at the start of video memory); it does so whenever the graphics controller
// maps the text page back in, and when the BIOS loads a font.
void LatchTextFont();

// True while the beam is in vertical retrace at machine time now.
bool InVerticalRetrace();

}  // namespace pc
