// The picture of the drag cursor, shared by the backends that draw it themselves.
#pragma once

#include <array>

namespace tk {

// The drag cursor has no system counterpart: an arrow carrying a small page.
// 'X' black, '.' white, anything else transparent; the hot spot is the arrow's tip.
inline constexpr std::array<const char*, 26> DragCursorPicture = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
    "         XXXXXXXXXXXXX",
    "         X...........X",
    "         X.XXXXXXX...X",
    "         X...........X",
    "         X.XXXXXXXXX.X",
    "         X...........X",
    "         X.XXXXX.....X",
    "         X...........X",
    "         XXXXXXXXXXXXX",
};

}  // namespace tk
