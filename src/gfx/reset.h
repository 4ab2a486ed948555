#pragma once

// Empties every table of the graphics stages and the sprite palette choice,
// as at program start.
void Gfx_Reset();
