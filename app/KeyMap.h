#pragma once

class QWidget;

namespace framequill {

class TMainForm;

// The keys the user times with, in one place. The main window's Alt keys (Text File, Video File, Save,
// Goto, Begin, Next, End) act in the video window too, on the main window's selected line and frame field:
// a click on the player's bar makes the video window the active one, and the stamps that follow must not
// be lost.
void ShareMainWindowKeys(TMainForm& main, QWidget& videoWindow);

} // namespace framequill
