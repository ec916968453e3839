/*
 * Gives the button bar's enabled-state changes as lists of button and state pairs: full lists
 * after an open and a close, and after a press only the buttons that the action changes.
 */
#include "playback/ButtonRules.h"

namespace framequill {

ButtonStates ButtonsAfterOpen(bool hasPictures) {
    return {{MPBtnType::btPlay, true},       {MPBtnType::btPause, false}, {MPBtnType::btStop, false},
            {MPBtnType::btNext, true},       {MPBtnType::btPrev, true},   {MPBtnType::btStep, hasPictures},
            {MPBtnType::btBack, hasPictures}};
}

ButtonStates ButtonsAfterClose() {
    return {{MPBtnType::btPlay, false}, {MPBtnType::btPause, false}, {MPBtnType::btStop, false},
            {MPBtnType::btNext, false}, {MPBtnType::btPrev, false},  {MPBtnType::btStep, false},
            {MPBtnType::btBack, false}};
}

ButtonStates ButtonsAfter(MPBtnType pressed) {
    switch (pressed) {
    case MPBtnType::btPlay:
        return {{MPBtnType::btPlay, false}, {MPBtnType::btPause, true}, {MPBtnType::btStop, true}};
    case MPBtnType::btPause:
        // Pause and Stop are not listed, so they keep their states, and Stop stays enabled from
        // playing.
        return {{MPBtnType::btPlay, true}};
    default:
        return {{MPBtnType::btPlay, true}, {MPBtnType::btPause, false}, {MPBtnType::btStop, false}};
    }
}

} // namespace framequill
