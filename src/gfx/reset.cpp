/*
 * Calls each graphics stage's reset in turn: sprites, graphics, textures.
 */
#include "gfx/reset.h"

#include "gfx/graphics.h"
#include "gfx/sprites.h"
#include "gfx/textures.h"

void Gfx_Reset() {
    Gfx_ResetSprites();
    Gfx_ResetGraphics();
    Gfx_ResetTextures();
}
