#pragma once

#include "app/About.h"
#include "app/GlyphButton.h"
#include "app/Main.h"
#include "app/Program.h"
#include "app/ScriptModel.h"
#include "playback/Videoform.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace framequill::testing {

// Real input through the X server, as a user's keys and clicks arrive: xdotool runs beside the event loop,
// so that the program sees each event when the server sends it.
inline void Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    QTRY_COMPARE_WITH_TIMEOUT(xdotool.state(), QProcess::NotRunning, 10000);
}

inline void ClickAt(QPoint global, int button = 1) {
    Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click",
             QString::number(button)});
}

// A state folder of the test's own: no recovery journal of one test is offered in another, and none is
// left among the user's; nor any cache of a video's cuts.
class OwnStateFolder {
public:
    OwnStateFolder() {
        qputenv("XDG_STATE_HOME", folder_.path().toUtf8());
        qputenv("XDG_CACHE_HOME", (folder_.path() + "/cache").toUtf8());
    }
    QString Path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

// What an error box showed.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};

// Runs action and answers every message box it brings up with OK, or with the button of the given text
// where there is one; returns what the boxes showed.
inline std::vector<BoxSeen> AnswerBoxes(const std::function<void()>& action, const QString& answer = {}) {
    std::vector<BoxSeen> seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back(
                {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
            QAbstractButton* chosen = box->button(QMessageBox::Ok);
            for (QAbstractButton* button : box->buttons())
                if (QString(button->text()).remove('&') == answer)
                    chosen = button;
            chosen->click();
        }
    });
    poll.start();
    action();
    QTest::qWait(60);
    return seen;
}

// Runs action and answers the first message box it brings up with a key through the X server, as the
// user's keyboard does; a box the key leaves open is closed (and counted) so that the test goes on.
struct KeyedBox {
    std::optional<BoxSeen> seen;
    bool leftOpen = false;
};
inline KeyedBox AnswerBoxWithKey(const std::function<void()>& action, const QString& key) {
    KeyedBox result;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow())
            return;
        if (result.seen) {
            result.leftOpen = true;
            box->reject();
            return;
        }
        result.seen =
            BoxSeen{box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())};
        Xdotool({"key", key});
        poll.setInterval(2000);
    });
    poll.start();
    action();
    QTest::qWait(60);
    return result;
}

// Answers the program's file dialogs from a list, and keeps what each was asked.
class ScriptedDialogs {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<DialogRequest> requests;

    DialogRunner Runner() {
        return [this](const DialogRequest& request) {
            requests.push_back(request);
            if (answers.empty())
                return std::optional<std::string>();
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

} // namespace framequill::testing
