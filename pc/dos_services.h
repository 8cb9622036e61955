// DOS and BIOS services of the stand-in machine over its local clock:
//   INT 21h 2Ah get date (CX year, DH month, DL day, AL weekday), 2Bh set date,
//           2Ch get time (CH hour, CL minute, DH second, DL hundredths), 2Dh set time;
//           the sets answer AL = 0, or FFh for a date or time that does not exist;
//           35h get vector AL: ES:BX = its real-mode segment:offset from the table at 0:0
//           (our flat model has no protected-mode reflectors, so a caller that looks at
//           the routine's first byte reads the real one);
//   INT 1Ah 02h read the real-time clock's time (CH hours, CL minutes, DH seconds, in
//           BCD), 03h set it, 04h read its date (CH century, CL year, DH month, DL day,
//           in BCD), 05h set it; a set with digits that are not BCD or name no real date
//           returns carry and changes nothing.
// Both views share the one local clock, so a set through either is seen by both. Other
// functions of these vectors return carry. INT 23h and 24h need nothing here: their
// protected-mode vectors only hold what the game installs.
#pragma once

namespace pc {

void InstallDosServices();

}  // namespace pc
