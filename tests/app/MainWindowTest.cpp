/*
 * Drives the whole program through Qt Test as a user would: each private slot builds a fresh
 * Program, acts through QTest events or real X-server input, and checks windows, files on disk and
 * the file dialogs asked for. init gives every test its own state folder and an empty
 * ScriptedDialogs, whose Runner startWithoutSplash installs so that file dialogs answer from a
 * queue and record each request; cleanup destroys the program after each test. Tests of the
 * platform's own file dialog drive it from timers that fire while RunQtFileDialog waits in its
 * modal loop. main builds framequill::Application before qExec, so every test runs inside it.
 */
#include "AppFixture.h"

#include "app/Application.h"
#include "app/ErrorDisplay.h"
#include "app/IntervalTimer.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <sys/resource.h>

using namespace framequill;
using namespace framequill::testing;

namespace {

// Reads the whole file as raw bytes, so that CR LF pairs are compared exactly as written; a file
// that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The designed places below lie 4 pixels left of and above the geometries the controls report;
// this shift lines the two up, e.g. a control reported at (108, 6) compares as (104, 2).
QRect InnerGeometry(QWidget* control) {
    return control->geometry().translated(-4, -4);
}

} // namespace

// The splash runs in a nested event loop; a timer watches the windows from inside it.
struct StartWatch {
    // Milliseconds since the watch was built, before Show, so that all times share one origin.
    QElapsedTimer clock;
    // Each time is -1 until the poll first sees its change, and is then set only once.
    qint64 aboutShown = -1, aboutGone = -1, videoShown = -1;
    // videoWhileSplash turns true if any single poll saw both windows up; splashWasModal is
    // sampled only at the poll that first sees the splash.
    bool videoWhileSplash = false, splashWasModal = false;
    // A timer still fires inside the splash's nested event loop, which is what lets the watch see
    // the windows while Show has not yet returned.
    QTimer poll;
    StartWatch() {
        clock.start();
        // Every time recorded is only as fine as this 5 ms interval.
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // Either window may not exist yet, so each pointer is checked before it is asked
            // whether it is visible.
            const bool about = FormAbout && FormAbout->isVisible();
            const bool video = FormVideo && FormVideo->isVisible();
            if (about && aboutShown < 0) {
                aboutShown = clock.elapsed();
                splashWasModal = QApplication::activeModalWidget() == FormAbout;
            }
            // aboutGone is set only after aboutShown, so a splash not yet shown never counts as
            // gone.
            if (!about && aboutShown >= 0 && aboutGone < 0)
                aboutGone = clock.elapsed();
            if (video && videoShown < 0)
                videoShown = clock.elapsed();
            // Stays true once set, so a single overlapping poll fails the test.
            videoWhileSplash |= about && video;
        });
        poll.start();
    }
};

// Records the addresses that the about window asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every address handed to open, in the order the desktop services passed them.
    QList<QUrl> opened;
public slots:
    // A slot, since setUrlHandler is given this object and the method's name "open" and invokes it
    // by that name.
    void open(const QUrl& url) { opened << url; }
};

// One object serves every test slot; Qt Test calls init before each slot and cleanup after it.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> program_;
    // Reset in init, so answers queued or requests recorded in one test never reach the next.
    ScriptedDialogs dialogs_;
    // Optional so that init can replace it: emplace destroys the previous folder first, then the
    // new one points the XDG variables at a fresh temporary folder before the program starts.
    std::optional<OwnStateFolder> state_;
    // One folder for the whole run; tests give their files distinct names within it.
    QTemporaryDir folder_;

    // A path inside the shared temporary folder, as the program's string type.
    std::string path(const char* name) const { return folder_.filePath(name).toStdString(); }

    // The program as the user finds it once the splash is over.
    void startWithoutSplash() {
        // Clearing FirstActivation before Show is what leaves the splash out; the start-up test
        // checks that a real start clears it too.
        program_ = std::make_unique<Program>();
        FirstActivation = false;
        // Installed before the window shows, so that no click or key can reach a real dialog.
        MainForm->SetDialogRunner(dialogs_.Runner());
        program_->Show();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
    }

    // The answer is queued first in line order, so a load run after earlier unanswered dialogs
    // would take the older answer; each test keeps its queue in step with its clicks.
    void load(const std::string& file) {
        dialogs_.answers.push_back(file);
        QTest::mouseClick(MainForm->bttTxtFile, Qt::LeftButton);
    }

