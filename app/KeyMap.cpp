#include "KeyMap.h"

#include "GlyphButton.h"
#include "Main.h"

#include <QShortcut>

namespace framequill {

void ShareMainWindowKeys(TMainForm& main, QWidget& videoWindow) {
    for (GlyphButton* button : {main.bttTxtFile, main.bttVideoFile, main.bttSave, main.bttGoto,
                                main.bttMarkBeginning, main.bttMarkNext, main.bttMarkEnd}) {
        auto* shortcut = new QShortcut(button->shortcut(), &videoWindow);
        // At once, as the button's own key does; a greyed button ignores the click.
        QObject::connect(shortcut, &QShortcut::activated, button, [button] { button->click(); });
    }
}

} // namespace framequill
