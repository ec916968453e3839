/*
 * Builds the program's windows and publishes each through its global pointer: the main window
 * first, as the video window's callback writes its frame field, then the video window, the key map
 * joining both, and About; the destructor frees them in reverse.
 */
#include "Program.h"

#include "About.h"
#include "KeyMap.h"
#include "Main.h"
#include "playback/Videoform.h"

namespace framequill {

Program::Program() {
    FirstActivation = true;
    main_ = std::make_unique<TMainForm>();
    MainForm = main_.get();
    TMainForm* mainForm = main_.get();
    video_ =
        std::make_unique<TFormVideo>([mainForm](const std::string& text) { mainForm->SetFrameText(text); });
    FormVideo = video_.get();
    main_->AttachVideoWindow(*video_);
    new KeyMap(*main_, *video_);
    about_ = std::make_unique<TFormAbout>();
    FormAbout = about_.get();
    main_->AttachAbout(*about_);
}

Program::~Program() {
    about_.reset();
    FormAbout = nullptr;
    video_.reset();
    FormVideo = nullptr;
    main_.reset();
    MainForm = nullptr;
}

void Program::Show() {
    main_->ShowCentred();
}

} // namespace framequill
