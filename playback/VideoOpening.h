#pragma once

#include "media/FrameIndex.h"
#include "media/OpenedVideo.h"

#include <string>

namespace framequill {

class MpvSession;

// Opens a file in the session, paused on its first picture, and reads every picture's time, telling
// `progress` how far the reading is. Throws EMCIDeviceError with the message for the user; the session
// then holds nothing.
OpenedVideo OpenVideo(MpvSession& session, const std::string& fileName, const FrameIndex::Progress& progress);

} // namespace framequill
