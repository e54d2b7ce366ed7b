// The warning card a show that flashes starts with (assets::ShowContent::flashes): five
// seconds of black with a warning in the built-in font, before the show's frame 0 and its
// music, so a viewer who must not see flashing lights can look away or leave. Every player
// shows the same card, drawn here; a key or a click skips it, Escape still quits.
#pragma once

#include <cstdint>

#include "assets/show.h"
#include "gfx/surface.h"

namespace intro {

constexpr int32_t kWarningCardFrames = 300;  // 5 s at 60 frames a second

// The card's lines, top to bottom; an empty line is a gap.
constexpr const char* kWarningCardLines[] = {"WARNING:", "THIS SHOW HAS", "FLASHING LIGHTS", "", "PRESS A KEY", "TO SKIP"};

// Whether show starts with the card: a show that flashes, never the built-in choreography (null).
bool showsWarningCard(const assets::ShowContent* show);

// Makes frame kFrameWidth x kFrameHeight and draws the card into it: black, each line
// centred in the built-in font. The card does not move, so it is drawn once. False when a
// surface cannot be allocated.
bool drawWarningCard(gfx::Surface& frame);

}  // namespace intro
