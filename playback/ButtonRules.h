#pragma once

#include "playback/PlayerTypes.h"

#include <utility>
#include <vector>

namespace framequill {

// The buttons of the player's bar whose enabled state changes, each with its new state.
using ButtonStates = std::vector<std::pair<MPBtnType, bool>>;

// After an open: every button but Pause and Stop, the picture steps only for a medium with pictures.
ButtonStates ButtonsAfterOpen(bool hasPictures);
// After a close: none.
ButtonStates ButtonsAfterClose();
// After a button's action: Play greys itself and offers Pause and Stop; Pause offers Play again; any
// other leaves the medium still, with Play offered and Pause and Stop greyed.
ButtonStates ButtonsAfter(MPBtnType pressed);

} // namespace framequill
