// The on-screen information drawn over the 3D view.
#pragma once

// Health and air bars, the ammunition text and the pick-up display of the frame.
void DrawGameInfo();
