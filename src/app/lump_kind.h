#pragma once

// What a lump of the output IWAD holds, for a front end that shows the
// pictures a conversion made (the page's gallery): each picture by the kind
// of record it was made from; markers, palettes, maps, music, text and the
// rest are Other.

#include <cstdint>

namespace app {

enum class LumpKind : uint8_t {
    Other,
    Sprite,          // a normal sprite, between S_START and S_END
    Texture,         // between T_START and T_END
    Graphic,         // a row of the graphics table: full-screen pictures and skies
    HudSprite,       // a row of the HUD sprites' table
    ContentPicture,  // a picture of the Content files, between G_START and G_END
};

}  // namespace app