private slots:
    void init() {
        // Runs before every slot, so no test sees another's recovery journal or cache.
        state_.emplace();
        dialogs_ = {};
    }
    // Destroying the program after each slot means the next test builds its windows anew.
    void cleanup() { program_.reset(); }

    void startUpShowsTheSplashThenTheVideoWindowDocked() {
        program_ = std::make_unique<Program>();
        // Nothing is shown until Show; the watch therefore starts from a state with all three
        // windows hidden.
        QVERIFY(!MainForm->isVisible() && !FormVideo->isVisible() && !FormAbout->isVisible());
        // Built before Show so that its poll is running when the splash's nested loop begins.
        StartWatch watch;
        program_->Show();
        // The splash stays until its timer ends it, however long that takes here.
        QTRY_VERIFY_WITH_TIMEOUT(FormVideo->isVisible(), 30000);
        QTRY_VERIFY(watch.aboutGone >= 0);
        QVERIFY(watch.aboutShown >= 0);
        QVERIFY(watch.splashWasModal);
        QVERIFY(!watch.videoWhileSplash);
        // The splash must have stayed up for at least 1900 ms by the watch's 5 ms polling; the
        // message prints the time measured.
        QVERIFY2(watch.aboutGone - watch.aboutShown >= 1900,
                 qPrintable(QString::number(watch.aboutGone - watch.aboutShown)));
        // A real start clears the flag that startWithoutSplash clears by hand.
        QVERIFY(!FirstActivation);

        const QRect main = MainForm->frameGeometry();
        // Docked means the video window's frame starts at the main frame's right edge, level with
        // its top: a main frame at (100, 50) and 395 wide puts the video at (495, 50).
        QTRY_COMPARE(FormVideo->frameGeometry().topLeft(), QPoint(main.left() + main.width(), main.top()));
        // Centred on the desktop, by its outer size.
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        // The main window's outer frame is centred within 8 pixels across and 20 pixels down.
        QVERIFY(std::abs(main.center().x() - desktop.center().x()) <= 8);
        QVERIFY(std::abs(main.center().y() - desktop.center().y()) <= 20);

        // Going to the video window and back shows no second splash.
        FormVideo->activateWindow();
        QTRY_VERIFY(FormVideo->isActiveWindow());
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        // Waits so that a second splash, were one triggered by the activation, would have time to
        // appear.
        QTest::qWait(100);
        QVERIFY(!FormAbout->isVisible());
    }

    // Once the splash has gone and the video window is up beside it, the keys belong to the main window:
    // the user's first Alt+T opens the text file dialog.
    void afterTheSplashTheMainWindowHasTheKeys() {
        program_ = std::make_unique<Program>();
        MainForm->SetDialogRunner(dialogs_.Runner());
        program_->Show();
        // Polls until the splash is gone and the video window is up, for as long as 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(FormVideo->isVisible() && !FormAbout->isVisible(), 30000);
        // However late the window manager's answers to the showing come.
        QTest::qWait(1000);
        // Only after the second's wait is the active window checked, so that late activation by
        // the window manager is already settled.
        QVERIFY(MainForm->isActiveWindow());
        Xdotool({"key", "alt+t"});
        QTRY_COMPARE(dialogs_.requests.size(), std::size_t(1));
        // The dialog asked for is the text file one, told apart by its filter.
        QVERIFY(dialogs_.requests.front().filter.starts_with("Text files"));
    }

    void clickingTheSplashPictureEndsItAtOnce() {
        program_ = std::make_unique<Program>();
        StartWatch watch;
        QTimer click;
        // Polls every 50 ms until the splash is up, clicks the picture once inside it and stops,
        // so later showings are not clicked.
        QObject::connect(&click, &QTimer::timeout, [&] {
            if (FormAbout->isVisible()) {
                QTest::mouseClick(FormAbout->Image1, Qt::LeftButton, {}, QPoint(150, 150));
                click.stop();
            }
        });
        click.start(50);
        program_->Show();
        QTRY_VERIFY(FormVideo->isVisible());
        QTRY_VERIFY(watch.aboutGone >= 0);
        // Ended by the click, the splash lasts under a second instead of its full countdown.
        QVERIFY2(watch.aboutGone - watch.aboutShown < 1000,
                 qPrintable(QString::number(watch.aboutGone - watch.aboutShown)));
    }

    void controlsStartWhereDesignedAndFollowTheirAnchors() {
        startWithoutSplash();
        struct Place {
            QWidget* control;
            QRect start;
            // The four numbers are 0 or 1 multipliers of the size change; e.g. bttSave moves right
            // by the change in width and lbTxt grows by both changes.
            int growsRight; // 1 when its right side follows the window's width, 0 when it stays
            int movesRight; // 1 when it moves with the right edge
            int growsDown;
            int movesDown;
        };
        const Place places[] = {
            {MainForm->edTxtFile, {104, 2, 209, 21}, 1, 0, 0, 0},
            {MainForm->lbTxt, {0, 64, 385, 341}, 1, 0, 1, 0},
            {MainForm->edVideoFile, {104, 34, 281, 21}, 1, 0, 0, 0},
            {MainForm->edFrameNumber, {0, 414, 89, 21}, 0, 0, 0, 1},
            {MainForm->bttTxtFile, {0, 0, 97, 25}, 0, 0, 0, 0},
            {MainForm->bttVideoFile, {0, 32, 97, 25}, 0, 0, 0, 0},
            {MainForm->bttGoto, {96, 412, 57, 25}, 0, 0, 0, 1},
            {MainForm->bttMarkNext, {248, 412, 65, 25}, 0, 1, 0, 1},
            {MainForm->bttSave, {320, 0, 67, 25}, 0, 1, 0, 0},
            {MainForm->bttMarkEnd, {320, 412, 65, 25}, 0, 1, 0, 1},
            {MainForm->bttMarkBeginning, {176, 412, 65, 25}, 0, 1, 0, 1},
        };
        // Every place in the table assumes this designed size of 395 by 445.
        QCOMPARE(MainForm->size(), QSize(395, 445));
        for (const auto& place : places)
            QCOMPARE(InnerGeometry(place.control), place.start);

        // Each change is applied to the designed size, not added to the last: first 100 wider and
        // 50 taller, then 30 wider and 200 lower. With (30, -200), lbTxt's start (0, 64, 385, 341)
        // becomes (0, 64, 415, 141), and bttSave's (320, 0, 67, 25) moves to (350, 0, 67, 25).
        for (const QSize change : {QSize(100, 50), QSize(30, -200)}) {
            MainForm->resize(QSize(395, 445) + change);
            // QTRY because the resize takes effect only once the event loop has run.
            QTRY_COMPARE(MainForm->size(), QSize(395, 445) + change);
            for (const auto& place : places) {
                const QRect expected(place.start.x() + place.movesRight * change.width(),
                                     place.start.y() + place.movesDown * change.height(),
                                     place.start.width() + place.growsRight * change.width(),
                                     place.start.height() + place.growsDown * change.height());
                QCOMPARE(InnerGeometry(place.control), expected);
            }
        }
        // Never narrower than it starts, never lower than 200 pixels with its frame.
        QCOMPARE(MainForm->minimumWidth(), 395);
        // minimumHeight counts the window without its frame, so the frame's extra height is added
        // back to reach 200.
        QCOMPARE(MainForm->minimumHeight() + MainForm->frameGeometry().height() - MainForm->height(), 200);
    }

    void tabGoesThroughTheControlsInTheirOrderSkippingDisabledOnes() {
        startWithoutSplash();
        // The first text field has the focus when the window comes up.
        QTRY_COMPARE(QApplication::focusWidget(), MainForm->edTxtFile);
        // Goto and the three mark buttons are absent since they are disabled; the last Tab wraps
        // round to the first field.
        const QWidget* expected[] = {MainForm->lbTxt,      MainForm->edVideoFile,  MainForm->edFrameNumber,
                                     MainForm->bttTxtFile, MainForm->bttVideoFile, MainForm->bttSave,
                                     MainForm->edTxtFile};
        for (const QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void acceleratorsClickEnabledButtonsOnly() {
        startWithoutSplash();
        // Three dialogs are expected and each is cancelled.
        dialogs_.answers = {std::nullopt, std::nullopt, std::nullopt};
        QTest::keyClick(MainForm, Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(dialogs_.requests.size(), std::size_t(1));
        QCOMPARE(dialogs_.requests.back().filter, std::string("Text files (*.txt, *.sub)|*.TXT;*.SUB;"));
        QTest::keyClick(MainForm, Qt::Key_V, Qt::AltModifier);
        QTRY_COMPARE(dialogs_.requests.size(), std::size_t(2));
        QVERIFY(dialogs_.requests.back().filter.starts_with("Video files (*.avi, *.mpg, "));
        QTest::keyClick(MainForm, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(dialogs_.requests.size(), std::size_t(3));
        QVERIFY(dialogs_.requests.back().save);
        // With no text file loaded, the save dialog proposes a name that is only the extension.
        QCOMPARE(dialogs_.requests.back().fileName, std::string(".sub"));
        // These accelerators belong to disabled buttons; the 150 ms waits give any dialog they
        // opened time to be recorded, and none may be.
        for (const auto key : {Qt::Key_G, Qt::Key_B, Qt::Key_N, Qt::Key_E}) {
            QTest::keyClick(MainForm, key, Qt::AltModifier);
            QTest::qWait(150);
        }
        QCOMPARE(dialogs_.requests.size(), std::size_t(3));
        QVERIFY(!MainForm->bttGoto->isEnabled() && !MainForm->bttMarkBeginning->isEnabled());
    }

    void loadingNormalisesAndSavingWritesCrLfUnderTheProposedName() {
        startWithoutSplash();
        const std::string text = path("movie.txt");
        // One line of each ending: CR LF, LF, an empty line, a lone CR in the middle, and a last
        // line with no ending.
        std::ofstream(text, std::ios::binary) << "Hello\r\n{10}{20}World\n\n {x\rlast";
        load(text);
        QCOMPARE(MainForm->edTxtFile->text().toStdString(), text);
        // Every line without its own pair of braces at its start gains an empty pair; " {x" gains
        // one too, since its braces do not open the line, and the lone CR splits it from "last".
        QCOMPARE(MainForm->Script().Lines(),
                 (Script{"{}{}Hello", "{10}{20}World", "{}{}", "{}{} {x", "{}{}last"}));
        QVERIFY(!MainForm->lbTxt->selectionModel()->hasSelection());

        const std::string saved = path("elsewhere.sub");
        dialogs_.answers.push_back(saved);
        QTest::mouseClick(MainForm->bttSave, Qt::LeftButton);
        // The proposed name is the loaded file's path with ".sub" appended, here movie.txt.sub.
        QCOMPARE(dialogs_.requests.back().fileName, text + ".sub");
        // Every line is written with CR LF, the last one included.
        QCOMPARE(ReadFile(saved),
                 std::string("{}{}Hello\r\n{10}{20}World\r\n{}{}\r\n{}{} {x\r\n{}{}last\r\n"));

        // The proposal stays with the loaded file, not the name saved under; a cancelled save writes nothing.
        dialogs_.answers.push_back(std::nullopt);
        QTest::mouseClick(MainForm->bttSave, Qt::LeftButton);
        QCOMPARE(dialogs_.requests.back().fileName, text + ".sub");
        // The open dialog starts with the name chosen last.
        dialogs_.answers.push_back(std::nullopt);
        QTest::mouseClick(MainForm->bttTxtFile, Qt::LeftButton);
        // The open dialog's proposed name is the loaded file's, not the name saved under.
        QCOMPARE(dialogs_.requests.back().fileName, text);
        // The cancelled dialogs leave the five lines as they were.
        QCOMPARE(MainForm->Script().Lines().size(), std::size_t(5));
    }

    void aFailedLoadKeepsTheLinesAndShowsTheError() {
        startWithoutSplash();
        const std::string good = path("good.txt");
        std::ofstream(good) << "one\ntwo\n";
        load(good);
        const std::string missing = path("missing.txt");
        // The load of a file that does not exist runs inside AnswerBoxes, which clicks the error
        // box's OK.
        const auto boxes = AnswerBoxes([&] { load(missing); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].title, QString("Framequill"));
        QCOMPARE(boxes[0].text, QString::fromStdString("Cannot open file " + missing + "."));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].buttonCount, 1);
        // The path field shows the file asked for even though its load failed.
        QCOMPARE(MainForm->edTxtFile->text().toStdString(), missing);
        // The lines of the last good load stay.
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}one", "{}{}two"}));
        // The program carries on: the next load works.
        load(good);
        QCOMPARE(MainForm->edTxtFile->text().toStdString(), good);
    }

    void aFailedSaveShowsTheErrorAndLeavesTheOldFile() {
        startWithoutSplash();
        const std::string folderTarget = folder_.path().toStdString();
        // A folder is given as the save target, so the file cannot be created.
        dialogs_.answers.push_back(folderTarget);
        const auto boxes = AnswerBoxes([&] { QTest::mouseClick(MainForm->bttSave, Qt::LeftButton); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QString::fromStdString("Cannot create file " + folderTarget + "."));

        // A file-size limit stops the save, not the program.
        const std::string text = path("long.txt"), target = path("long.sub");
        // One line of 100000 characters; with its prefix of four characters it is 100004 long.
        std::ofstream(text) << std::string(100000, 'x');
        std::ofstream(target) << "precious\r\n";
        load(text);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        // Files this process writes may grow to 4096 bytes only, far less than the save needs, so
        // the write fails partway.
        const rlimit small{4096, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        dialogs_.answers.push_back(target);
        const auto limited = AnswerBoxes([&] { QTest::mouseClick(MainForm->bttSave, Qt::LeftButton); });
        // The old limit is restored before any check, so a failing check cannot leave the limit on
        // for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &before);
        QCOMPARE(limited.size(), std::size_t(1));
        QCOMPARE(limited[0].text, QString("Stream write error."));
        // The file saved over keeps its old bytes.
        QCOMPARE(ReadFile(target), std::string("precious\r\n"));
        QCOMPARE(MainForm->Script().Lines().front().size(), std::size_t(100004));
        // No file whose name starts with a dot is left in the folder after the failed save.
        QVERIFY(QDir(folder_.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void errorTextsGetOneFinalFullStop() {
        // A stop is added unless the text already ends in a full stop, a comma or a space; a slash
        // gets one, and empty text stays empty.
        const std::pair<std::string, std::string> cases[] = {
            {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
            {"Stream write error", "Stream write error."},
            {"Ends in a stop.", "Ends in a stop."},
            {"Ends in a comma,", "Ends in a comma,"},
            {"Ends in a space ", "Ends in a space "},
            {"Ends in a slash/", "Ends in a slash/."},
            {"", ""},
        };
        for (const auto& [message, shown] : cases)
            QCOMPARE(WithFinalFullStop(message), shown);
    }

    void theVideoWindowFollowsTheMainWindow() {
        startWithoutSplash();
        MainForm->move(40, 60);
        QTRY_COMPARE(MainForm->frameGeometry().topLeft(), QPoint(40, 60));
        const QRect main = MainForm->frameGeometry();
        // Moving the main window to (40, 60) brings the video window's frame to (40 plus the main
        // frame's width, 60).
        QTRY_COMPARE(FormVideo->frameGeometry().topLeft(), QPoint(main.left() + main.width(), main.top()));
        // Moved on its own, it stays where it was put until the main window moves again.
        FormVideo->move(700, 300);
        QTRY_COMPARE(FormVideo->frameGeometry().topLeft(), QPoint(700, 300));
        MainForm->resize(MainForm->width() + 50, MainForm->height());
        QTest::qWait(100);
        // A resize of the main window alone does not pull the moved video window back.
        QCOMPARE(FormVideo->frameGeometry().topLeft(), QPoint(700, 300));
        MainForm->move(80, 70);
        // The next move of the main window docks the video window again at its new right edge.
        QTRY_COMPARE(FormVideo->frameGeometry().topLeft(),
                     QPoint(80 + MainForm->frameGeometry().width(), 70));
    }

    void theListAloneHasTheAboutMenu() {
        startWithoutSplash();
        // The right click and then a context menu event both go to the list's viewport; the check
        // that follows asks only that the menu shows.
        QTest::mouseClick(MainForm->lbTxt->viewport(), Qt::RightButton, {}, QPoint(30, 30));
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(30, 30),
                                     MainForm->lbTxt->viewport()->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(MainForm->lbTxt->viewport(), &rightClick);
        QTRY_VERIFY(MainForm->PopupMenu1->isVisible());
        const QList<QAction*> items = MainForm->PopupMenu1->actions();
        // Seven items, in the order checked one by one below.
        QCOMPARE(items.size(), 7);
        QCOMPARE(items.front()->text(), QString("About"));
        // Beside it, the switch for the lines drawn over the video, on until the user turns it off, and
        // the export.
        QCOMPARE(items[1]->text(), QString("Show Subtitles"));
        QVERIFY(items[1]->isCheckable() && items[1]->isChecked());
        QCOMPARE(items[2]->text(), QString("Export..."));
        QCOMPARE(items[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        // Undo and redo, greyed while there is nothing to undo or redo.
        QCOMPARE(items[3]->text(), QString("Undo"));
        QCOMPARE(items[4]->text(), QString("Redo"));
        QVERIFY(!items[3]->isEnabled() && !items[4]->isEnabled());
        // The timing checks, a choice of rule sets.
        QCOMPARE(items[5]->text(), QString("Checks"));
        QStringList sets;
        for (QAction* set : items[5]->menu()->actions())
            sets << set->text() + (set->isChecked() ? " (chosen)" : "");
        QCOMPARE(sets,
                 (QStringList{"Netflix (English) (chosen)", "Netflix (other languages)", "Relaxed", "Off"}));
        // The commands that re-time many lines at once.
        QCOMPARE(items[6]->text(), QString("Re-time"));
        QStringList retiming;
        for (QAction* command : items[6]->menu()->actions())
            retiming << command->text() +
                            (command->shortcut().isEmpty() ? "" : " " + command->shortcut().toString());
        QCOMPARE(retiming,
                 (QStringList{"One Picture Later From Here F7", "One Picture Earlier From Here Shift+F7",
                              "Shift From Here...", "Sync From These Two Lines", "Close Short Gaps",
                              "Frames Counted At...", "Fix Timing Ctrl+F8", "Time From The Speech F9",
                              "Time From The Speech From Here Shift+F9", "Sync To Speech Ctrl+F9"}));
        MainForm->PopupMenu1->close();
        // From the keyboard the menu opens at the list's corner.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  MainForm->lbTxt->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(MainForm->lbTxt->viewport(), &menuKey);
        QTRY_VERIFY(MainForm->PopupMenu1->isVisible());
        // The keyboard's menu opens at the list's own top-left corner, not the viewport's, and not
        // where the event says.
        QCOMPARE(MainForm->PopupMenu1->pos(), MainForm->lbTxt->mapToGlobal(QPoint(0, 0)));
        MainForm->PopupMenu1->close();

        // A real right-click on the list's scroll bar.
        std::ofstream(path("many.txt")) << std::string(200, '\n');
        load(path("many.txt"));
        QScrollBar* bar = MainForm->lbTxt->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // Button 3 is the right button for xdotool; the click lands in the middle of the scroll
        // bar.
        ClickAt(bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() / 2)), 3);
        QTRY_VERIFY(MainForm->PopupMenu1->isVisible());
        MainForm->PopupMenu1->close();
    }

    // With nothing selected after a load, the first Down or Space selects the first line; Down then
    // goes on from there.
    void theFirstDownOrSpaceSelectsTheFirstLine() {
        startWithoutSplash();
        std::ofstream(path("three.txt")) << "one\ntwo\nthree\n";
        // Each key has its own pass, and each pass reloads so that it starts with nothing
        // selected.
        for (const char* key : {"Down", "space"}) {
            load(path("three.txt"));
            MainForm->lbTxt->setFocus();
            QTRY_VERIFY(MainForm->lbTxt->hasFocus());
            QVERIFY(!MainForm->lbTxt->selectionModel()->hasSelection());
            Xdotool({"key", key});
            // With nothing selected, value(0) gives an invalid index whose row is -1, so the check
            // waits until the first row is selected.
            QTRY_COMPARE(MainForm->lbTxt->selectionModel()->selectedRows().value(0).row(), 0);
            Xdotool({"key", "Down"});
            QTRY_COMPARE(MainForm->lbTxt->selectionModel()->selectedRows().value(0).row(), 1);
        }
    }

    // Escape, pressed as a user does, leaves the splash and the about window up.
    void escapeDoesNotCloseTheAboutWindow() {
        startWithoutSplash();
        bool upAfterEscape = false;
        // About1Click does not return while the window is up, so the checks run from a timer set
        // before it; the window is closed by FormClick at the end so that About1Click returns.
        QTimer::singleShot(400, [&] {
            Xdotool({"key", "Escape"});
            QTest::qWait(300);
            upAfterEscape = FormAbout->isVisible();
            FormAbout->FormClick();
        });
        MainForm->About1Click();
        QVERIFY(upAfterEscape);
    }

    // Clicks on the link, the labels and the outer ring leave the window up; the picture closes it.
    void aboutWindowClicks() {
        startWithoutSplash();
        UrlRecorder recorder;
        // Every file address the about window opens goes to the recorder instead of the desktop.
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        QTimer::singleShot(0, [] { QTest::mouseClick(FormAbout->Label2, Qt::LeftButton); });
        QTimer::singleShot(50, [] { QTest::mouseClick(FormAbout->Label1, Qt::LeftButton); });
        QTimer::singleShot(100, [] { QTest::mouseClick(FormAbout->Label3, Qt::LeftButton); });
        // The click at (0, 100) falls on the window's outer ring, outside its picture and labels.
        QTimer::singleShot(150, [] { QTest::mouseClick(FormAbout, Qt::LeftButton, {}, QPoint(0, 100)); });
        bool upAfterClicks = false;
        // The timer fires once the four clicks before it have landed, checks the window is still
        // up, and then closes it through its picture.
        QTimer::singleShot(300, [&] {
            upAfterClicks = FormAbout->isVisible();
            QTest::mouseClick(FormAbout->Image1, Qt::LeftButton, {}, QPoint(100, 100));
        });
        QElapsedTimer shown;
        shown.start();
        MainForm->About1Click();
        // Closed by the picture click after some 300 ms, well before the window's own countdown
        // would end it.
        QVERIFY(shown.elapsed() < 3000);
        QVERIFY(upAfterClicks);
        QDesktopServices::unsetUrlHandler("file");
        // Of the three labels clicked, exactly one opened an address, a local file ending in
        // index.html.
        QCOMPARE(recorder.opened.size(), 1);
        QVERIFY(recorder.opened.front().toLocalFile().endsWith("index.html"));
        QCOMPARE(FormAbout->size(), QSize(341, 224));
        QCOMPARE(FormAbout->Label3->text(), QString("v0.8"));
    }

    // A second showing soon after a first one that a click ended closes when the first countdown ends.
    void aboutShownAgainSoonAfterAClickEndsWithTheFirstCountdown() {
        startWithoutSplash();
        // The click ends the first showing after 300 ms; the second About1Click then shows the
        // window again at once.
        QTimer::singleShot(300, [] { FormAbout->FormClick(); });
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        MainForm->About1Click();
        MainForm->About1Click();
        const qint64 total = sinceFirst.elapsed();
        // Both showings together end about 6 seconds after the first began, not a full countdown
        // after the second: from 5900 ms up to just under 7500 ms is accepted.
        QVERIFY2(total >= 5900 && total < 6000 + 1500, qPrintable(QString::number(total)));
    }

    void aboutStaysInThePlaceOfItsFirstShowing() {
        startWithoutSplash();
        QTimer::singleShot(100, [] { FormAbout->FormClick(); });
        MainForm->About1Click();
        // Where the first showing put the window; the main window then moves by (120, 40) before
        // the second.
        const QPoint first = FormAbout->pos();
        MainForm->move(MainForm->x() + 120, MainForm->y() + 40);
        QTimer::singleShot(100, [] { FormAbout->FormClick(); });
        MainForm->About1Click();
        QCOMPARE(FormAbout->pos(), first);
    }

    // The timer rules the countdowns rest on, at short intervals.
    void timerIntervalsRestartOnlyWhenTheyChange() {
        int ticks = 0;
        // A 300 ms timer, enabled from the start, that counts its ticks.
        IntervalTimer timer(nullptr, 300, true, [&] { ++ticks; });
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(200);
        timer.SetInterval(300); // the same: the countdown goes on
        timer.SetEnabled(true); // already enabled: nothing
        // The first tick comes within 450 ms of the start, so the calls at 200 ms did not restart
        // the countdown.
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 2000);
        QVERIFY2(clock.elapsed() < 450, qPrintable(QString::number(clock.elapsed())));
        timer.SetEnabled(false);
        QTest::qWait(400);
        // No tick in 400 ms while disabled.
        QCOMPARE(ticks, 1);
        timer.SetEnabled(true);
        clock.restart();
        QTest::qWait(200);
        timer.SetInterval(500); // a new interval restarts the countdown
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 2, 2000);
        // Changed at 200 ms to 500, the tick comes at least 690 ms after enabling, 200 plus a full
        // new 500.
        QVERIFY2(clock.elapsed() >= 690, qPrintable(QString::number(clock.elapsed())));
    }

    // The platform's open dialog takes a typed name of a file that does not exist; the save dialog offers
    // no file types.
    void theOpenDialogAcceptsANameThatDoesNotExist() {
        const std::string typed = path("not-there.txt");
        // The timer fires inside RunQtFileDialog's modal loop, which is where the dialog can be
        // reached.
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters().size(), 1);
            QCOMPARE(dialog->findChild<QComboBox*>("fileTypeCombo")->currentText(),
                     QString("Text files (*.txt, *.sub)"));
            const QString filter = dialog->nameFilters().front();
            // The patterns are the space-separated words inside the filter's last parentheses,
            // without the closing one.
            const QStringList patterns =
                filter.mid(filter.lastIndexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
            for (const char* name : {"a.txt", "b.TXT", "c.Txt", "d.sub", "e.SuB"})
                QVERIFY2(QDir::match(patterns, name), name);
            for (const char* name : {"f.avi", "g.txt.bak", "htxt"})
                QVERIFY2(!QDir::match(patterns, name), name);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(QString::fromStdString(typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        const auto chosen =
            RunQtFileDialog(DialogRequest{false, "Text files (*.txt, *.sub)|*.TXT;*.SUB;", "", nullptr});
        QCOMPARE(chosen, std::optional<std::string>(typed));
    }

    // A typed name with double quotes in it is the name used, by the open and the save dialog alike; the
    // save dialog asks before it replaces that file, and no other file is touched.
    void aTypedNameWithQuotesIsTheNameUsed() {
        const std::string quoted = path("a \"quoted\" name.sub");
        // A file named like the part between the quotes: were the typed name split at its quotes,
        // this file would be chosen or touched.
        std::ofstream(path("quoted")) << "an unrelated file";
        QString asked;
        const auto typeQuoted = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // A nested timer answers Yes to a replace question, should the dialog ask one, and
            // keeps its text.
            QTimer::singleShot(300, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = box->text();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            name->setText(QString::fromStdString(quoted));
            QTest::keyClick(name, Qt::Key_Return);
        };
        // First an open, then two saves; each run writes the chosen file, so both saves find it
        // there and ask before replacing it.
        for (const bool save : {false, true, true}) {
            QTimer::singleShot(300, typeQuoted);
            const auto chosen = RunQtFileDialog(DialogRequest{save, "", "", nullptr});
            QCOMPARE(chosen, std::optional<std::string>(quoted));
            std::ofstream(quoted) << "saved before";
        }
        QCOMPARE(asked, QString("a \"quoted\" name.sub already exists.\nDo you want to replace it?"));
        std::ifstream unrelated(path("quoted"));
        QCOMPARE(std::string(std::istreambuf_iterator<char>(unrelated), {}),
                 std::string("an unrelated file"));
    }

    // The video dialog that the user's Alt+V opens lists the videos that phones, cameras and downloads
    // give, whatever the case of their names, and nothing else; its one filter names each extension once.
    void theVideoDialogListsTheCommonVideoFilesInAnyCase() {
        const QStringList videos = {"a.avi", "b.MPG", "c.mpeg", "d.mp4", "e.M4V", "f.mkv", "g.WebM",
                                    "h.mov", "i.ts",  "j.m2ts", "k.Wmv", "l.flv", "m.ogv"};
        const QStringList others = {"n.txt", "o.mp3", "p.mkv.part", "q.sub"};
        QTemporaryDir videoFolder;
        for (const QString& name : videos + others)
            QVERIFY(QFile(videoFolder.filePath(name)).open(QIODevice::WriteOnly));
        startWithoutSplash();
        // The scripted runner gives way to the real Qt dialog for this test.
        MainForm->SetDialogRunner(RunQtFileDialog);

        QStringList filters, listed;
        QString shown;
        QElapsedTimer inFolder;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // On the first poll with the dialog up, the dialog is sent to the folder and a clock
            // started.
            if (!inFolder.isValid()) {
                dialog->setDirectory(videoFolder.path());
                inFolder.start();
                return;
            }
            // The folder is read in the background.
            auto* view = dialog->findChild<QListView*>("listView");
            const int rows = view->model()->rowCount(view->rootIndex());
            // Waits until every video is listed, or for 3 seconds, then records what was listed.
            if (rows < videos.size() && inFolder.elapsed() < 3000)
                return;
            for (int row = 0; row < rows; ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            filters = dialog->nameFilters();
            shown = dialog->findChild<QComboBox*>("fileTypeCombo")->currentText();
            // Rejecting the dialog returns from it, which lets the Alt+V handling finish.
            dialog->reject();
        });
        poll.start();
        Xdotool({"key", "alt+v"});
        QTRY_VERIFY_WITH_TIMEOUT(!filters.isEmpty(), 10000);
        listed.sort();
        // The video names are already in sorted order, so the sorted list must equal them exactly.
        QCOMPARE(listed, videos);
        QCOMPARE(filters.size(), 1);
        QCOMPARE(shown,
                 QString("Video files (*.avi, *.mpg, *.mpeg, *.mp4, *.m4v, *.mkv, *.webm, *.mov, *.ts, "
                         "*.m2ts, *.wmv, *.flv, *.ogv)"));
    }

    // The export's dialog: a name without one of the types' extensions takes the chosen type's, a typed
    // extension of another type wins, and choosing a type changes the proposed name's extension.
    void theExportDialogNamesTheFileByTheChosenType_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("type chosen, no extension") << "WebVTT (*.vtt)"
                                                   << "out"
                                                   << "out.vtt";
        QTest::newRow("another type's extension typed") << "WebVTT (*.vtt)"
                                                        << "out.ASS"
                                                        << "out.ASS";
        // An extension that belongs to no type gets the chosen type's extension added after it.
        QTest::newRow("an extension of no type") << "SubRip (*.srt)"
                                                 << "out.txt"
                                                 << "out.txt.srt";
        // No typed name keeps the proposed lines.srt, whose extension follows the type chosen.
        QTest::newRow("proposed name, type changed") << "Advanced SubStation (*.ass)"
                                                     << ""
                                                     << "lines.ass";
    }
    void theExportDialogNamesTheFileByTheChosenType() {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters().size(), 3);
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            // As the user picks it from the list.
            types->setCurrentIndex(types->findText(filter));
            // setCurrentIndex alone does not emit activated, which Qt sends only for a user's
            // choice, so the signal is emitted by hand.
            emit types->activated(types->currentIndex());
            QTest::qWait(50);
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!typed.isEmpty())
                name->setText(folder_.filePath(typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        const auto result = RunQtFileDialog(
            DialogRequest{true, "SubRip (*.srt)|*.srt|WebVTT (*.vtt)|*.vtt|Advanced SubStation (*.ass)|*.ass",
                          path("lines.srt"), nullptr});
        // A cancelled dialog shows as "none", which can never equal an expected path.
        QCOMPARE(QString::fromStdString(result.value_or("none")),
                 QString::fromStdString(path(chosen.toUtf8().constData())));
    }

    void linesShowAsUtf8OrWindows1252() {
        // Bytes that are valid UTF-8 are shown as UTF-8.
        QCOMPARE(DecodeForDisplay("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
        // Bytes that are not valid UTF-8 are read as Windows-1252; the expected text is given in
        // UTF-8.
        QCOMPARE(DecodeForDisplay("caf\xe9 \x80\x93"),
                 QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac\xe2\x80\x9c"));
    }
};

int main(int argc, char** argv) {
    // The program's Application is built first, so each test runs inside it.
    framequill::Application application(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
