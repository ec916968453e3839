#include "AppFixture.h"
#include "fixtures/ScreenPictures.h"
#include "playback/PlayerFixture.h"

#include "app/Application.h"
#include "app/IntervalTimer.h"
#include "app/KeyMap.h"
#include "app/LineHistory.h"
#include "cuts/VideoCuts.h"
#include "media/FrameGrid.h"
#include "media/PictureCache.h"
#include "playback/ButtonBar.h"
#include "playback/MediaPlayer.h"
#include "playback/PictureOverlay.h"
#include "playback/TrackBar.h"
#include "script/JournalFile.h"
#include "script/PlayerSubtitles.h"
#include "script/TimedExport.h"
#include "sound/SoundStrip.h"
#include "sound/VideoSound.h"
#include "speech/SpeechTiming.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyleOptionSlider>
#include <QThread>
#include <QToolTip>

#include <QRegularExpression>
#include <QSignalSpy>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace framequill;
using namespace framequill::testing;

// The start and end numbers of a timed line.
std::pair<int, int> Frames(const std::string& timed) {
    return {std::stoi(timed.substr(1)), std::stoi(timed.substr(timed.find("}{") + 2))};
}

// The players a viewer may use: mpv, and FFmpeg's subtitles filter (as in ffmpeg-based players).
enum class Viewer { Mpv, Ffmpeg };

// Every picture a player puts out for a 320x240 video, grey, one byte a pixel; with a subtitle file
// drawn over them, or none.
QByteArray PlayedPictures(Viewer viewer, const QString& video, const QString& subtitles) {
    QTemporaryDir folder;
    QStringList raw = {"-f", "rawvideo", "-pix_fmt", "gray", "-"};
    if (viewer == Viewer::Mpv) {
        const QString out = folder.filePath("played.nut");
        QProcess mpv;
        mpv.start("mpv", {"--no-config", "--really-quiet", video, "--no-audio", "--o=" + out, "--of=nut",
                          "--ovc=ffv1", subtitles.isEmpty() ? "--sid=no" : "--sub-file=" + subtitles});
        mpv.waitForFinished(60000);
        raw = QStringList{"-loglevel", "error", "-i", out} + raw;
    } else {
        raw = QStringList{"-loglevel", "error", "-i", video, "-an", "-fps_mode", "passthrough"} +
              (subtitles.isEmpty() ? QStringList{} : QStringList{"-vf", "subtitles=filename=" + subtitles}) +
              raw;
    }
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", raw);
    ffmpeg.waitForFinished(60000);
    return ffmpeg.readAllStandardOutput();
}

// Plays a 320x240 video with a subtitle file and again without it, as a viewer's player shows them, and
// tells for every picture put out (named by its barcode) whether a line was drawn on its lower half.
// Empty when the two runs do not agree on the pictures.
std::vector<std::pair<int, bool>> PicturesInAPlayer(const QString& video, const QString& subtitles,
                                                    Viewer viewer = Viewer::Mpv) {
    const QByteArray with = PlayedPictures(viewer, video, subtitles);
    const QByteArray without = PlayedPictures(viewer, video, {});
    const int width = 320, height = 240, size = width * height;
    std::vector<std::pair<int, bool>> pictures;
    if (with.size() != without.size())
        return pictures;
    for (int at = 0; at + size <= with.size(); at += size) {
        const auto pixel = [&](const QByteArray& frame, int x, int y) {
            return static_cast<unsigned char>(frame[at + y * width + x]);
        };
        int picture = 0;
        for (int bit = 0; bit < 16; ++bit)
            picture |= pixel(without, bit * 16 + 8, 8) > 128 ? 1 << bit : 0;
        int changed = 0;
        for (int y = height / 2; y < height; ++y)
            for (int x = 0; x < width; ++x)
                changed += std::abs(pixel(with, x, y) - pixel(without, x, y)) > 40 ? 1 : 0;
        pictures.emplace_back(picture, changed > 50);
    }
    return pictures;
}

class VideoCommandTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> program_;
    ScriptedDialogs dialogs_;
    std::optional<OwnStateFolder> state_;
    QTemporaryDir folder_;

    MediaPlayer& player() { return *FormVideo->MediaPlayer1; }
    TrackBar& trackBar() { return *FormVideo->TrackBar1; }
    QString field() { return MainForm->edFrameNumber->text(); }
    int onScreen() { return FrameOnScreen(FormVideo->Panel1); }

    // An earlier run's journal of a file: Begin on "a" at 10, Next on "a" and "b" at 20.
    void writeEarlierRun(const std::string& file, const std::string& tail = {}) {
        {
            JournalWriter journal(JournalPathFor(JournalFolder(), file), *HeaderForFile(file));
            journal.Append({1700000000, {{{0, "{}{}a", "{10}{}a"}}, 0, 0}, "Begin"});
            journal.Append(
                {1700000060, {{{0, "{10}{}a", "{10}{20}a"}, {1, "{}{}b", "{20}{}b"}}, 0, 1}, "Next"});
        }
        std::ofstream(JournalPathFor(JournalFolder(), file), std::ios::binary | std::ios::app) << tail;
    }
    LineHistory& history() { return *MainForm->findChild<LineHistory*>(); }
    // Where xdotool finds a picture's left edge on the strip, `pixels` right of it, halfway down.
    QStringList onStrip(int picture, int pixels = 0) {
        const QPoint global = strip().mapToGlobal(QPoint(
            strip().ColumnLeft(picture - static_cast<int>(strip().Centre())) + pixels, strip().height() / 2));
        return {QString::number(global.x()), QString::number(global.y())};
    }
    // Whether the strip shades a short gap at the picture on screen's left edge: the pixel right of it,
    // which a gap of no picture (three pixels wide) covers too, and no line's mark does.
    bool gapShadedJustAfterTheCentre() {
        const QColor shown = stripOnScreen().pixelColor(strip().ColumnLeft(0) + 1, strip().height() - 3);
        return shown.red() > shown.green() + 40;
    }
    // Sends keys that must do nothing, then a digit typed into the frame field, and waits until it is
    // there: the keys before it were handled by then, however late.
    void keysThatDoNothing(const QStringList& keys) {
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->edFrameNumber->setFocus();
        MainForm->edFrameNumber->end(false);
        const QString typed = field() + "7";
        Xdotool(QStringList{"key"} + keys + QStringList{"7"});
        QTRY_COMPARE(field(), typed);
    }
    std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string writeLines(const std::string& content) {
        const std::string file = folder_.filePath("lines.txt").toStdString();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        return file;
    }
    void readText(const std::string& file) {
        dialogs_.answers.push_back(file);
        QTest::mouseClick(MainForm->bttTxtFile, Qt::LeftButton);
    }
    void saveAs(const std::string& file) {
        dialogs_.answers.push_back(file);
        MainForm->bttSaveClick();
    }
    // Begin on the first line at picture 5, answering whatever box it brings up.
    std::vector<BoxSeen> stampFirstLine() {
        select(0);
        goTo(5);
        return AnswerBoxes([&] { QTest::mouseClick(MainForm->bttMarkBeginning, Qt::LeftButton); });
    }

    void openVideo(const char* name) {
        dialogs_.answers.push_back(Media(name));
        QTest::mouseClick(MainForm->bttVideoFile, Qt::LeftButton);
        QTest::qWait(30);
    }
    // Reads lines from the test's text file; unsaved stamps of its earlier lines, which reading the file
    // again offers back, are discarded.
    void loadLines(const std::string& content) {
        const std::string file = folder_.filePath("lines.txt").toStdString();
        std::ofstream(file, std::ios::binary) << content;
        dialogs_.answers.push_back(file);
        const auto boxes =
            AnswerBoxes([&] { QTest::mouseClick(MainForm->bttTxtFile, Qt::LeftButton); }, "Discard");
        for (const auto& box : boxes)
            QVERIFY2(box.text.startsWith("Recover the unsaved lines of "), qPrintable(box.text));
    }
    void select(int line) { MainForm->lbTxt->setCurrentIndex(MainForm->Script().index(line)); }
    void typeFrame(const QString& text) {
        MainForm->edFrameNumber->setFocus();
        MainForm->edFrameNumber->selectAll();
        QTest::keyClicks(MainForm->edFrameNumber, text);
    }
    const std::string& line(int n) { return MainForm->Script().Lines()[static_cast<std::size_t>(n)]; }
    // Times lines 0, 1, ... by Goto and Begin, Goto and End at the given frames; gives the pictures on
    // screen at each Begin and End.
    std::vector<std::pair<int, int>> timeLines(const std::vector<std::pair<int, int>>& frames) {
        std::vector<std::pair<int, int>> seen;
        for (int line = 0; line < static_cast<int>(frames.size()); ++line) {
            select(line);
            const int begin = goTo(frames[static_cast<std::size_t>(line)].first);
            MainForm->bttMarkBeginningClick();
            const int end = goTo(frames[static_cast<std::size_t>(line)].second);
            select(line);
            MainForm->bttMarkEndClick();
            seen.emplace_back(begin, end);
        }
        return seen;
    }
    int goTo(int frame) {
        MainForm->SetFrameText(std::to_string(frame));
        MainForm->bttGotoClick();
        return onScreen();
    }
    // A line drawn over the flat lower half of the picture on screen: its white letters.
    bool LineDrawn() {
        QCoreApplication::processEvents();
        const auto picture = player().PictureRect();
        const QPoint corner = FormVideo->Panel1->mapToGlobal(QPoint(0, picture->Bottom / 2));
        const QImage half = QGuiApplication::primaryScreen()
                                ->grabWindow(0, corner.x(), corner.y(), picture->Right, picture->Bottom / 2)
                                .toImage();
        int bright = 0;
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x)
                bright += qGray(half.pixel(x, y)) > 160 ? 1 : 0;
        return bright > 20;
    }

    SoundStrip& strip() { return *FormVideo->SoundStrip1; }
    // The sound strip as the screen shows it, in the window's pixels.
    QImage stripOnScreen() {
        QCoreApplication::processEvents();
        const QPoint corner = strip().mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, corner.x(), corner.y(), strip().width(), strip().height())
            .toImage()
            .scaled(strip().size());
    }
    // Whether the strip's column `column` columns right of the centre one (left, when negative) draws a
    // sound louder than a quarter of full scale.
    bool loudColumn(const QImage& image, int column) {
        const int left = strip().ColumnLeft(column * strip().PicturesPerColumn());
        for (int x = std::max(left, 0); x < left + strip().PixelsPerColumn() && x < image.width(); ++x)
            for (int y = 1; y < image.height() / 2 - image.height() / 8; ++y) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.green() > 150 && pixel.red() < 150 && pixel.blue() < 180)
                    return true;
            }
        return false;
    }
    // Whether a burst of sound starts in the strip's column `column` columns right of the centre.
    bool burstStartsIn(int column) {
        const QImage image = stripOnScreen();
        return loudColumn(image, column) && !loudColumn(image, column - 1);
    }
    bool readAround(std::size_t picture) {
        return FormVideo->Sound1->Columns().Columns(picture - 10, picture + 10).has_value();
    }

    std::vector<int> knownCuts() {
        std::vector<int> cuts;
        std::ifstream in(Media("shots_cuts.txt"));
        for (int cut; in >> cut;)
            cuts.push_back(cut);
        return cuts;
    }
    // Waits until every cut of the shots clip is found.
    void waitForCuts() {
        QTRY_VERIFY_WITH_TIMEOUT(FormVideo->Cuts1->Status().isEmpty(), 60000);
        QCOMPARE(FormVideo->Cuts1->Cuts().size(), knownCuts().size());
    }

private slots:
    void initTestCase() { MediaFolder(); }

    void init() {
        state_.emplace();
        dialogs_ = {};
        program_ = std::make_unique<Program>();
        FirstActivation = false;
        MainForm->SetDialogRunner(dialogs_.Runner());
        program_->Show();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
    }

    void cleanup() { program_.reset(); }

    // A new run of the program, in the same state folder.
    void startAgain() {
        program_.reset();
        program_ = std::make_unique<Program>();
        MainForm->SetDialogRunner(dialogs_.Runner());
        program_->Show();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
    }

    // The display panel ends one pixel larger than the picture, whatever the window's size before.
    void openingFitsTheWindowToThePictureAndEnablesTheCommands() {
        openVideo("mpeg4.avi");
        QVERIFY(FormVideo->isVisible());
        QCOMPARE(MainForm->edVideoFile->text().toStdString(), Media("mpeg4.avi"));
        QCOMPARE(FormVideo->Panel1->size(), QSize(321, 241));
        const QRect main = MainForm->frameGeometry();
        QTRY_COMPARE(FormVideo->frameGeometry().topLeft(), QPoint(main.left() + main.width(), main.top()));
        QCOMPARE(trackBar().Max(), 100);
        QCOMPARE(trackBar().Frequency(), 1);
        QVERIFY(MainForm->Timer1->Enabled());
        for (auto* button :
             {MainForm->bttMarkBeginning, MainForm->bttMarkEnd, MainForm->bttMarkNext, MainForm->bttGoto})
            QVERIFY(button->isEnabled());
        QCOMPARE(field(), QString("1"));

        FormVideo->resize(500, 200);
        openVideo("large_640x480.mkv");
        QCOMPARE(FormVideo->Panel1->size(), QSize(641, 481));
        QCOMPARE(trackBar().Max(), 50);
        QCOMPARE(trackBar().Frequency(), 0);
    }

    // Sound alone has no picture to fit the window to; its length is counted in milliseconds.
    // Whatever the screen (this test runs again on 1366x768 and 1920x1080 screens, and with two device
    // pixels to a window pixel), both windows lie on it with every control, and the whole picture shows,
    // scaled down where it would not fit, its frame number readable.
    // A picture narrower than the button bar leaves the whole bar in the window, every button clickable.
    void aSmallPictureKeepsTheWholeButtonBar() {
        openVideo("small_160x90.mp4");
        QVERIFY(player().PictureRect());
        const QRect bar(player().mapTo(FormVideo, QPoint(0, 0)), player().size());
        QVERIFY2(
            FormVideo->rect().contains(bar),
            qPrintable(QString("bar right %1, window %2 wide").arg(bar.right()).arg(FormVideo->width())));
        // Step, then Back at the bar's right end: a tenth of the 50 pictures forward and back again.
        const int button = bar.width() / 7;
        ClickAt(FormVideo->MediaPlayer1->mapToGlobal(
            QPoint(bar.width() - button - button / 2, bar.height() / 2)));
        QTRY_COMPARE(player().Position(), 5);
        ClickAt(FormVideo->MediaPlayer1->mapToGlobal(QPoint(bar.width() - button / 2, bar.height() / 2)));
        QTRY_COMPARE(player().Position(), 0);
    }

    void everyPictureFitsTheScreen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("block");
        QTest::newRow("320x240") << "mpeg4.avi" << QSize(320, 240) << 16.0;
        QTest::newRow("640x480") << "large_640x480.mkv" << QSize(640, 480) << 16.0;
        QTest::newRow("1280x720") << "large_1280x720.mp4" << QSize(1280, 720) << 64.0;
        QTest::newRow("1920x1080") << "large_1920x1080.mp4" << QSize(1920, 1080) << 96.0;
        QTest::newRow("3840x2160") << "large_3840x2160.mp4" << QSize(3840, 2160) << 192.0;
    }
    void everyPictureFitsTheScreen() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(double, block);
        openVideo(name.toUtf8().constData());
        const auto picture = player().PictureRect();
        QVERIFY(picture);
        const QSize drawn(picture->Right, picture->Bottom);
        QCOMPARE(FormVideo->Panel1->size(), drawn + QSize(1, 1));
        QVERIFY(std::abs(drawn.width() * size.height() - drawn.height() * size.width()) <= size.width());
        const QRect screen = MainForm->screen()->availableGeometry();
        const QRect main = MainForm->frameGeometry();
        const QSize around = FormVideo->frameGeometry().size() - FormVideo->Panel1->size() + QSize(1, 1);
        if (size.width() + around.width() <= screen.right() - main.right() &&
            size.height() + around.height() <= screen.bottom() + 1 - main.top())
            QCOMPARE(drawn, size); // room enough: drawn at its own size
        QTRY_VERIFY2(screen.contains(FormVideo->frameGeometry()),
                     qPrintable(QString("video window %1,%2 %3x%4 on %5x%6")
                                    .arg(FormVideo->frameGeometry().x())
                                    .arg(FormVideo->frameGeometry().y())
                                    .arg(FormVideo->frameGeometry().width())
                                    .arg(FormVideo->frameGeometry().height())
                                    .arg(screen.width())
                                    .arg(screen.height())));
        QVERIFY(screen.contains(MainForm->frameGeometry()));
        for (QWidget* control :
             {static_cast<QWidget*>(FormVideo->TrackBar1), static_cast<QWidget*>(FormVideo->MediaPlayer1),
              static_cast<QWidget*>(FormVideo->Panel1)}) {
            const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
            QVERIFY2(screen.contains(global) && control->isVisible(), control->objectName().toUtf8());
        }
        const double scale = static_cast<double>(drawn.width()) / size.width();
        player().Seek(5);
        QTRY_COMPARE(FrameOnScreen(FormVideo->Panel1, block * scale), 5);
    }

    // Resized by the user, the window's picture takes the largest size of its shape that the display
    // panel holds, one pixel to spare each way. The narrowest window still holds the whole button bar.
    void thePictureFollowsTheWindowWhenTheUserResizesIt() {
        openVideo("mpeg4.avi");
        player().Seek(7);
        const QSize around = FormVideo->size() - FormVideo->Panel1->size();
        const struct {
            QSize panel;
            double scale;
        } sizes[] = {{{641, 300}, 399.0 / 320}, {{206, 400}, 205.0 / 320}, {{321, 241}, 1.0}};
        for (const auto& [panel, scale] : sizes) {
            // xdotool counts the screen's pixels.
            const QSize client = (panel + around) * FormVideo->devicePixelRatio();
            Xdotool({"windowsize", QString::number(FormVideo->winId()), QString::number(client.width()),
                     QString::number(client.height())});
            QTRY_COMPARE(FormVideo->Panel1->size(), panel);
            QTRY_COMPARE(FrameOnScreen(FormVideo->Panel1, 16 * scale), 7);
        }
    }

    // A stream whose pictures grow halfway keeps the window the open gave it, and the larger pictures
    // are drawn scaled into it, whole.
    void picturesThatChangeSizeInTheStreamShowWhole() {
        openVideo("size_change.mkv");
        QCOMPARE(FormVideo->Panel1->size(), QSize(321, 241));
        for (const int frame : {10, 30, 45}) {
            player().Seek(frame);
            QTRY_COMPARE(FrameOnScreen(FormVideo->Panel1, frame < 25 ? 16 : 8), frame);
        }
    }

    void aSoundFileLeavesTheWindowsSize() {
        openVideo("mpeg4.avi");
        const QSize sized = FormVideo->size();
        openVideo("sound_only.wav");
        QCOMPARE(FormVideo->size(), sized);
        QVERIFY(std::abs(trackBar().Max() - 3000) < 50);
        QVERIFY(MainForm->bttMarkBeginning->isEnabled());
    }

    // A shorter video brings the thumb down to its length and seeks there; otherwise nothing moves.
    void aShorterVideoLowersTheThumb() {
        openVideo("h264_sound.mp4");
        trackBar().SetPosition(110);
        QCOMPARE(field(), QString("110"));
        openVideo("large_640x480.mkv");
        QCOMPARE(trackBar().Position(), 50);
        QCOMPARE(field(), QString("50"));
        QCOMPARE(player().Position(), 50);
        trackBar().SetPosition(20);
        openVideo("mpeg4.avi");
        QCOMPARE(trackBar().Position(), 20);
        QCOMPARE(player().Position(), 0);
    }

    void aFailedFirstOpenLeavesTheCommandsOff() {
        const auto boxes = AnswerBoxes([&] { openVideo("not_a_video.avi"); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY(!boxes[0].text.isEmpty());
        QVERIFY(FormVideo->isVisible());
        QCOMPARE(MainForm->edVideoFile->text().toStdString(), Media("not_a_video.avi"));
        QVERIFY(!MainForm->bttGoto->isEnabled() && !MainForm->bttMarkBeginning->isEnabled());
        QVERIFY(!MainForm->Timer1->Enabled());
        QCOMPARE(trackBar().Max(), 10);
    }

    // After a good open, a failed one closes the old video; marking and Goto then say so and change nothing.
    void aFailedOpenAfterAGoodOneLeavesNothingOpen() {
        loadLines("a\nb\n");
        openVideo("mpeg4.avi");
        const QSize sized = FormVideo->size();
        AnswerBoxes([&] { openVideo("corrupt.mp4"); });
        QCOMPARE(FormVideo->size(), sized);
        QVERIFY(MainForm->bttGoto->isEnabled());
        QCOMPARE(player().PlayState(), MPModes::mpNotReady);
        select(0);
        for (auto* button : {MainForm->bttMarkBeginning, MainForm->bttGoto}) {
            const auto boxes = AnswerBoxes([&] { QTest::mouseClick(button, Qt::LeftButton); });
            QCOMPARE(boxes.size(), std::size_t(1));
            QCOMPARE(boxes[0].text, QString("No MCI device open."));
        }
        QCOMPARE(line(0), std::string("{}{}a"));
    }

    // Frame truth where viewers see it. Three lines are timed through the main window (Goto, then Begin
    // or End), saved, and played with the video by mpv, which draws the subtitles into every picture it
    // puts out (and a second time without them). Each line must show from the picture that was on screen
    // at its Begin up to the picture before the one on screen at its End, and on no other picture.
    // Known limit of the player, not of the numbers: mpv 0.35 compares Matroska's whole-millisecond picture
    // times with n / R unrounded, so at 29.97 a picture at 400 ms does not show a line starting at
    // 12 / 29.97 = 400.4 ms; such a line starts, or ends, one picture late there.
    void savedLinesShowOnThePicturesSeenInAPlayer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("playerRoundsLate");
        QTest::newRow("MP4, 25 fps") << "h264_sound.mp4" << false;
        QTest::newRow("AVI, 23.976 fps") << "mjpeg.avi" << false;
        QTest::newRow("MKV, 29.97 fps") << "h264_2997.mkv" << true;
        QTest::newRow("MKV, video after its sound") << "video_late.mkv" << false;
        QTest::newRow("MP4, video after its sound") << "video_late.mp4" << false;
        QTest::newRow("MKV, variable rate") << "variable_rate.mkv" << false;
        QTest::newRow("MKV, dropped pictures") << "dropped.mkv" << false;
        QTest::newRow("transport stream with a start delay") << "transport.ts" << false;
    }
    void savedLinesShowOnThePicturesSeenInAPlayer() {
        QFETCH(QString, name);
        QFETCH(bool, playerRoundsLate);
        loadLines("one\ntwo\nthree\nfour\n");
        openVideo(name.toUtf8().constData());
        const int length = player().Length();
        std::vector<std::pair<int, int>> frames;
        for (int line = 0; line < 3; ++line)
            frames.emplace_back(length * (10 + 25 * line) / 100, length * (25 + 25 * line) / 100 + line);
        // The pictures on screen at each line's Begin and End.
        const std::vector<std::pair<int, int>> seen = timeLines(frames);
        const QString saved = folder_.filePath("timed.sub");
        dialogs_.answers.push_back(saved.toStdString());
        MainForm->bttSaveClick();

        const auto pictures = PicturesInAPlayer(QString::fromStdString(Media(name.toUtf8())), saved);
        QVERIFY(pictures.size() >= 10);
        int checked = 0;
        QStringList wrong;
        for (const auto& [picture, shown] : pictures) {
            bool expected = false, late = false;
            for (const auto& [begin, end] : seen) {
                expected |= begin <= picture && picture < end;
                late |= picture == begin || picture == end;
            }
            if (shown != expected && !(playerRoundsLate && late))
                wrong << QString("%1 %2").arg(picture).arg(shown ? "shows a line" : "shows none");
            ++checked;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QString("lines timed on pictures %1-%2, %3-%4, %5-%6; %7 of %8 "
                                                     "pictures wrong: %9")
                                                 .arg(seen[0].first)
                                                 .arg(seen[0].second)
                                                 .arg(seen[1].first)
                                                 .arg(seen[1].second)
                                                 .arg(seen[2].first)
                                                 .arg(seen[2].second)
                                                 .arg(wrong.size())
                                                 .arg(checked)
                                                 .arg(wrong.join(", "))));
    }

    // Time a few lines by Goto and Begin/End; then, for the pictures around each line's start and end,
    // the line is drawn on the picture on screen exactly where a viewer's player shows the saved file.
    void theLinesShowOnTheVideoAsInAPlayer_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP4, one rate") << "flat.mp4";
        QTest::newRow("MP4, video after its sound") << "flat_late.mp4";
        QTest::newRow("transport stream with a start delay") << "flat.ts";
    }
    void theLinesShowOnTheVideoAsInAPlayer() {
        QFETCH(QString, name);
        loadLines("one\ntwo\nthree\nfour\n");
        openVideo(name.toUtf8().constData());
        const int length = player().Length();
        std::vector<std::pair<int, int>> frames;
        for (int line = 0; line < 3; ++line)
            frames.emplace_back(length * (10 + 25 * line) / 100, length * (25 + 25 * line) / 100 + line);
        timeLines(frames);
        const QString saved = folder_.filePath("timed.sub");
        dialogs_.answers.push_back(saved.toStdString());
        MainForm->bttSaveClick();
        const auto played = PicturesInAPlayer(QString::fromStdString(Media(name.toUtf8())), saved);
        QVERIFY(played.size() >= 10);
        const std::map<int, bool> inThePlayer(played.begin(), played.end());

        QStringList wrong;
        int checked = 0;
        for (int line = 0; line < 3; ++line) {
            const auto [start, end] = Frames(this->line(line));
            for (const int edge : {start, end})
                for (int frame = edge - 2; frame <= edge + 2; ++frame) {
                    goTo(frame);
                    QTest::qWait(50);
                    const int picture = onScreen();
                    const auto there = inThePlayer.find(picture);
                    if (there == inThePlayer.end())
                        continue;
                    ++checked;
                    if (LineDrawn() != there->second)
                        wrong << QString("%1 (frame %2) %3")
                                     .arg(picture)
                                     .arg(frame)
                                     .arg(there->second ? "shows none" : "shows a line");
                }
        }
        QVERIFY(checked >= 20);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    }

    // Begin and End while the video stands still: the picture on screen shows the change at once, and
    // nothing moves.
    void aStampWhilePausedShowsOnThePictureAtOnce() {
        loadLines("{}{}one\n{}{}two\n");
        openVideo("flat.mp4");
        const auto within200ms = [&](bool drawn) {
            QElapsedTimer clock;
            clock.start();
            while (LineDrawn() != drawn && clock.elapsed() < 1000)
                QTest::qWait(5);
            return clock.elapsed();
        };
        goTo(40);
        QVERIFY(!LineDrawn());
        select(0);
        Xdotool({"key", "alt+b"});
        QTRY_COMPARE(line(0), std::string("{40}{}one"));
        const qint64 shown = within200ms(true);
        QVERIFY2(shown < 200, qPrintable(QString("shown after %1 ms").arg(shown)));
        QCOMPARE(onScreen(), 40);
        QCOMPARE(player().Position(), 40);

        goTo(60);
        QVERIFY(LineDrawn()); // no end: until the next timed line
        select(0);
        Xdotool({"key", "alt+e"});
        QTRY_COMPARE(line(0), std::string("{40}{60}one"));
        const qint64 gone = within200ms(false);
        QVERIFY2(gone < 200, qPrintable(QString("gone after %1 ms").arg(gone)));
        qInfo("a line showed %lld ms after its Begin and went %lld ms after its End", shown, gone);
        QCOMPARE(onScreen(), 60);

        // Hidden from the list's menu, and back.
        goTo(50);
        QVERIFY(LineDrawn());
        MainForm->ShowSubtitles1->trigger();
        QVERIFY(within200ms(false) < 200);
        MainForm->ShowSubtitles1->trigger();
        QVERIFY(within200ms(true) < 200);
    }

    // The player's keys from the list, the frame field and the video window's track bar: each moves the
    // picture on screen by exactly its step, and the frame field and track bar show where it went.
    void thePlayersKeysMoveThePictureFromEveryControl_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP4, one rate") << "h264_sound.mp4";
        QTest::newRow("MP4, video after its sound") << "video_late.mp4";
    }
    void thePlayersKeysMoveThePictureFromEveryControl() {
        QFETCH(QString, name);
        loadLines("{}{}one\n");
        openVideo(name.toUtf8().constData());
        goTo(60);
        const struct {
            const char* key;
            int pictures;
        } keys[] = {{"ctrl+Right", 1},        {"ctrl+Right", 1},        {"ctrl+Left", -1},
                    {"ctrl+shift+Right", 25}, {"ctrl+shift+Left", -25}, {"ctrl+Left", -1}};
        for (QWidget* control : std::initializer_list<QWidget*>{MainForm->lbTxt, MainForm->edFrameNumber,
                                                                FormVideo->TrackBar1}) {
            control->window()->activateWindow();
            QTRY_VERIFY(control->window()->isActiveWindow());
            control->setFocus();
            for (const auto& [key, pictures] : keys) {
                const int before = onScreen();
                Xdotool({"key", key});
                QTRY_COMPARE(onScreen(), before + pictures);
                QTRY_COMPARE(field(), QString::number(player().Position()));
                QCOMPARE(trackBar().Position(), player().Position());
                QVERIFY(player().PlayState() != MPModes::mpPlaying);
            }
            QCOMPARE(QApplication::focusWidget(), control);
        }
        Xdotool({"key", "ctrl+space"});
        QTRY_COMPARE(player().PlayState(), MPModes::mpPlaying);
        Xdotool({"key", "ctrl+shift+Left"}); // playing goes on playing
        QCOMPARE(player().PlayState(), MPModes::mpPlaying);
        Xdotool({"key", "ctrl+space"});
        QTRY_COMPARE(player().PlayState(), MPModes::mpPaused);
        const int paused = onScreen();
        Xdotool({"key", "ctrl+Right"});
        QTRY_COMPARE(onScreen(), paused + 1);
    }

    void stepsAndMovesNearAPauseShowTheFrameNamed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("from");
        QTest::newRow("1080p H.264, a keyframe every 300") << "steps_1080p.mp4" << 280;
        QTest::newRow("H.264 transport stream starting at 1.4 s") << "transport.ts" << 70;
    }

    // From a paused picture far from its keyframe, by the keys, with a line timed over some of the pictures
    // around: ten steps back, five on, a second back and a Goto 40 pictures back. Every picture on screen
    // is the one the frame field names, shown as soon as the field says so; the screen then stays the same
    // when mpv has caught up and shows the picture itself, lines and all.
    void stepsAndMovesNearAPauseShowTheFrameNamed() {
        QFETCH(QString, name);
        QFETCH(int, from);
        loadLines("{}{}one\n{}{}two\n");
        openVideo(name.toUtf8().constData());
        // Both barcodes are 16 blocks of a twentieth of the picture's width.
        const double block = player().PictureRect()->Right / 20.0;
        const auto* overlay = FormVideo->Panel1->findChild<PictureOverlay*>();
        // Where the screen's pixels make a picture too large to keep the 60 pictures these moves visit
        // (a 4K screen at two pixels a unit), some moves wait for mpv: slower, and still exact.
        const double ratio = FormVideo->devicePixelRatioF();
        const bool allKept =
            PictureCache::Capacity({static_cast<int>(std::lround(player().PictureRect()->Right * ratio)),
                                    static_cast<int>(std::lround(player().PictureRect()->Bottom * ratio))}) >=
            60;
        const auto shown = [&] {
            return FrameOnScreen(FormVideo->Panel1, block);
        };
        const auto picture = [&] {
            return Displayed(FormVideo->Panel1, player().PictureRect()->Right,
                             player().PictureRect()->Bottom);
        };
        timeLines({{from - 14, from - 6}, {from - 50, from - 30}});
        goTo(from);
        QVERIFY(player().WaitForNearbyPictures(std::chrono::seconds(30)));
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->lbTxt->setFocus();
        // Whether the program drew the picture itself when the video moved: the picture goes once mpv has
        // drawn the same, which may come before a look at it after the key.
        bool drawnAtTheMove = false;
        const QMetaObject::Connection atTheMove =
            connect(&player(), &MediaPlayer::Moved, [&] { drawnAtTheMove = overlay->isVisible(); });
        const auto forget = qScopeGuard([&] { disconnect(atTheMove); });
        const auto pressed = [&](const char* key) {
            const QString before = field();
            drawnAtTheMove = false;
            Xdotool({"key", key});
            QTRY_VERIFY(field() != before);
            QVERIFY(drawnAtTheMove || !allKept);
            QCOMPARE(shown(), field().toInt());
            QCOMPARE(player().Position(), field().toInt());
        };
        // What the program drew is what mpv draws once it is there.
        const auto sameOnceMpvIsThere = [&] {
            const QImage drawn = picture();
            QVERIFY(MpvTookOver(overlay, FormVideo->Panel1,
                                {player().PictureRect()->Right, player().PictureRect()->Bottom}, 10000));
            ExpectAlike(drawn, picture());
        };
        for (int i = 0; i < 10; ++i)
            pressed("ctrl+Left");
        QCOMPARE(field().toInt(), from - 10);
        sameOnceMpvIsThere();
        for (int i = 0; i < 5; ++i)
            pressed("ctrl+Right");
        sameOnceMpvIsThere();
        pressed("ctrl+shift+Left");
        sameOnceMpvIsThere();
        QVERIFY(player().WaitForNearbyPictures(std::chrono::seconds(30)));
        const int target = field().toInt() - 40;
        MainForm->edFrameNumber->setFocus();
        MainForm->edFrameNumber->selectAll();
        Xdotool({"type", QString::number(target)});
        QTRY_COMPARE(field(), QString::number(target));
        drawnAtTheMove = false;
        Xdotool({"key", "alt+g"});
        QTRY_COMPARE(player().Position(), target);
        QVERIFY(drawnAtTheMove || !allKept);
        QCOMPARE(shown(), target);
        sameOnceMpvIsThere();
    }

    // F5 plays the selected line and stops on its last picture; Shift+F5 plays the half second before it
    // and stops on the picture before its start. Both stay there.
    void f5PlaysTheLineAndStopsOnItsLastPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lastOfLine");
        QTest::addColumn<int>("beforeLine");
        QTest::addColumn<int>("leadInStart");
        QTest::newRow("MP4, one rate") << "h264_sound.mp4" << 49 << 29 << 17;
        // Frame n shows picture n - 10.
        QTest::newRow("MP4, video after its sound") << "video_late.mp4" << 39 << 19 << 7;
    }
    void f5PlaysTheLineAndStopsOnItsLastPicture() {
        QFETCH(QString, name);
        QFETCH(int, lastOfLine);
        QFETCH(int, beforeLine);
        QFETCH(int, leadInStart);
        loadLines("{30}{50}one\n{}{}two\n");
        openVideo(name.toUtf8().constData());
        MainForm->lbTxt->setFocus();
        select(0);
        const struct {
            const char* key;
            int first, last;
        } plays[] = {{"F5", lastOfLine - 20 + 1, lastOfLine}, {"shift+F5", leadInStart, beforeLine}};
        for (const auto& [key, first, last] : plays) {
            int earliest = 1 << 30;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] { earliest = std::min(earliest, onScreen()); });
            // The screen is sampled from the key's move on: before it, it still shows where the video was.
            const auto keyHandled = QObject::connect(&player(), &MediaPlayer::Moved, &watch, [&] {
                if (!watch.isActive())
                    watch.start(5);
            });
            QSignalSpy pausedOnLast(&player(), &MediaPlayer::PausedAtTheEnd);
            Xdotool({"key", key});
            QTRY_COMPARE(pausedOnLast.count(), 1);
            watch.stop();
            QObject::disconnect(keyHandled);
            QCOMPARE(player().PlayState(), MPModes::mpPaused);
            QCOMPARE(onScreen(), last);
            QCOMPARE(earliest, first);
            QTest::qWait(500);
            QCOMPARE(onScreen(), last);
            QCOMPARE(field(), QString::number(player().Position()));
            QCOMPARE(trackBar().Position(), player().Position());
        }
        // A line without a start: nothing.
        select(1);
        Xdotool({"key", "F5"});
        QTest::qWait(300);
        QCOMPARE(player().PlayState(), MPModes::mpPaused);
        QCOMPARE(onScreen(), beforeLine);
    }

    // Lines timed in the main window and exported as SubRip, WebVTT and ASS show, in mpv and in FFmpeg's
    // subtitles filter, from the picture on screen at their Begin up to the picture before the one on
    // screen at their End: the pictures the saved frame-numbered file shows them on. Where no time of
    // the format reaches a picture (ASS at 119.88), the export says how many lines, and only those may
    // show a picture off.
    // A row for every video given and every timed format: the video's name and the format.
    static void AddVideoAndFormatRows(std::initializer_list<std::pair<const char*, const char*>> videos) {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        const struct {
            const char* row;
            TimedFormat format;
        } formats[] = {
            {"SubRip", TimedFormat::SubRip}, {"WebVTT", TimedFormat::WebVtt}, {"ASS", TimedFormat::Ass}};
        for (const auto& [row, name] : videos)
            for (const auto& format : formats)
                QTest::addRow("%s, %s", row, format.row) << name << static_cast<int>(format.format);
    }
    void exportedLinesShowOnTheirPicturesInPlayers_data() {
        AddVideoAndFormatRows({{"MP4 23.976", "h264_23976.mp4"},
                               {"MP4, video after its sound", "video_late.mp4"},
                               {"MKV, variable rate", "variable_rate.mkv"},
                               {"transport stream", "transport.ts"},
                               {"MP4 59.94", "h264_5994.mp4"},
                               {"MP4 119.88", "h264_11988.mp4"}});
    }
    void exportedLinesShowOnTheirPicturesInPlayers() {
        QFETCH(QString, name);
        QFETCH(int, format);
        const char* const extensions[] = {"srt", "vtt", "ass"};
        loadLines("one\n{y:i}two|second row\nthree\nfour\n");
        openVideo(name.toUtf8().constData());
        const int length = player().Length();
        std::vector<std::pair<int, int>> frames;
        for (int line = 0; line < 3; ++line)
            frames.emplace_back(length * (10 + 25 * line) / 100 + line,
                                length * (25 + 25 * line) / 100 + 2 * line);
        const std::vector<std::pair<int, int>> seen = timeLines(frames);
        const QString exported = folder_.filePath(QString("timed.") + extensions[format]);
        dialogs_.answers.push_back(exported.toStdString());
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        const auto boxes = AnswerBoxes([&] { Xdotool({"key", "ctrl+e"}); });
        QCOMPARE(dialogs_.requests.back().filter,
                 std::string("SubRip (*.srt)|*.srt|WebVTT (*.vtt)|*.vtt|Advanced SubStation (*.ass)|*.ass"));
        QCOMPARE(dialogs_.requests.back().fileName, folder_.filePath("lines.srt").toStdString());
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.startsWith("3 lines written, 1 left out"), qPrintable(boxes[0].text));
        const QRegularExpressionMatch unreachable =
            QRegularExpression("(\\d+) of the lines written start or end on a picture").match(boxes[0].text);
        const int offLines = unreachable.hasMatch() ? unreachable.captured(1).toInt() : 0;

        for (const Viewer viewer : {Viewer::Mpv, Viewer::Ffmpeg}) {
            const auto pictures =
                PicturesInAPlayer(QString::fromStdString(Media(name.toUtf8())), exported, viewer);
            QVERIFY(pictures.size() >= 10);
            std::set<int> wrongLines;
            QStringList wrong;
            for (const auto& [picture, shown] : pictures) {
                bool expected = false;
                for (const auto& [begin, end] : seen)
                    expected |= begin <= picture && picture < end;
                if (shown == expected)
                    continue;
                wrong << QString("%1 %2").arg(picture).arg(shown ? "shows a line" : "shows none");
                for (std::size_t line = 0; line < seen.size(); ++line)
                    if (std::abs(picture - seen[line].first) <= 1 ||
                        std::abs(picture - seen[line].second) <= 1)
                        wrongLines.insert(static_cast<int>(line));
            }
            if (offLines > 0)
                qInfo("%d lines no time of the format reaches: %s", offLines, qPrintable(wrong.join(", ")));
            QVERIFY2(static_cast<int>(wrongLines.size()) <= offLines && (offLines > 0 || wrong.isEmpty()),
                     qPrintable(QString("%1: lines on pictures %2-%3, %4-%5, %6-%7; wrong: %8")
                                    .arg(viewer == Viewer::Mpv ? "mpv" : "ffmpeg")
                                    .arg(seen[0].first)
                                    .arg(seen[0].second)
                                    .arg(seen[1].first)
                                    .arg(seen[1].second)
                                    .arg(seen[2].first)
                                    .arg(seen[2].second)
                                    .arg(wrong.join(", "))));
        }
    }

    // A time in milliseconds as a timed file of the given format writes it (ASS: whole centiseconds).
    static std::string ClockText(TimedFormat format, std::int64_t milliseconds) {
        return TimeText(format, format == TimedFormat::Ass ? milliseconds / 10 : milliseconds);
    }
    // A timed file of the given format with a cue for each span of milliseconds, written by hand as other
    // programs write them, not by the export.
    static std::string TimedFileText(TimedFormat format,
                                     const std::vector<std::pair<std::int64_t, std::int64_t>>& cues) {
        std::string text =
            format == TimedFormat::WebVtt ? "WEBVTT\n\nNOTE by hand\n\n"
            : format == TimedFormat::Ass
                ? "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
                  "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                  "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
                  "MarginL, MarginR, MarginV, Encoding\nStyle: Default,sans-serif,20,&H00FFFFFF,&H000000FF,"
                  "&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n[Events]\nFormat: "
                  "Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                : "";
        for (std::size_t cue = 0; cue < cues.size(); ++cue) {
            const std::string start = ClockText(format, cues[cue].first),
                              end = ClockText(format, cues[cue].second);
            const std::string words = "Line " + std::to_string(cue + 1);
            if (format == TimedFormat::Ass)
                text += "Dialogue: 0," + start + "," + end + ",Default,,0,0,0,," + words + "\\Nsecond row\n";
            else
                text += (format == TimedFormat::SubRip ? std::to_string(cue + 1) + "\r\n" : std::string()) +
                        start + " --> " + end + "\r\n" + words + "\r\nsecond row\r\n\r\n";
        }
        return text;
    }
    // Reads a file with the Text File button, answering the boxes it brings up.
    std::vector<BoxSeen> loadFile(const QString& file) {
        dialogs_.answers.push_back(file.toStdString());
        return AnswerBoxes([&] { QTest::mouseClick(MainForm->bttTxtFile, Qt::LeftButton); }, "Discard");
    }
    std::vector<BoxSeen> saveAs(const QString& file) {
        dialogs_.answers.push_back(file.toStdString());
        return AnswerBoxes([&] { QTest::mouseClick(MainForm->bttSave, Qt::LeftButton); });
    }

    void timedFilesComeInOnThePicturesPlayersShowThem_data() {
        AddVideoAndFormatRows({{"MP4 23.976", "h264_23976.mp4"}, {"transport stream", "transport.ts"}});
    }
    // A SubRip, WebVTT or ASS file whose times fall between pictures, opened with a video: saved as
    // MicroDVD, every line shows in mpv on exactly the pictures the file's own cue shows on. One line
    // re-timed with Goto and Begin and saved under the file's own name: only its start time changed, and
    // mpv shows it from the stamped picture.
    void timedFilesComeInOnThePicturesPlayersShowThem() {
        QFETCH(QString, name);
        QFETCH(int, format);
        const char* const extensions[] = {"srt", "vtt", "ass"};
        const auto timedFormat = static_cast<TimedFormat>(format);
        openVideo(name.toUtf8().constData());
        const FrameGrid& grid = *player().Pictures();
        const std::size_t count = grid.PictureCount();
        // A part of the way from a picture to the next, in whole milliseconds (ASS: centiseconds).
        const auto between = [&](std::size_t picture, double part) {
            const double seconds =
                grid.Seconds(picture) + part * (grid.Seconds(picture + 1) - grid.Seconds(picture));
            const auto milliseconds = static_cast<std::int64_t>(seconds * 1000);
            return timedFormat == TimedFormat::Ass ? milliseconds / 10 * 10 : milliseconds;
        };
        const std::vector<std::pair<std::int64_t, std::int64_t>> cues = {
            {between(count / 10, 0.35), between(count * 3 / 10, 0.6)},
            {between(count * 4 / 10, 0.5), between(count * 6 / 10, 0.4)},
            {between(count * 7 / 10, 0.65), between(count * 9 / 10, 0.5)}};
        const QString timed = folder_.filePath(QString("cues.") + extensions[format]);
        const std::string original = TimedFileText(timedFormat, cues);
        std::ofstream(timed.toStdString(), std::ios::binary) << original;
        QVERIFY(loadFile(timed).empty());
        QCOMPARE(MainForm->Script().Lines().size(), std::size_t(3));
        for (std::size_t cue = 0; cue < 3; ++cue)
            QVERIFY2(line(static_cast<int>(cue))
                         .ends_with("}Line " + std::to_string(cue + 1) +
                                    (timedFormat == TimedFormat::Ass ? "\\Nsecond row" : "|second row")),
                     line(static_cast<int>(cue)).c_str());

        const QString video = QString::fromStdString(Media(name.toUtf8()));
        const QString microDvd = folder_.filePath("cues.sub");
        QVERIFY(saveAs(microDvd).empty());
        QCOMPARE(dialogs_.requests.back().fileName, timed.toStdString());
        const auto theirs = PicturesInAPlayer(video, timed);
        QVERIFY(theirs.size() >= 10);
        QCOMPARE(PicturesInAPlayer(video, microDvd), theirs);

        // Begin three pictures before the second line's start.
        const int stamped = grid.NumberOf(grid.PictureOf(Frames(line(1)).first) - 3);
        select(1);
        QCOMPARE(goTo(stamped), stamped);
        select(1);
        MainForm->bttMarkBeginningClick();
        QCOMPARE(Frames(line(1)).first, stamped);
        QVERIFY(saveAs(timed).empty());
        std::ifstream in(timed.toStdString(), std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string before = ClockText(timedFormat, cues[1].first);
        const std::size_t at = original.find(before);
        QCOMPARE(written.substr(0, at), original.substr(0, at));
        QCOMPARE(written.substr(at + before.size()), original.substr(at + before.size()));
        QVERIFY(written.substr(at, before.size()) != before);
        bool shownFromStamp = false, shownBefore = true;
        for (const auto& [picture, shown] : PicturesInAPlayer(video, timed)) {
            shownFromStamp |= picture == stamped && shown;
            if (picture == grid.NumberOf(grid.PictureOf(stamped) - 1))
                shownBefore = shown;
        }
        QVERIFY(shownFromStamp && !shownBefore);
    }

    // Answers the number dialog an action brings up with a value, as the user types it and presses OK.
    void answerNumber(QAction* action, double value) {
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                if (dialog->inputMode() == QInputDialog::IntInput)
                    dialog->setIntValue(static_cast<int>(value));
                else
                    dialog->setDoubleValue(value);
                dialog->accept();
            }
        });
        poll.start();
        action->trigger();
    }
    QAction* retiming(const QString& text) {
        for (QAction* action : MainForm->Retime1->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Each re-timing is one step to undo, on the video's pictures: F7 and Shift+F7 from the list move the
    // selected line and the ones after it a picture; a shift by a number; a sync along two re-stamped
    // lines; short gaps closed to the rules' minimum; frame numbers counted at 25 a second put on a 23.976
    // video's pictures.
    void manyLinesAreReTimedInOneStep() {
        // Three seconds at 23.976 pictures a second, the first at 0: frame n is picture n.
        loadLines("{10}{15}a\n{30}{40}b\n{50}{60}c\n");
        openVideo("h264_23976.mp4");
        QVERIFY(player().Length() > 61);
        const Script read = MainForm->Script().Lines();
        const auto undo = [] {
            MainForm->Undo1->trigger();
        };

        select(1);
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->lbTxt->setFocus();
        Xdotool({"key", "F7"});
        QTRY_COMPARE(MainForm->Script().Lines(), (Script{"{10}{15}a", "{31}{41}b", "{51}{61}c"}));
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Shift"));
        Xdotool({"key", "shift+F7"});
        QTRY_COMPARE(MainForm->Script().Lines(), read);
        answerNumber(retiming("Shift From Here..."), -10);
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{15}a", "{20}{30}b", "{40}{50}c"}));
        undo();
        QCOMPARE(MainForm->Script().Lines(), read);

        // The first line starts 2 pictures later, the last 3: the times between stretch by 41/40, each put
        // on the first picture at or after it (the first line's end, 17.125 pictures, on 18).
        select(0);
        goTo(12);
        MainForm->bttMarkBeginningClick();
        select(2);
        goTo(53);
        MainForm->bttMarkBeginningClick();
        const Script stamped = MainForm->Script().Lines();
        retiming("Sync From These Two Lines")->trigger();
        QCOMPARE(MainForm->Script().Lines(), (Script{"{12}{18}a", "{33}{43}b", "{53}{64}c"}));
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Sync"));
        undo();
        QCOMPARE(MainForm->Script().Lines(), stamped);

        // The default rules want two pictures between lines.
        loadLines("{10}{20}a\n{20}{30}b\n{31}{40}c\n");
        auto told = AnswerBoxes([&] { retiming("Close Short Gaps")->trigger(); });
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{18}a", "{20}{29}b", "{31}{40}c"}));
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told[0].text, QString("Closed 2 gaps."));
        undo();
        // A gap closed under a line long enough before makes it too short, and that is said.
        loadLines("{10}{30}a\n{31}{60}b\n");
        told = AnswerBoxes([&] { retiming("Close Short Gaps")->trigger(); });
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{29}a", "{31}{60}b"}));
        QCOMPARE(told[0].text,
                 QString("Closed 1 gap. 1 line is now shorter than the rules allow: F8 visits it."));
        loadLines("{10}{20}a\n{20}{30}b\n{31}{40}c\n");

        // Frame 40 at 25 a second is 1.6 s: the first picture at or after it at 23.976 is 39 (1.627 s).
        answerNumber(retiming("Frames Counted At..."), 25);
        QCOMPARE(line(2), std::string("{30}{39}c"));
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Re-read Frames"));

        // A line read past the video's end and stamped anew syncs from its own time, not the last
        // picture's: a at 10 and c at 100 (the video has 72 pictures) stamped at 5 and 50 halve the times.
        loadLines("{10}{15}a\n{30}{40}b\n{100}{110}c\n");
        select(0);
        goTo(5);
        MainForm->bttMarkBeginningClick();
        select(2);
        goTo(50);
        MainForm->bttMarkBeginningClick();
        retiming("Sync From These Two Lines")->trigger();
        QCOMPARE(MainForm->Script().Lines(), (Script{"{5}{8}a", "{15}{20}b", "{50}{55}c"}));

        // Past the video's last picture the frames go on at its rate: nothing piles onto the last
        // picture. Lines shifted before its start begin on the first picture, their lengths kept, and say so.
        const int length = player().Length();
        const std::string far =
            "{" + std::to_string(length + 1000) + "}{" + std::to_string(length + 1100) + "}";
        loadLines("{5}{20}a\n" + far + "b\n");
        select(1);
        MainForm->ShiftLater1->trigger();
        QCOMPARE(line(1), "{" + std::to_string(length + 1001) + "}{" + std::to_string(length + 1101) + "}b");
        select(0);
        told = AnswerBoxes([&] { answerNumber(retiming("Shift From Here..."), -10); });
        QCOMPARE(MainForm->Script().Lines(), (Script{"{0}{15}a", "{" + std::to_string(length + 991) + "}{" +
                                                                     std::to_string(length + 1091) + "}b"}));
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told[0].text,
                 QString("1 line would start before the video: it starts on its first picture, its "
                         "length kept."));
    }

    // F9 times the selected line from its speech, pressed a moment after the line began: its start and end
    // land within 2 and 3 pictures of where the voice begins and ends. Shift+F9 times the untimed lines
    // after it, one after the other, as one step to undo. The line whose end a hum hides is marked to be
    // checked until it is played through.
    void linesAreTimedFromTheirSpeech() {
        // The video holds the first ten lines.
        std::ifstream texts(Media("speech_lines.txt")), truth(Media("speech_truth.txt"));
        std::string content;
        std::vector<std::pair<double, double>> spoken;
        std::string text;
        for (double start, end; spoken.size() < 10 && std::getline(texts, text) && truth >> start >> end;) {
            content += text + "\n";
            spoken.emplace_back(start, end);
        }
        QCOMPARE(spoken.size(), std::size_t(10));
        loadLines(content);
        openVideo("speech.mkv");
        const FrameGrid& grid = *player().Pictures();
        const auto startAt = [&](double seconds) {
            return grid.NumberOf(grid.LastPictureBy(seconds));
        };
        const auto endAt = [&](double seconds) {
            return grid.NumberOf(grid.LastPictureBy(seconds) + 1);
        };
        const auto near = [&](int line) {
            const auto [start, end] = Frames(this->line(line));
            const auto [spokenStart, spokenEnd] = spoken[static_cast<std::size_t>(line)];
            return std::abs(start - startAt(spokenStart)) <= 2 && std::abs(end - endAt(spokenEnd)) <= 3;
        };

        select(1);
        goTo(startAt(spoken[1].first + 0.5));
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->edFrameNumber->setFocus();
        // The speech is looked for in the background; a line it cannot place is told in a box.
        const auto timed = AnswerBoxes([] {
            Xdotool({"key", "F9"});
            QTRY_VERIFY_WITH_TIMEOUT(FramesPlayersRead(MainForm->Script().Lines()[1]).end.has_value(), 20000);
        });
        QVERIFY2(timed.empty(), timed.empty() ? "" : qPrintable(timed[0].text));
        QVERIFY2(near(1), line(1).c_str());
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Speech"));

        select(2);
        goTo(startAt(spoken[2].first - 1));
        MainForm->lbTxt->setFocus();
        const auto boxes = AnswerBoxes([] {
            Xdotool({"key", "shift+F9"});
            QTRY_VERIFY_WITH_TIMEOUT(FramesPlayersRead(MainForm->Script().Lines()[9]).end.has_value(), 60000);
        });
        QVERIFY2(boxes.empty(), boxes.empty() ? "" : qPrintable(boxes[0].text));
        int nearTruth = 0;
        for (int timedLine = 2; timedLine < 10; ++timedLine) {
            const auto [start, end] = Frames(line(timedLine));
            QVERIFY2(std::abs(start - startAt(spoken[static_cast<std::size_t>(timedLine)].first)) <= 12,
                     line(timedLine).c_str());
            nearTruth += near(timedLine) ? 1 : 0;
        }
        QVERIFY2(nearTruth >= 7, qPrintable(QString::number(nearTruth)));
        const auto marks = [](int line) {
            return MainForm->Script().data(MainForm->Script().index(line), Qt::ToolTipRole).toString();
        };
        QTRY_VERIFY(marks(4).contains("Timed from the speech: check the end"));
        // Played through its last picture, it has been checked.
        const int humEnds = Frames(line(4)).second;
        QSignalSpy paused(&player(), &MediaPlayer::PausedAtTheEnd);
        player().PlayFrom(humEnds - 12, humEnds + 25);
        QVERIFY(paused.wait(5000));
        QTRY_VERIFY(!marks(4).contains("check the end"));
        MainForm->Undo1->trigger();

        // Timed again alone, it is to be checked again, and F5 playing it to its last picture checks it.
        select(4);
        goTo(startAt(spoken[4].first + 0.5));
        Xdotool({"key", "F9"});
        QTRY_VERIFY_WITH_TIMEOUT(FramesPlayersRead(MainForm->Script().Lines()[4]).end.has_value(), 20000);
        QTRY_VERIFY(marks(4).contains("check the end"));
        Xdotool({"key", "F5"});
        QVERIFY(paused.wait(10000));
        QTRY_VERIFY(!marks(4).contains("check the end"));
        MainForm->Undo1->trigger();
        for (int untimed = 2; untimed < 10; ++untimed)
            QVERIFY(line(untimed).starts_with("{}{}"));
        QVERIFY(near(1));
    }

    // A long Shift+F9: F9 meanwhile says that a search runs; Escape, from the video window, stops it after
    // the line it is on, the lines timed so far one step to undo and the rest untimed. A search during
    // which another video is opened times nothing: its times are the other video's.
    void aSearchOfTheSpeechStopsAndStaysWithItsVideo() {
        std::ifstream texts(Media("speech_lines.txt"));
        std::string content;
        std::string text;
        for (int count = 0; count < 10 && std::getline(texts, text); ++count)
            content += text + "\n";
        loadLines(content);
        openVideo("speech.mkv");
        const Script untimed = MainForm->Script().Lines();
        const auto* search = MainForm->findChild<SpeechTiming*>();
        select(0);
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->lbTxt->setFocus();
        Xdotool({"key", "shift+F9"});
        QTRY_VERIFY(search->Busy());
        // The pointer says that a search runs, over both windows.
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor);
        auto boxes = AnswerBoxes([] { Xdotool({"key", "F9"}); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 QString("The speech is being searched for lines already: Escape stops the search."));
        FormVideo->activateWindow();
        QTRY_VERIFY(FormVideo->isActiveWindow());
        boxes = AnswerBoxes([search] {
            Xdotool({"key", "Escape"});
            QTRY_VERIFY_WITH_TIMEOUT(!search->Busy(), 20000);
        });
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY(!QApplication::overrideCursor());
        const QRegularExpression stopped("^Stopped: the lines from line (\\d+) on are not timed\\.$");
        const auto said = stopped.match(boxes[0].text);
        QVERIFY2(said.hasMatch(), qPrintable(boxes[0].text));
        const int firstUntimed = said.captured(1).toInt() - 1;
        QVERIFY(firstUntimed < 9);
        for (int line = 0; line < 10; ++line)
            QCOMPARE(FramesPlayersRead(this->line(line)).start.has_value(), line < firstUntimed);
        if (firstUntimed > 0) {
            QCOMPARE(MainForm->Undo1->text(), QString("Undo Speech"));
            MainForm->Undo1->trigger();
        }
        QCOMPARE(MainForm->Script().Lines(), untimed);

        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        select(0);
        MainForm->lbTxt->setFocus();
        Xdotool({"key", "shift+F9"});
        QTRY_VERIFY(search->Busy());
        openVideo("h264_sound.mp4");
        boxes = AnswerBoxes([search] { QTRY_VERIFY_WITH_TIMEOUT(!search->Busy(), 60000); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 QString("Another video was opened while the speech was searched: no line was timed."));
        QCOMPARE(MainForm->Script().Lines(), untimed);
    }

    // A timed file opened before a video says that its times become frames then, and they do; a malformed
    // one says which line is wrong and leaves the lines and the file's name as they were.
    void timedFilesWaitForAVideoAndMalformedOnesSayWhy() {
        loadLines("{1}{2}kept\n");
        const QString bad = folder_.filePath("bad.srt");
        std::ofstream(bad.toStdString(), std::ios::binary) << "1\n00:00:01,000 --> 00:01:xx,500\nText\n";
        const auto boxes = loadFile(bad);
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 QString("Line 2: \"00:00:01,000 --> 00:01:xx,500\" holds no times players read."));
        QCOMPARE(MainForm->Script().Lines(), (framequill::Script{"{1}{2}kept"}));
        QCOMPARE(MainForm->edTxtFile->text(), folder_.filePath("lines.txt"));

        const QString timed = folder_.filePath("early.srt");
        std::ofstream(timed.toStdString(), std::ios::binary)
            << TimedFileText(TimedFormat::SubRip, {{1000, 2000}});
        const auto told = loadFile(timed);
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told[0].text, QString("The times of %1 become frames when a video is opened.").arg(timed));
        QCOMPARE(MainForm->Script().Lines(), (framequill::Script{"{}{}Line 1|second row"}));
        openVideo("h264_23976.mp4");
        const FrameGrid& grid = *player().Pictures();
        QCOMPARE(line(0), "{" + std::to_string(grid.NumberFromTime(1000).number) + "}{" +
                              std::to_string(grid.NumberFromTime(2000).number) + "}Line 1|second row");

        // 42 ms: mpv rounds the second picture's time (41.7 ms) up to it, FFmpeg truncates it below.
        const QString split = folder_.filePath("split.srt");
        std::ofstream(split.toStdString(), std::ios::binary)
            << TimedFileText(TimedFormat::SubRip, {{42, 2000}});
        const auto splitTold = loadFile(split);
        QCOMPARE(splitTold.size(), std::size_t(1));
        QVERIFY2(
            splitTold[0].text.startsWith("1 of the file's times fall where players disagree on the picture"),
            qPrintable(splitTold[0].text));
        QCOMPARE(Frames(line(0)).first, 1);
    }

    // A real file's slips, on the roads where they lost work: a block that players read no cue from is kept
    // and told once, and comes back byte for byte; a frame-numbered save before a video gives the times
    // frames is refused instead of writing every line "{}{}"; Begin after a line's end is saved with a word,
    // and the file it makes is read again.
    void timedFilesWithSlipsLoseNothing() {
        const QString timed = folder_.filePath("slips.srt");
        const std::string original = "1\r\n00:00:00,50 --> 00:00:01,000\r\nOne\r\n\r\n"
                                     "2\r\n00:00:01,200 - > 00:00:01,400\r\nbroken\r\n\r\n"
                                     "dix\r\n00:00:01,500 --> 00:00:02,000\r\nTwo\r\n\r\n"
                                     "4\r\n01:00:00,000 --> 01:00:02,000\r\nPast the video's end\r\n";
        std::ofstream(timed.toStdString(), std::ios::binary) << original;
        auto boxes = loadFile(timed);
        QCOMPARE(boxes.size(), std::size_t(2));
        QCOMPARE(boxes[0].text,
                 QString("1 block of %1 holds no cue that players read, at line 5: it is kept as "
                         "it is and saved back under the file's own name.")
                     .arg(timed));
        QCOMPARE(MainForm->Script().Lines(),
                 (framequill::Script{"{}{}One", "{}{}Two", "{}{}Past the video's end"}));
        const QString microDvd = folder_.filePath("slips.sub");
        boxes = saveAs(microDvd);
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 QString("Open the video first: the times of %1 become frames on its pictures.").arg(timed));
        QVERIFY(!QFile::exists(microDvd));

        openVideo("mpeg4.avi");
        const FrameGrid& grid = *player().Pictures();
        // ",50" is 50 ms, as players read it. A cue past the video's end keeps its own frames, a minute
        // of them apart, never the last picture's.
        QCOMPARE(Frames(line(0)).first, grid.NumberFromTime(50).number);
        QVERIFY(Frames(line(2)).first > player().Length());
        const double lasts = grid.SpanOf(Frames(line(2)).second).own - grid.SpanOf(Frames(line(2)).first).own;
        QVERIFY2(std::abs(lasts - 2) < 0.05, qPrintable(QString::number(lasts)));
        // Through the event loop, as a menu's click comes, where the program shows what a command throws.
        boxes =
            AnswerBoxes([&] { QTimer::singleShot(0, retiming("Frames Counted At..."), &QAction::trigger); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(
            boxes[0].text.startsWith("Frames Counted At re-reads the frame numbers of a frame-numbered file"),
            qPrintable(boxes[0].text));
        QVERIFY(saveAs(timed).empty());
        QCOMPARE(readFile(timed.toStdString()), original);

        select(0);
        goTo(Frames(line(0)).second + 5);
        select(0);
        MainForm->bttMarkBeginningClick();
        boxes = saveAs(timed);
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QString("Saved. 1 line ends before it starts."));
        const framequill::Script stamped = MainForm->Script().Lines();
        QVERIFY(loadFile(timed).size() == 1);
        QCOMPARE(MainForm->Script().Lines(), stamped);
    }

    // 8-bit text of three code pages leaves the program as the bytes it came in: saved frame-numbered
    // and exported; a step onto a picture of a line that is not UTF-8 shows the picture mpv draws, with
    // the line as mpv reads it.
    void eightBitTextLeavesAsItCame() {
        const struct {
            const char* name;
            std::string text;
        } pages[] = {{"1256.srt", "\xe3\xc7\xd1\xcd\xc8\xc7 \xc7\xe1\xda\xc7\xe1\xe3"},
                     {"1252.srt", "Gr\xfc\xdf Gott, \x93na\xefve\x94"},
                     {"1250.srt", "Kaer Morhenb\xf5l"}};
        openVideo("mpeg4.avi");
        for (const auto& page : pages) {
            const QString timed = folder_.filePath(page.name);
            std::ofstream(timed.toStdString(), std::ios::binary)
                << "1\r\n00:00:00,500 --> 00:00:02,000\r\n" + page.text + "\r\n";
            QVERIFY(loadFile(timed).empty());
            QVERIFY2(line(0).ends_with("}" + page.text), line(0).c_str());
            const QString microDvd = folder_.filePath(QString(page.name) + ".sub");
            QVERIFY(saveAs(microDvd).empty());
            const std::string saved = readFile(microDvd.toStdString());
            QVERIFY2(saved.find("}" + page.text + "\r\n") != std::string::npos, saved.c_str());
            const QString exported = folder_.filePath(QString(page.name) + ".vtt");
            dialogs_.answers.push_back(exported.toStdString());
            AnswerBoxes([&] { MainForm->Export1->trigger(); });
            const std::string written = readFile(exported.toStdString());
            QVERIFY2(written.find("\n" + page.text + "\n") != std::string::npos, written.c_str());
        }
        // A step onto a picture of the Windows-1250 line: drawn over a kept picture, the line would come
        // from FFmpeg's reader, which takes UTF-8 only; the step waits for mpv, which reads the file's code
        // page.
        select(0);
        goTo(Frames(line(0)).first + 10);
        QVERIFY(player().WaitForNearbyPictures(std::chrono::seconds(30)));
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        Xdotool({"key", "ctrl+Left"});
        QTRY_COMPARE(onScreen(), Frames(line(0)).first + 9);
        QVERIFY(!FormVideo->findChild<PictureOverlay*>()->isVisible());
        QVERIFY(LineDrawn());
    }

    // Ctrl+E reaches the export whatever control has the focus: a line edit's own Ctrl+E (end of line)
    // gives way.
    void exportingWithoutAVideoSaysSo() {
        loadLines("{1}{2}one\n");
        const std::size_t asked = dialogs_.requests.size();
        for (QWidget* control : std::initializer_list<QWidget*>{MainForm->lbTxt, MainForm->edFrameNumber,
                                                                MainForm->edTxtFile, MainForm->edVideoFile}) {
            MainForm->activateWindow();
            QTRY_VERIFY(MainForm->isActiveWindow());
            control->setFocus();
            const auto boxes = AnswerBoxes([&] { Xdotool({"key", "ctrl+e"}); });
            QVERIFY2(boxes.size() == 1, qPrintable(control->objectName()));
            QCOMPARE(boxes[0].text,
                     QString("Open the video first: the export takes the times of its pictures."));
        }
        QCOMPARE(dialogs_.requests.size(), asked);
    }

    // The name xdotool gives a key: modifiers and letters in small letters, "space" for Space.
    static QString XdotoolName(const QKeySequence& key) {
        QStringList parts = key.toString().split('+');
        QString last = parts.takeLast();
        last = last.size() == 1 || last == "Space" ? last.toLower() : last;
        if (last == "PgDown" || last == "PgUp")
            last = last == "PgDown" ? "Page_Down" : "Page_Up";
        if (last == "Esc")
            last = "Escape";
        for (QString& modifier : parts)
            modifier = modifier.toLower();
        return (parts << last).join('+');
    }

    // Every key of the program's table reaches the program from every control of both windows: the one
    // shortcut or action that carries the key in that window is activated, whatever the control would do
    // with the key itself.
    void everyProgramKeyWorksFromEveryControl() {
        loadLines("{1}{2}a\n{}{}b\n{}{}c\n");
        openVideo("mpeg4.avi");
        // Three stamps, so that there is a step to undo and two to redo whenever the keys come.
        select(1);
        goTo(20);
        MainForm->bttMarkBeginningClick();
        goTo(30);
        MainForm->bttMarkEndClick();
        goTo(40);
        MainForm->bttMarkBeginningClick();
        const auto* keys = MainForm->findChild<KeyMap*>();
        QVERIFY(keys);
        QCOMPARE(keys->ProgramKeys().size(), 22);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 MainForm->lbTxt, MainForm->edFrameNumber, MainForm->edTxtFile, MainForm->edVideoFile,
                 FormVideo->TrackBar1, FormVideo->MediaPlayer1}) {
            QWidget* window = control->window();
            for (int step = 0; step < 3; ++step)
                MainForm->Undo1->trigger();
            MainForm->Redo1->trigger();
            select(0);
            for (const QKeySequence& key : keys->ProgramKeys()) {
                // What carries the key in this window.
                std::vector<std::unique_ptr<QSignalSpy>> carriers;
                for (QShortcut* shortcut : window->findChildren<QShortcut*>())
                    if (shortcut->key() == key)
                        carriers.push_back(std::make_unique<QSignalSpy>(shortcut, &QShortcut::activated));
                for (QAction* action : window->actions())
                    if (action->shortcuts().contains(key))
                        carriers.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
                QCOMPARE(carriers.size(), std::size_t(1));
                window->activateWindow();
                QTRY_VERIFY(window->isActiveWindow());
                control->setFocus();
                // A command that cannot act here (F9 on a video without sound) says so in a box, answered.
                AnswerBoxes([&] {
                    Xdotool({"key", XdotoolName(key)});
                    QTRY_VERIFY2(carriers.front()->count() == 1,
                                 qPrintable(key.toString() + " from " + control->objectName()));
                });
            }
            player().Seek(10);
        }
    }

    // The manual page and the guide's table of keys name every key of the program's own: a command added
    // with a key cannot be missing from either.
    void theManualAndTheGuideNameEveryProgramKey() {
        const auto* keys = MainForm->findChild<KeyMap*>();
        QVERIFY(keys);
        const std::string manual = readFile(FRAMEQUILL_MANUAL_PAGE), guide = readFile(FRAMEQUILL_GUIDE);
        for (const QKeySequence& key : keys->ProgramKeys()) {
            // As people write the keys: "Page Down", "Escape".
            const std::string written = key.toString(QKeySequence::PortableText)
                                            .replace("PgDown", "Page Down")
                                            .replace("PgUp", "Page Up")
                                            .replace("Esc", "Escape")
                                            .toStdString();
            bool inManual = false;
            std::istringstream rows(manual);
            for (std::string row; std::getline(rows, row);)
                if (row.starts_with(".B ") && (row + ",").find(" " + written + ",") != std::string::npos)
                    inManual = true;
            QVERIFY2(inManual, written.c_str());
            QVERIFY2(guide.find("<kbd>" + written + "</kbd>") != std::string::npos, written.c_str());
        }
    }

    // Ctrl+Z undoes the last stamp, Ctrl+Shift+Z and Ctrl+Y redo it, whatever control of either window
    // has the focus; the selection comes back with the lines, and the menu names what it would undo.
    void undoAndRedoFromEveryControl() {
        loadLines("a\nb\nc\n");
        openVideo("mpeg4.avi");
        std::vector<Script> states{MainForm->Script().Lines()};
        select(0);
        goTo(10);
        MainForm->bttMarkBeginningClick();
        states.push_back(MainForm->Script().Lines());
        goTo(20);
        MainForm->bttMarkNextClick();
        states.push_back(MainForm->Script().Lines());
        goTo(30);
        MainForm->bttMarkEndClick();
        states.push_back(MainForm->Script().Lines());
        QCOMPARE(states[3], (Script{"{10}{20}a", "{20}{30}b", "{}{}c"}));
        QCOMPARE(MainForm->Undo1->text(), QString("Undo End"));
        QVERIFY(!MainForm->Redo1->isEnabled());
        const struct {
            const char* key;
            int state;
            int selected;
            const char* undo;
            const char* redo;
        } steps[] = {{"ctrl+z", 2, 1, "Undo Next", "Redo End"},
                     {"ctrl+z", 1, 0, "Undo Begin", "Redo Next"},
                     {"ctrl+y", 2, 1, "Undo Next", "Redo End"},
                     {"ctrl+shift+z", 3, 2, "Undo End", "Redo"}};
        for (QWidget* control : std::initializer_list<QWidget*>{
                 MainForm->lbTxt, MainForm->edFrameNumber, MainForm->edTxtFile, MainForm->edVideoFile,
                 FormVideo->TrackBar1, FormVideo->MediaPlayer1}) {
            control->window()->activateWindow();
            QTRY_VERIFY(control->window()->isActiveWindow());
            control->setFocus();
            for (const auto& step : steps) {
                Xdotool({"key", step.key});
                QTRY_COMPARE(MainForm->Script().Lines(), states[static_cast<std::size_t>(step.state)]);
                QCOMPARE(MainForm->SelectedLine(), std::optional<std::size_t>(step.selected));
                QCOMPARE(MainForm->Undo1->text(), QString(step.undo));
                QCOMPARE(MainForm->Redo1->text(), QString(step.redo));
            }
            QCOMPARE(QApplication::focusWidget(), control->focusProxy() ? control->focusProxy() : control);
        }
        // Reading a text file starts a new history.
        loadLines("a\nb\nc\n");
        QVERIFY(!MainForm->Undo1->isEnabled());
        keysThatDoNothing({"ctrl+z"});
        QCOMPARE(MainForm->Script().Lines(), states[0]);
    }

    // The unsaved stamps of a run that ended without saving are offered back when the same text file is
    // read again: Recover puts them on the file's lines as they are now, Discard drops them. So are a
    // run's own unsaved stamps when it reads the file again.
    void unsavedStampsOfAnEarlierRunAreOfferedBack() {
        const std::string file = folder_.filePath("lines.txt").toStdString();
        const auto journalOf = [&] {
            return JournalPathFor(JournalFolder(), file);
        };
        const auto writeEarlierRun = [&](const std::string& onDisk, bool changeFileAfter, std::string tail) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << onDisk;
            {
                JournalWriter journal(journalOf(), *HeaderForFile(file));
                journal.Append({1700000000, {{{0, "{}{}a", "{10}{}a"}}, 0, 0}, "Begin"});
                journal.Append(
                    {1700000060, {{{0, "{10}{}a", "{10}{20}a"}, {1, "{}{}b", "{20}{}b"}}, 0, 1}, "Next"});
            }
            std::ofstream(journalOf(), std::ios::binary | std::ios::app) << tail;
            if (changeFileAfter)
                std::ofstream(file, std::ios::binary | std::ios::app) << "d\n";
        };
        const auto open = [&](const QString& answer) {
            dialogs_.answers.push_back(file);
            return AnswerBoxes([&] { QTest::mouseClick(MainForm->bttTxtFile, Qt::LeftButton); }, answer);
        };
        const QString when = QDateTime::fromSecsSinceEpoch(1700000060).toString("yyyy-MM-dd hh:mm");
        const QString question =
            QString("Recover the unsaved lines of %1 from %2?").arg(QString::fromStdString(file), when);

        writeEarlierRun("a\nb\nc\n", false, "");
        auto boxes = open("Recover");
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, question);
        QCOMPARE(boxes[0].buttonCount, 3);
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{20}a", "{20}{}b", "{}{}c"}));
        QVERIFY(QFile::exists(QString::fromStdString(journalOf().string())));
        // The recovered changes undo one by one.
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Next"));
        MainForm->Undo1->trigger();
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{}a", "{}{}b", "{}{}c"}));
        // Read again in the same run: the same question, for what the run did since.
        boxes = open("Discard");
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.startsWith(
                     QString("Recover the unsaved lines of %1").arg(QString::fromStdString(file))),
                 qPrintable(boxes[0].text));
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}a", "{}{}b", "{}{}c"}));
        QVERIFY(!QFile::exists(QString::fromStdString(journalOf().string())));

        // A file changed since, and a damaged last change: said, and the rest still offered.
        writeEarlierRun("a\nb\nc\n", true, std::string("\x05\0\0\0\x01\x02\x03\x04hello", 13));
        startAgain();
        boxes = open("Recover");
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 question + "\n\nThe file has changed on disk since: the changes are made to it as it "
                            "is now.\n\n1 change at the end could not be read and is left out.");
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{20}a", "{20}{}b", "{}{}c", "{}{}d"}));

        // Discard: the file's lines, and the journal is gone.
        startAgain();
        writeEarlierRun("a\nb\nc\n", false, "");
        QCOMPARE(open("Discard").size(), std::size_t(1));
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}a", "{}{}b", "{}{}c"}));
        QVERIFY(!QFile::exists(QString::fromStdString(journalOf().string())));

        // A journal that is none: set aside, never applied.
        std::ofstream(journalOf(), std::ios::binary) << "{10}{20}not a journal\n";
        boxes = open("");
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 QString("The recovery journal of %1 cannot be read; it was set aside as %2.unreadable.")
                     .arg(QString::fromStdString(file), QString::fromStdString(journalOf().string())));
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}a", "{}{}b", "{}{}c"}));
        QVERIFY(QFile::exists(QString::fromStdString(journalOf().string() + ".unreadable")));
    }

    // Every stamp is on disk in the journal within a second; a save clears it.
    void stampsAreJournaledUntilSaved() {
        loadLines("a\nb\nc\n");
        openVideo("mpeg4.avi");
        const std::string file = folder_.filePath("lines.txt").toStdString();
        const auto journal = JournalPathFor(JournalFolder(), file);
        select(0);
        goTo(10);
        MainForm->bttMarkBeginningClick();
        goTo(20);
        MainForm->bttMarkNextClick();
        Xdotool({"key", "ctrl+z"});
        QTRY_COMPARE(MainForm->Script().Lines(), (Script{"{10}{}a", "{}{}b", "{}{}c"}));
        history().Journal()->Flush();
        std::ifstream in(journal, std::ios::binary);
        const JournalContents read =
            DecodeJournal(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        Script replayed{"{}{}a", "{}{}b", "{}{}c"};
        for (const auto& record : read.records)
            ApplyChange(replayed, record.change);
        QCOMPARE(read.records.size(), std::size_t(3));
        QCOMPARE(replayed, MainForm->Script().Lines());

        dialogs_.answers.push_back(folder_.filePath("lines.sub").toStdString());
        MainForm->bttSaveClick();
        QVERIFY(!std::filesystem::exists(journal));
        // The next changes belong to the saved file.
        goTo(30);
        MainForm->bttMarkEndClick();
        QTRY_VERIFY(std::filesystem::exists(
            JournalPathFor(JournalFolder(), folder_.filePath("lines.sub").toStdString())));
    }

    // A state folder that cannot be written says so once, at the first stamp; timing goes on.
    void aStateFolderThatCannotBeWrittenSaysSoOnce() {
        std::ofstream(folder_.filePath("a file").toStdString()) << "x";
        qputenv("XDG_STATE_HOME", folder_.filePath("a file").toUtf8());
        loadLines("a\nb\n");
        openVideo("mpeg4.avi");
        select(0);
        goTo(10);
        auto boxes = AnswerBoxes([&] { QTest::mouseClick(MainForm->bttMarkBeginning, Qt::LeftButton); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.startsWith("Changes cannot be kept for recovery: "),
                 qPrintable(boxes[0].text));
        goTo(20);
        boxes = AnswerBoxes([&] { QTest::mouseClick(MainForm->bttMarkEnd, Qt::LeftButton); });
        QVERIFY(boxes.empty());
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{20}a", "{}{}b"}));
    }

    // Leaving the question (Escape, the window's close) keeps the journal for another time; each button
    // has its Alt key. A file read through a linked folder finds the same journal.
    void theRecoveryQuestionIsLeftWithItsKeysAndLeavingKeepsTheJournal() {
        openVideo("mpeg4.avi");
        const std::string file = writeLines("a\nb\nc\n");
        const auto journal = JournalPathFor(JournalFolder(), file);
        writeEarlierRun(file);
        const std::string kept = readFile(journal);

        auto answered = AnswerBoxWithKey([&] { readText(file); }, "Escape");
        QVERIFY(answered.seen && !answered.leftOpen);
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}a", "{}{}b", "{}{}c"}));
        QCOMPARE(readFile(journal), kept);
        // Stamps made meanwhile are journaled beside it, under the file's second name.
        QVERIFY(stampFirstLine().empty());
        QVERIFY(history().Journal());
        QCOMPARE(history().Journal()->Path(), JournalPathsFor(JournalFolder(), file)[1]);
        QCOMPARE(readFile(journal), kept);
        // Saved, they need no journal any more; the earlier run's stays.
        saveAs(folder_.filePath("other.sub").toStdString());
        QVERIFY(!std::filesystem::exists(JournalPathsFor(JournalFolder(), file)[1]));
        QCOMPARE(readFile(journal), kept);

        std::filesystem::create_directory_symlink(folder_.path().toStdString(),
                                                  folder_.filePath("linked").toStdString());
        answered =
            AnswerBoxWithKey([&] { readText(folder_.filePath("linked/lines.txt").toStdString()); }, "alt+r");
        QVERIFY(answered.seen && !answered.leftOpen);
        QCOMPARE(MainForm->Script().Lines(), (Script{"{10}{20}a", "{20}{}b", "{}{}c"}));

        startAgain();
        answered = AnswerBoxWithKey([&] { readText(file); }, "alt+d");
        QVERIFY(answered.seen && !answered.leftOpen);
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}a", "{}{}b", "{}{}c"}));
        QVERIFY(!std::filesystem::exists(journal));
    }

    // Later, then Save under the name Save proposes (the text file's own, with .sub): the earlier run's
    // journal is still offered at the next read, and a save under the text file's own name leaves it too.
    void laterThenSaveKeepsTheEarlierRunsStamps() {
        openVideo("mpeg4.avi");
        const std::string file = writeLines("a\nb\nc\n");
        const auto journal = JournalPathFor(JournalFolder(), file);
        writeEarlierRun(file);
        const std::string kept = readFile(journal);
        QVERIFY(AnswerBoxWithKey([&] { readText(file); }, "Escape").seen);
        for (const std::string& savedAs : {file + ".sub", file}) {
            stampFirstLine();
            saveAs(savedAs);
            QCOMPARE(readFile(journal), kept);
        }
        const auto boxes = AnswerBoxes([&] { readText(file); }, "Recover");
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.startsWith("Recover the unsaved lines of "), qPrintable(boxes[0].text));
    }

    // The file edited between the crash and the recovery: each change lands on the lines that still read
    // as they did, past lines added above; the part of a Next whose second line was corrected is left
    // out, and said, while its first line keeps its end.
    void recoveryMakesOnlyTheChangesWhoseLinesStillReadAsTheyDid() {
        const std::string file = writeLines("a\nb\nc\n");
        writeEarlierRun(file);
        writeLines("new\na\nB\nc\n");
        const auto boxes = AnswerBoxes([&] { readText(file); }, "Recover");
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.endsWith(
                     "The file has changed on disk since: the changes are made to it as it is "
                     "now.\n\n1 line of a change is left out: it no longer reads as it did when "
                     "the change was made. The change's other lines are made."),
                 qPrintable(boxes[0].text));
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}new", "{10}{20}a", "{}{}B", "{}{}c"}));
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Next"));
    }

    // A recovery from a damaged journal begins a clean one: the stamps after it survive the next crash.
    void stampsAfterARecoveryFromADamagedJournalSurvive() {
        openVideo("mpeg4.avi");
        const std::string file = writeLines("a\nb\nc\n");
        writeEarlierRun(file, "garbage after the last record");
        auto boxes = AnswerBoxes([&] { readText(file); }, "Recover");
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.endsWith("1 change at the end could not be read and is left out."),
                 qPrintable(boxes[0].text));
        select(2);
        goTo(30);
        MainForm->bttMarkBeginningClick();
        const Script timed{"{10}{20}a", "{20}{}b", "{30}{}c"};
        QCOMPARE(MainForm->Script().Lines(), timed);
        history().Journal()->Flush();
        const JournalContents read = DecodeJournal(readFile(JournalPathFor(JournalFolder(), file)));
        QCOMPARE(read.records.size(), std::size_t(3));
        QCOMPARE(read.damaged + read.cutShort, std::size_t(0));

        startAgain();
        boxes = AnswerBoxes([&] { readText(file); }, "Recover");
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(MainForm->Script().Lines(), timed);
    }

    // Two runs on one text file: the second is told, keeps no journal, and neither reads, deletes nor
    // adds to the first one's; after the first one ends, its stamps are offered.
    // A second run on a file another one times keeps its stamps in a journal of its own, under the file's
    // second name, and leaves the first one's alone; after both end unsaved, reading the file offers both.
    void aSecondRunOnOneFileJournalsUnderASecondNameAndBothAreOffered() {
        openVideo("mpeg4.avi");
        const std::string file = writeLines("a\nb\nc\n");
        const auto path = JournalPathFor(JournalFolder(), file);
        auto first = std::make_unique<JournalWriter>(path, *HeaderForFile(file));
        first->Append({1700000000, {{{1, "{}{}b", "{40}{}b"}}, 1, 1}, "Begin"});
        first->Flush();
        const std::string kept = readFile(path);

        auto boxes = AnswerBoxes([&] { readText(file); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 QString("%1 is being timed in another window of the program too: changes here are kept in a "
                         "journal of their own.")
                     .arg(QString::fromStdString(file)));
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}a", "{}{}b", "{}{}c"}));
        QVERIFY(stampFirstLine().empty());
        QVERIFY(history().Journal());
        const auto second = JournalPathsFor(JournalFolder(), file)[1];
        QCOMPARE(history().Journal()->Path(), second);
        history().Journal()->Flush();
        QCOMPARE(readFile(path), kept);

        // Both runs end without saving.
        startAgain();
        first.reset();
        boxes = AnswerBoxes([&] { readText(file); }, "Recover");
        QCOMPARE(boxes.size(), std::size_t(2));
        QCOMPARE(MainForm->Script().Lines(), (Script{"{5}{}a", "{40}{}b", "{}{}c"}));
        // One journal goes on with both runs' changes; the other is gone.
        QCOMPARE(history().Journal()->Path(), path);
        QVERIFY(!std::filesystem::exists(second));
        MainForm->Undo1->trigger();
        MainForm->Undo1->trigger();
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}a", "{}{}b", "{}{}c"}));
    }

    // A pipe or a folder under the journal's name: said once in the program's words, never waited on,
    // never deleted; timing goes on.
    void nothingUnderTheJournalsNameHoldsTheProgramOrIsDeleted() {
        openVideo("mpeg4.avi");
        const std::string file = writeLines("a\nb\n");
        const auto path = JournalPathFor(JournalFolder(), file);
        std::filesystem::create_directories(path.parent_path());
        const struct {
            std::function<void()> make;
            const char* what;
        } cases[] = {{[&] { QCOMPARE(::mkfifo(path.c_str(), 0600), 0); }, "it is a pipe"},
                     {[&] { std::filesystem::create_directory(path); }, "it is a folder"}};
        for (const auto& c : cases) {
            c.make();
            auto boxes = AnswerBoxes([&] { readText(file); });
            QCOMPARE(boxes.size(), std::size_t(1));
            QCOMPARE(boxes[0].text,
                     QString("The recovery journal of %1 cannot be used: %2 (%3). It is left as it "
                             "is, and changes here are not kept for recovery.")
                         .arg(QString::fromStdString(file), c.what, QString::fromStdString(path)));
            QVERIFY(stampFirstLine().empty());
            QCOMPARE(line(0), std::string("{5}{}a"));
            saveAs(file);
            QVERIFY(std::filesystem::exists(std::filesystem::symlink_status(path)));
            std::filesystem::remove_all(path);
            writeLines("a\nb\n");
        }
    }

    // A journal whose file takes no more bytes (as on a full disk) says so when the write fails, once,
    // with no further stamp needed; timing goes on.
    void aFailedJournalWriteIsToldWhenItHappens() {
        openVideo("mpeg4.avi");
        const std::string file = writeLines("a\nb\n");
        readText(file);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = static_cast<rlim_t>(EncodeJournalHeader(*HeaderForFile(file)).size() + 80);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        select(0);
        goTo(10);
        auto boxes = AnswerBoxes([&] {
            MainForm->bttMarkBeginningClick();
            goTo(20);
            MainForm->bttMarkEndClick();
            // Told by the writer when its write fails, with no further stamp.
            QTRY_VERIFY(!history().Journal());
        });
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text,
                 QString("Changes cannot be kept for recovery: File too large. Nothing more is "
                         "journaled until the next text file or save."));
        QCOMPARE(line(0), std::string("{10}{20}a"));
        goTo(30);
        QVERIFY(AnswerBoxes([&] { MainForm->bttMarkEndClick(); }).empty());
    }

    // A save with no text file read writes the empty file and says nothing.
    void savingWithNothingReadWritesAnEmptyFileAndSaysNothing() {
        const std::string saved = folder_.filePath("nothing.sub").toStdString();
        QVERIFY(AnswerBoxes([&] { saveAs(saved); }).empty());
        QVERIFY(std::filesystem::exists(saved));
        QCOMPARE(std::filesystem::file_size(saved), std::uintmax_t(0));
    }

    // With no line that has a start and an end, the export says so and asks for no file.
    void exportingWithNothingTimedSaysSo() {
        loadLines("{}{}one\n{5}{}two\n{$1}{9}three\n");
        openVideo("h264_sound.mp4");
        const std::size_t asked = dialogs_.requests.size();
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        const auto boxes = AnswerBoxes([&] { Xdotool({"key", "ctrl+e"}); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QString("Nothing is timed yet: no line has a start and an end to export."));
        QCOMPARE(dialogs_.requests.size(), asked);
    }

    // A video rewritten on disk while it is open: its frame index names other pictures now. The next use
    // says so once, no line gets a frame from it, and opening it again works.
    void aVideoChangedOnDiskIsNotStampedFrom() {
        loadLines("a\nb\n");
        const QString copy = folder_.filePath("changing.mp4");
        for (const bool playing : {false, true}) {
            QFile::remove(copy);
            QVERIFY(QFile::copy(QString::fromStdString(Media("h264_sound.mp4")), copy));
            dialogs_.answers.push_back(copy.toStdString());
            QTest::mouseClick(MainForm->bttVideoFile, Qt::LeftButton);
            player().Seek(50);
            if (playing)
                player().Play();
            QFile::remove(copy);
            QVERIFY(QFile::copy(QString::fromStdString(Media("h264_2997.mkv")), copy));
            select(0);
            const auto boxes = AnswerBoxes([&] {
                if (playing)
                    QTest::qWait(400); // the position timer finds it first
                QTest::mouseClick(MainForm->bttMarkBeginning, Qt::LeftButton);
            });
            QVERIFY(!boxes.empty());
            QCOMPARE(boxes[0].text,
                     QString("The video file has changed since it was opened; open it again."));
            for (std::size_t i = 1; i < boxes.size(); ++i)
                QCOMPARE(boxes[i].text, QString("No MCI device open."));
            QCOMPARE(line(0), std::string("{}{}a"));
            QCOMPARE(player().PlayState(), MPModes::mpNotReady);
        }
        dialogs_.answers.push_back(copy.toStdString());
        QTest::mouseClick(MainForm->bttVideoFile, Qt::LeftButton);
        player().Seek(20);
        QCOMPARE(onScreen(), 20);
        QCOMPARE(player().Length(), 120);
    }

    void cancellingTheDialogChangesNothing() {
        openVideo("h264_sound.mp4");
        player().Play();
        dialogs_.answers.push_back(std::nullopt);
        QTest::mouseClick(MainForm->bttVideoFile, Qt::LeftButton);
        QCOMPARE(player().PlayState(), MPModes::mpPlaying);
        QCOMPARE(MainForm->edVideoFile->text().toStdString(), Media("h264_sound.mp4"));
    }

    // The frame stamped into a line is the frame on screen.
    void markingStampsTheFrameOnScreen() {
        loadLines("one\ntwo\nthree\n");
        openVideo("h264_2997.mkv");
        select(0);
        typeFrame("37");
        QTest::mouseClick(MainForm->bttGoto, Qt::LeftButton);
        QCOMPARE(onScreen(), 37);
        QTest::mouseClick(MainForm->bttMarkBeginning, Qt::LeftButton);
        trackBar().SetPosition(52);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), 52, 500);
        QTest::mouseClick(MainForm->bttMarkNext, Qt::LeftButton);
        trackBar().SetPosition(90);
        QTest::mouseClick(MainForm->bttMarkEnd, Qt::LeftButton);
        QCOMPARE(MainForm->Script().Lines(), (Script{"{37}{52}one", "{52}{90}two", "{}{}three"}));
    }

    // While playing, a tick writes the frame, and Begin stamps the frame on screen at that moment. The
    // video goes on playing while the check runs, so the bound is an order in time: the position read
    // before the press <= the frame stamped <= the picture grabbed after <= the position read last. The
    // screen may put a picture up to 5.5 ms after the player names it (see the player's test), so the grab
    // comes 8 ms after the stamp, and the last position 3 ms after the grab.
    void playbackIsFollowedAndMarkedAsSeen() {
        loadLines("{}{}one\n{}{}two\n");
        openVideo("h264_sound.mp4");
        select(0);
        player().Play();
        QTRY_VERIFY_WITH_TIMEOUT(field() != "1", 1000);
        const int shownInField = field().toInt();
        QVERIFY(shownInField > 0 && shownInField < 40);
        QTRY_COMPARE_WITH_TIMEOUT(trackBar().Position() > 0, true, 1000);
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(170);
            select(0);
            const int before = player().Position();
            MainForm->bttMarkBeginningClick();
            QThread::msleep(8);
            const int seen = onScreen();
            QThread::msleep(3);
            const int after = player().Position();
            const int stamped = std::stoi(line(0).substr(1));
            QVERIFY2(before <= stamped && stamped <= seen && seen <= after,
                     qPrintable(QString("before %1 stamped %2 seen %3 after %4")
                                    .arg(before)
                                    .arg(stamped)
                                    .arg(seen)
                                    .arg(after)));
        }
        // Typed text is overwritten at the next tick that changes the number.
        typeFrame("abc");
        QTRY_VERIFY_WITH_TIMEOUT(field() != "abc", 1000);
    }

    // Alt+B as a user's key arrives, through the X server and the shortcut map, while the video plays:
    // the stamp is the picture on screen when the key went down. The screen read before the key is sent
    // and once its handling is over bounds it. A reading when the key first shows in the program is no
    // bound: the key went down before it, and a picture that reached the screen in between (a picture
    // lands up to 2 ms either side of the sound reaching its time) was not the one the user saw.
    void beginByKeyboardDuringPlaybackStampsThePictureOnScreen() {
        loadLines("{}{}one\n{}{}two\n{}{}three\n");
        openVideo("h264_sound.mp4");
        player().Play();
        QTest::qWait(300);
        struct KeyWatch : QObject {
            int after = -1;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::ShortcutOverride && after < 0 &&
                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_B)
                    QTimer::singleShot(0, [this] { after = FrameOnScreen(FormVideo->Panel1); });
                return false;
            }
        };
        // Each trial lands somewhere in a picture's time; eight make one late by a picture show.
        for (int trial = 0; trial < 8; ++trial) {
            select(0);
            KeyWatch watch;
            qApp->installEventFilter(&watch);
            const int before = FrameOnScreen(FormVideo->Panel1);
            Xdotool({"key", "alt+b"});
            QTRY_VERIFY(watch.after >= 0);
            qApp->removeEventFilter(&watch);
            const int stamped = std::stoi(line(0).substr(1));
            QVERIFY2(before <= stamped && stamped <= watch.after,
                     qPrintable(QString("on screen %1 before the key, %2 after it; stamped %3")
                                    .arg(before)
                                    .arg(watch.after)
                                    .arg(stamped)));
            QTest::qWait(150);
        }
        // A Down right after Alt+B, in the list, moves on only after the stamp.
        MainForm->lbTxt->setFocus();
        select(0);
        Xdotool({"key", "alt+b", "Down", "alt+b"});
        QTRY_VERIFY(line(1).front() == '{' && line(1)[1] != '}');
        QVERIFY(std::stoi(line(1).substr(1)) >= std::stoi(line(0).substr(1)));
        QCOMPARE(line(2), std::string("{}{}three"));
    }

    // A click on the player's bar makes the video window the active one. The main window's keys keep
    // working there, on the main window's selected line and frame field.
    void theMainWindowsKeysActInTheVideoWindow() {
        loadLines("{}{}one\n{}{}two\n{}{}three\n");
        openVideo("h264_sound.mp4");
        select(0);
        auto* bar = player().findChild<ButtonBar*>();
        ClickAt(bar->mapToGlobal(bar->ButtonRect(MPBtnType::btPlay).center()));
        QTRY_VERIFY(FormVideo->isActiveWindow());
        QTRY_COMPARE(player().PlayState(), MPModes::mpPlaying);
        Xdotool({"key", "alt+b"});
        QTRY_VERIFY(line(0).starts_with("{") && line(0)[1] != '}');
        Xdotool({"key", "alt+n"});
        QTRY_VERIFY(line(1) != "{}{}two");
        Xdotool({"key", "alt+e"});
        QTRY_VERIFY(line(1).find("}{}") == std::string::npos);
        QCOMPARE(line(2), std::string("{}{}three"));
        QCOMPARE(Frames(line(0)).second, Frames(line(1)).first);
        QVERIFY(Frames(line(0)).first <= Frames(line(0)).second);
        QVERIFY(Frames(line(1)).first <= Frames(line(1)).second);

        // Goto with the frame field's number; the file commands open their dialogs.
        ClickAt(bar->mapToGlobal(bar->ButtonRect(MPBtnType::btStop).center()));
        QTRY_VERIFY(player().PlayState() != MPModes::mpPlaying);
        MainForm->edFrameNumber->setText("30");
        Xdotool({"key", "alt+g"});
        QTRY_COMPARE(onScreen(), 30);
        QVERIFY(FormVideo->isActiveWindow());
        const std::size_t asked = dialogs_.requests.size();
        for (const char* key : {"alt+t", "alt+v", "alt+s"})
            Xdotool({"key", key});
        QTRY_COMPARE(dialogs_.requests.size(), asked + 3);
        QVERIFY(dialogs_.requests[asked].filter.starts_with("Text files"));
        QVERIFY(dialogs_.requests[asked + 1].filter.starts_with("Video files"));
        QVERIFY(dialogs_.requests[asked + 2].save);
        QCOMPARE(MainForm->bttMarkBeginning->toolTip(), QString("Begin (Alt+B)"));
    }

    void gotoWhenNotPlaying() {
        openVideo("h264_2997.mkv");
        trackBar().SetPosition(10);
        typeFrame("50");
        QTest::mouseClick(MainForm->bttGoto, Qt::LeftButton);
        QCOMPARE(player().Position(), 50);
        QCOMPARE(trackBar().Position(), 50);
        QCOMPARE(field(), QString("50"));
        QCOMPARE(onScreen(), 50);
        // With the thumb already there the field keeps what was typed.
        typeFrame(" 50");
        QTest::mouseClick(MainForm->bttGoto, Qt::LeftButton);
        QCOMPARE(field(), QString(" 50"));
        QCOMPARE(player().Position(), 50);
    }

    // Goto and a double-click send the video where they go once, inside or outside the video: the track
    // bar follows without sending it there again.
    void gotoAndADoubleClickSendTheVideoOnce() {
        loadLines("{60}{70}a\n");
        openVideo("h264_2997.mkv");
        QSignalSpy moved(&player(), &MediaPlayer::Moved);
        for (const char* typed : {"50", "-5", "5000"}) {
            trackBar().SetPosition(10);
            moved.clear();
            typeFrame(typed);
            QTest::mouseClick(MainForm->bttGoto, Qt::LeftButton);
            QCOMPARE(moved.count(), 1);
            QCOMPARE(trackBar().Position(), player().Position());
            QCOMPARE(field(), QString::number(player().Position()));
        }
        moved.clear();
        select(0);
        MainForm->lbTxtDblClick();
        QCOMPARE(moved.count(), 1);
        QCOMPARE(trackBar().Position(), 60);
        QCOMPARE(onScreen(), 60);
    }

    void gotoOutsideTheVideoIsClamped() {
        openVideo("h264_2997.mkv");
        trackBar().SetPosition(100);
        typeFrame("-5");
        QTest::mouseClick(MainForm->bttGoto, Qt::LeftButton);
        QCOMPARE(trackBar().Position(), 0);
        QCOMPARE(field(), QString("0"));
        QCOMPARE(onScreen(), 0);
        typeFrame("5000");
        QTest::mouseClick(MainForm->bttGoto, Qt::LeftButton);
        QCOMPARE(trackBar().Position(), 120);
        QCOMPARE(field(), QString("120"));
        QCOMPARE(onScreen(), 119);
    }

    void gotoWhilePlayingPlaysOnFromTheTarget() {
        openVideo("h264_sound.mp4");
        trackBar().SetPosition(5);
        player().Play();
        typeFrame("80");
        MainForm->bttGotoClick();
        QCOMPARE(player().PlayState(), MPModes::mpPlaying);
        QVERIFY(player().Position() >= 79 && player().Position() < 90);
        QCOMPARE(trackBar().Position(), 5);
    }

    // The field's check runs when a click moves the focus, not when Alt+G presses Goto.
    void gotoByClickChecksTheFieldAndByAcceleratorDoesNot() {
        openVideo("h264_2997.mkv");
        trackBar().SetPosition(30);
        typeFrame("abc");
        QTest::keyClick(MainForm->edFrameNumber, Qt::Key_G, Qt::AltModifier);
        QTRY_COMPARE(player().Position(), 0);
        QCOMPARE(QApplication::focusWidget(), MainForm->edFrameNumber);
        trackBar().SetPosition(30);
        typeFrame("abc");
        QTest::mouseClick(MainForm->bttGoto, Qt::LeftButton);
        QCOMPARE(player().Position(), 1);
        QCOMPARE(field(), QString("1"));
    }

    void leavingTheFrameFieldPutsOneInPlaceOfWhatIsNoNumber() {
        const std::pair<QString, QString> cases[] = {
            {"", "1"},      {"abc", "1"}, {"12abc", "1"}, {"99999999999", "1"},
            {" 12", " 12"}, {"-3", "-3"}, {"$10", "$10"},
        };
        for (const auto& [typed, after] : cases) {
            MainForm->edFrameNumber->setFocus();
            MainForm->edFrameNumber->setText(typed);
            QTest::keyClick(MainForm->edFrameNumber, Qt::Key_Tab);
            QCOMPARE(field(), after);
        }
    }

    void doubleClickGoesToTheLinesStart() {
        loadLines("{40}{}Hello\n{ 60}{}x\n{}{}Hello\n{abc}{}x\n{12a}{}x\n");
        openVideo("h264_2997.mkv");
        trackBar().SetPosition(5);
        select(0);
        MainForm->lbTxtDblClick();
        QCOMPARE(player().Position(), 40);
        QCOMPARE(trackBar().Position(), 40);
        QCOMPARE(field(), QString("40"));
        QCOMPARE(onScreen(), 40);
        select(1);
        MainForm->lbTxtDblClick();
        QCOMPARE(player().Position(), 60);
        for (int quiet : {2, 3, 4}) {
            select(quiet);
            const auto boxes = AnswerBoxes([&] { MainForm->lbTxtDblClick(); });
            QVERIFY(boxes.empty());
            QCOMPARE(player().Position(), 60);
        }
        // While playing the thumb moves at once and the video plays on.
        player().Play();
        select(0);
        MainForm->lbTxtDblClick();
        QCOMPARE(player().PlayState(), MPModes::mpPlaying);
        QCOMPARE(trackBar().Position(), 40);
    }

    // The handler blocks while the user reads its message; the channel's auto-repeat must not fire
    // meanwhile.
    void oneClickInTheTrackBarsChannelStepsOnceAndShowsOneMessage() {
        FormVideo->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormVideo));
        QTest::qWait(100);
        std::vector<QString> boxes;
        QTimer slowReader;
        slowReader.setInterval(800);
        QObject::connect(&slowReader, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        slowReader.start();
        QStyleOptionSlider option;
        option.initFrom(&trackBar());
        option.orientation = Qt::Horizontal;
        option.maximum = trackBar().Max();
        option.tickPosition = trackBar().tickPosition();
        const QRect groove = trackBar().style()->subControlRect(QStyle::CC_Slider, &option,
                                                                QStyle::SC_SliderGroove, &trackBar());
        const QPoint channel = trackBar().mapToGlobal(QPoint(groove.right() - 20, groove.center().y()));
        ClickAt(channel);
        QTest::qWait(2000);
        QCOMPARE(boxes, std::vector<QString>{"No MCI device open."});
        QCOMPARE(trackBar().Position(), 2);
    }

    // After a real click on Step, Space presses Step again: the keyboard goes on from the button pressed.
    void theBarsFocusFollowsTheButtonLastClicked() {
        openVideo("mpeg4.avi");
        auto* bar = player().findChild<ButtonBar*>();
        bar->setFocus();
        Xdotool({"key", "Left"}); // any button but Step has the keyboard's mark
        ClickAt(bar->mapToGlobal(bar->ButtonRect(MPBtnType::btStep).center()));
        QTRY_COMPARE(player().Position(), 10);
        QTRY_VERIFY(bar->hasFocus());
        Xdotool({"key", "space"});
        QTRY_COMPARE(player().Position(), 20);
        QCOMPARE(onScreen(), 20);
    }

    // The sound strip. Each fixture's sound has tone bursts from 15 ms into pictures 20, 50 and 80.
    void theStripShowsEachBurstFromItsFirstPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP4, sound from 0.4 s on") << "bursts_late_sound.mp4";
        QTest::newRow("Matroska, pictures from 0.54 s on") << "bursts_late_video.mkv";
        QTest::newRow("transport stream, start delay") << "bursts.ts";
    }
    void theStripShowsEachBurstFromItsFirstPicture() {
        QFETCH(QString, name);
        openVideo(name.toUtf8().constData());
        QVERIFY(strip().isVisible());
        const FrameGrid pictures = *player().Pictures();
        for (const int burst : {20, 50, 80})
            for (const int before : {0, 3}) {
                QCOMPARE(goTo(pictures.NumberOf(static_cast<std::size_t>(burst - before))), burst - before);
                QTRY_VERIFY(readAround(static_cast<std::size_t>(burst)));
                QTRY_VERIFY2(burstStartsIn(before),
                             qPrintable(QString("burst at %1, %2 pictures before").arg(burst).arg(before)));
            }
        // Ctrl + wheel over the strip zooms in and out; the burst stays where its picture is.
        goTo(pictures.NumberOf(50));
        const QPoint over = strip().mapToGlobal(QPoint(strip().width() / 2, strip().height() / 2));
        const struct {
            int button, notches, pixels, pictures;
        } zooms[] = {{4, 3, 8, 1}, {4, 5, 16, 1}, {5, 6, 2, 1}, {5, 3, 1, 3}, {5, 9, 1, 8}};
        for (const auto& zoom : zooms) {
            Xdotool({"mousemove", QString::number(over.x()), QString::number(over.y()), "keydown", "ctrl",
                     "click", "--repeat", QString::number(zoom.notches), "--delay", "30",
                     QString::number(zoom.button), "keyup", "ctrl"});
            QTRY_COMPARE(strip().PixelsPerColumn(), zoom.pixels);
            QCOMPARE(strip().PicturesPerColumn(), zoom.pictures);
            QTRY_VERIFY2(burstStartsIn(0), qPrintable(QString("%1 pixels a column").arg(zoom.pixels)));
        }
    }

    // A video without sound has no strip and the window it always had; with sound the window is taller
    // by the strip, which lies between the picture and the lower panel, as wide as they are.
    void onlyAVideoWithSoundHasTheStripAndTheWindowGrowsByIt() {
        openVideo("mpeg4.avi");
        QVERIFY(!strip().isVisible());
        const QSize without = FormVideo->frameGeometry().size();
        openVideo("bursts_late_sound.mp4");
        QVERIFY(strip().isVisible());
        QCOMPARE(FormVideo->Panel1->size(), QSize(321, 241));
        QTRY_COMPARE(FormVideo->frameGeometry().size(), without + QSize(0, SoundStrip::kHeight));
        QCOMPARE(strip().geometry(), QRect(FormVideo->Panel1->x(), FormVideo->Panel1->geometry().bottom() + 1,
                                           FormVideo->Panel1->width(), SoundStrip::kHeight));
        QCOMPARE(strip().geometry().bottom() + 1, FormVideo->Panel2->y());
        openVideo("sound_only.wav");
        QVERIFY(!strip().isVisible());
        openVideo("mpeg4.avi");
        QVERIFY(!strip().isVisible());
        QCOMPARE(FormVideo->Panel1->size(), QSize(321, 241));
        QTRY_COMPARE(FormVideo->frameGeometry().size(), without);
    }

    // Where the screen's height limits the picture, the strip's height comes off it, so that the window
    // with the strip and every control still lies on the screen, docked (this test runs on other screens
    // too).
    void aVideoWithSoundFitsTheScreenWithItsStrip() {
        const QRect screen = MainForm->screen()->availableGeometry();
        MainForm->move(screen.left(), MainForm->y());
        QTRY_COMPARE(MainForm->frameGeometry().left(), screen.left());
        openVideo("large_1440x1080_sound.mp4");
        const auto picture = player().PictureRect();
        QVERIFY(picture);
        QVERIFY(strip().isVisible());
        QCOMPARE(FormVideo->Panel1->size(), QSize(picture->Right, picture->Bottom) + QSize(1, 1));
        QVERIFY2(picture->Bottom < 1080, "the picture is drawn scaled down");
        QTRY_VERIFY2(screen.contains(FormVideo->frameGeometry()),
                     qPrintable(QString("video window %1,%2 %3x%4")
                                    .arg(FormVideo->frameGeometry().x())
                                    .arg(FormVideo->frameGeometry().y())
                                    .arg(FormVideo->frameGeometry().width())
                                    .arg(FormVideo->frameGeometry().height())));
        // Docked where it belongs, not pushed up by the window manager.
        const QRect main = MainForm->frameGeometry();
        QTRY_COMPARE(FormVideo->frameGeometry().topLeft(), QPoint(main.left() + main.width(), main.top()));
        for (QWidget* control :
             {static_cast<QWidget*>(FormVideo->Panel1), static_cast<QWidget*>(&strip()),
              static_cast<QWidget*>(FormVideo->TrackBar1), static_cast<QWidget*>(FormVideo->MediaPlayer1)}) {
            const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
            QVERIFY2(screen.contains(global), control->objectName().toUtf8());
        }
        player().Seek(5);
        QTRY_COMPARE(FrameOnScreen(FormVideo->Panel1, 72.0 * picture->Right / 1440), 5);
    }

    // A click on a column moves the video to its picture, as Goto does: a playing video plays on.
    void aClickOnTheStripMovesTheVideoToThatPicture() {
        openVideo("bursts_late_video.mkv");
        const FrameGrid pictures = *player().Pictures();
        goTo(pictures.NumberOf(50));
        QTRY_VERIFY(readAround(50));
        ClickAt(strip().mapToGlobal(QPoint(strip().ColumnLeft(5) + 1, strip().height() / 2)));
        QTRY_COMPARE(onScreen(), 55);
        QCOMPARE(player().Position(), pictures.NumberOf(55));
        QCOMPARE(field(), QString::number(pictures.NumberOf(55)));
        QCOMPARE(trackBar().Position(), pictures.NumberOf(55));
        ClickAt(strip().mapToGlobal(QPoint(strip().ColumnLeft(-40) + 1, strip().height() / 2)));
        QTRY_COMPARE(onScreen(), 15);
        player().Play();
        QTest::qWait(200);
        const int before = player().Position();
        ClickAt(strip().mapToGlobal(QPoint(strip().ColumnLeft(30) + 1, strip().height() / 2)));
        QTRY_VERIFY(player().Position() >= before + 25);
        QCOMPARE(player().PlayState(), MPModes::mpPlaying);
        // The strip scrolls along and stops with the last picture, 99, at its centre.
        QTRY_VERIFY_WITH_TIMEOUT(player().PlayState() != MPModes::mpPlaying, 8000);
        QTRY_VERIFY(burstStartsIn(80 - 99));
    }

    // Ctrl+Page Down goes to the first picture of the next shot, Ctrl+Page Up to that of the shot before,
    // as Goto goes: the frame field and the track bar follow.
    void theCutKeysGoToTheFirstPictureOfEachShot() {
        openVideo("shots.mp4");
        waitForCuts();
        const auto cuts = knownCuts();
        for (const int cut : cuts) {
            Xdotool({"key", "ctrl+Page_Down"});
            QTRY_COMPARE(onScreen(), cut);
            QCOMPARE(field(), QString::number(cut));
            QCOMPARE(trackBar().Position(), cut);
        }
        keysThatDoNothing({"ctrl+Page_Down"});
        QCOMPARE(onScreen(), cuts.back());
        goTo(cuts[5] + 3);
        for (int i = 5; i >= 0; --i) {
            Xdotool({"key", "ctrl+Page_Up"});
            QTRY_COMPARE(onScreen(), cuts[static_cast<std::size_t>(i)]);
        }
    }

    // A video without sound has no strip to show its cuts, but the cut keys go to them all the same.
    void aVideoWithoutSoundHasItsCutsWithoutAStrip() {
        openVideo("shots_silent.mkv");
        QVERIFY(!strip().isVisible());
        waitForCuts();
        Xdotool({"key", "ctrl+Page_Down"});
        QTRY_COMPARE(onScreen(), knownCuts().front());
        QCOMPARE(field(), QString::number(knownCuts().front()));
    }

    // The cuts are drawn in the strip. A drag's start snaps onto a cut near it and its end to two pictures
    // before one; holding Shift while dragging, and a click, do not snap.
    void aDragNearACutSnapsToIt() {
        loadLines("{}{}one\n");
        openVideo("shots.mp4");
        waitForCuts();
        goTo(230);
        select(0);
        QCOMPARE(strip().PixelsPerColumn(), 3);
        const auto at = [&](int picture, int pixels) {
            const QPoint global =
                strip().mapToGlobal(QPoint(strip().ColumnLeft(picture - 230) + pixels, strip().height() / 2));
            return QStringList{QString::number(global.x()), QString::number(global.y())};
        };
        // Cuts at 210 and 250, each a bright line at the left edge of its picture's column.
        const QImage shown = stripOnScreen();
        for (const int cut : {210, 250}) {
            const int x = strip().ColumnLeft(cut - 230);
            QVERIFY(qGray(shown.pixel(x, shown.height() - 6)) > 150);
            QVERIFY(qGray(shown.pixel(x + 2, shown.height() - 6)) < 80);
        }
        Xdotool(QStringList{"mousemove"} + at(210, -4) + QStringList{"mousedown", "1", "mousemove"} +
                at(230, 0) + QStringList{"mousemove"} + at(250, 5) + QStringList{"mouseup", "1"});
        QTRY_COMPARE(line(0), std::string("{210}{248}one"));
        Xdotool(QStringList{"mousemove"} + at(248, 0) + QStringList{"mousedown", "1", "mousemove"} +
                at(240, 0) + QStringList{"keydown", "shift", "mousemove"} + at(250, 5) +
                QStringList{"mouseup", "1", "keyup", "shift"});
        QTRY_COMPARE(line(0), std::string("{210}{252}one"));
        Xdotool(QStringList{"mousemove"} + at(250, 3) +
                QStringList{"keydown", "shift", "click", "1", "keyup", "shift"});
        QTRY_COMPARE(line(0), std::string("{251}{252}one"));
    }

    // On the strip a press that moves is a drag, though Shift was held before it; a press on a mark that
    // does not move is a click; the marks' tooltips show while the main window is the active one.
    void aPressThatMovesIsADragAndOneThatDoesNotIsAClick() {
        loadLines("{}{}one\n");
        openVideo("bursts_late_sound.mp4");
        const FrameGrid grid = *player().Pictures();
        QCOMPARE(goTo(grid.NumberOf(24)), 24);
        QTRY_VERIFY(readAround(24));
        select(0);
        const auto at = [&](int picture, int pixels = 0) {
            return onStrip(picture, pixels);
        };
        const auto frame = [&](int picture) {
            return std::to_string(grid.NumberOf(static_cast<std::size_t>(picture)));
        };
        Xdotool(QStringList{"mousemove"} + at(20) +
                QStringList{"keydown", "shift", "mousedown", "1", "mousemove"} + at(24) +
                QStringList{"mousemove"} + at(28) + QStringList{"mouseup", "1", "keyup", "shift"});
        QTRY_COMPARE(line(0), "{" + frame(20) + "}{" + frame(28) + "}one");
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Span"));

        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        Xdotool(QStringList{"mousemove"} + at(28, 1));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(),
                 QString("End: frame %1 (drag to move)").arg(QString::fromStdString(frame(28))));

        Xdotool(QStringList{"mousemove"} + at(20, 2) + QStringList{"click", "1"});
        QTRY_COMPARE(player().Position(), grid.NumberOf(20));
        QCOMPARE(line(0), "{" + frame(20) + "}{" + frame(28) + "}one");
    }

    // Fully zoomed out, each ruler label names the picture at its tick, wherever the picture on screen is.
    void theRulerNamesThePictureAtEachTick() {
        openVideo("shots.mp4");
        goTo(203);
        const QPoint over = strip().mapToGlobal(QPoint(strip().width() / 2, strip().height() / 2));
        Xdotool({"mousemove", QString::number(over.x()), QString::number(over.y()), "keydown", "ctrl",
                 "click", "--repeat", "12", "--delay", "30", "5", "keyup", "ctrl"});
        QTRY_COMPARE(strip().PicturesPerColumn(), 8);
        const auto labels = strip().RulerLabels(0, strip().width());
        QVERIFY(!labels.empty());
        QCOMPARE(labels.front().text, QString("0  0:00.0"));
        for (const auto& label : labels)
            QCOMPARE(label.x, strip().ColumnLeft(label.text.section(' ', 0, 0).toInt() - 203));
    }

    // With no video open the greyed buttons' Alt keys type nothing into the frame field.
    void aGreyedButtonsAltKeyTypesNothing() {
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->edFrameNumber->setFocus();
        MainForm->edFrameNumber->setText("1");
        QString expected = "1";
        for (const char* key : {"alt+g", "alt+b", "alt+e", "alt+n"}) {
            // The digit after it is typed: the Alt key was handled before it.
            Xdotool({"key", key, "3"});
            expected += "3";
            QTRY_COMPARE(field(), expected);
        }
    }

    // Ctrl+F8 brings every line to the rules on the clip's real cuts (23.976 pictures a second, half a
    // second 12 pictures): starts near a cut onto it, an end near a cut 2 pictures before it or half a
    // second, a line too short left marked where its neighbour allows no more. One step to undo, saved as
    // fixed; a second run changes nothing.
    void fixTimingBringsTheLinesToTheRulesOnTheCuts() {
        const auto cuts = knownCuts();
        QVERIFY(std::find(cuts.begin(), cuts.end(), 142) != cuts.end() &&
                std::find(cuts.begin(), cuts.end(), 250) != cuts.end());
        loadLines("{}{}a\n{}{}b\n{}{}c\n");
        openVideo("shots.mp4");
        waitForCuts();
        const FrameGrid& grid = *player().Pictures();
        const auto lineOn = [&](int start, int end, const char* text) {
            return "{" + std::to_string(grid.NumberOf(static_cast<std::size_t>(start))) + "}{" +
                   std::to_string(grid.NumberOf(static_cast<std::size_t>(end))) + "}" + text;
        };
        // Cuts at 142, 178, 198 and 250.
        const Script timed{lineOn(137, 172, "a"), lineOn(180, 196, "b"), lineOn(200, 240, "c")};
        const Script fixed{lineOn(142, 176, "a"), lineOn(178, 196, "b"), lineOn(198, 238, "c")};
        MainForm->Script().SetLines(timed);
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->edFrameNumber->setFocus();
        auto boxes = AnswerBoxes([] { Xdotool({"key", "ctrl+F8"}); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QString("Fixed 3 of 3 lines; 1 still breaks the rules (F8 visits it)."));
        QCOMPARE(MainForm->Script().Lines(), fixed);
        QCOMPARE(MainForm->Undo1->text(), QString("Undo Fix Timing"));
        const std::string saved = folder_.filePath("fixed.sub").toStdString();
        saveAs(saved);
        QCOMPARE(readFile(saved), fixed[0] + "\r\n" + fixed[1] + "\r\n" + fixed[2] + "\r\n");

        FormVideo->activateWindow();
        QTRY_VERIFY(FormVideo->isActiveWindow());
        FormVideo->TrackBar1->setFocus();
        boxes = AnswerBoxes([] { Xdotool({"key", "ctrl+F8"}); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QString("Fixed 0 of 3 lines; 1 still breaks the rules (F8 visits it)."));
        QCOMPARE(MainForm->Script().Lines(), fixed);
        MainForm->Undo1->trigger();
        QCOMPARE(MainForm->Script().Lines(), timed);
    }

    // Ctrl+F9 on a SubRip file of the made film from another release (1.2 s later, timed at 23.976 for
    // this 25 one, a scene of 2 s of its own before line 23, each time with up to 40 ms of its timer's error,
    // a sound description and a line past the film's end), from the list with real keys: the file as a whole
    // found and told, nine lines in ten saved within two pictures of their voice's start and three of its
    // end, none a second off without its mark. One step to undo.
    void aFileFromAnotherReleaseIsSyncedToTheSpeech() {
        struct Spoken {
            double start, end;
            std::string text;
        };
        std::vector<Spoken> truth;
        std::ifstream rows(Media("sync_truth.txt"));
        for (std::string row; std::getline(rows, row);) {
            std::istringstream fields(row);
            Spoken spoken;
            std::string language;
            fields >> language >> spoken.start >> spoken.end;
            std::getline(fields >> std::ws, spoken.text);
            truth.push_back(spoken);
        }
        QCOMPARE(truth.size(), std::size_t(41));
        std::mt19937 random(23);
        std::uniform_real_distribution<double> error(-0.04, 0.04);
        const auto srtTime = [](double seconds) {
            const auto ms = std::llround(seconds * 1000);
            char text[32];
            std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                          ms / 1000 % 60, ms % 1000);
            return std::string(text);
        };
        std::string srt;
        int cue = 0;
        const auto addCue = [&](double start, double end, const std::string& text) {
            srt += std::to_string(++cue) + "\r\n" + srtTime(start) + " --> " + srtTime(end) + "\r\n" + text +
                   "\r\n\r\n";
        };
        const double rate = 23.976 / 25;
        for (std::size_t spoken = 0; spoken < truth.size(); ++spoken) {
            const double later = 1.2 + (spoken >= 21 ? 2.0 : 0);
            const auto back = [&](double seconds) {
                return (seconds - later) / rate + error(random);
            };
            addCue(back(truth[spoken].start), back(truth[spoken].end), truth[spoken].text);
            if (spoken == 9)
                addCue(back(truth[9].end) + 0.3, back(truth[9].end) + 0.8, "[door slams]");
        }
        addCue(400, 402, "Past the end");
        const QString file = folder_.filePath("release.srt");
        std::ofstream(file.toStdString(), std::ios::binary) << srt;
        openVideo("sync.mkv");
        QVERIFY(loadFile(file).empty());
        const Script before = MainForm->Script().Lines();
        QCOMPARE(before.size(), std::size_t(43));

        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->lbTxt->setFocus();
        const auto boxes = AnswerBoxes([] {
            Xdotool({"key", "ctrl+F9"});
            QTRY_COMPARE_WITH_TIMEOUT(MainForm->Undo1->text(), QString("Undo Sync To Speech"), 60000);
        });
        QCOMPARE(boxes.size(), std::size_t(1));
        const QRegularExpression told(
            "^Synced 42 lines: 1.2 s later, at 25/23.976, 1 split at line 2[234]; "
            "(\\d+) lines? to check; 1 line outside the video stayed where it was$");
        const auto match = told.match(boxes[0].text);
        QVERIFY2(match.hasMatch(), qPrintable(boxes[0].text));
        qInfo("%s", qPrintable(boxes[0].text));
        QVERIFY(match.captured(1).toInt() <= 8);

        const std::string saved = folder_.filePath("synced.txt").toStdString();
        saveAs(saved);
        std::istringstream savedLines(readFile(saved));
        Script synced;
        for (std::string row; std::getline(savedLines, row);)
            synced.push_back(row.substr(0, row.find('\r')));
        QCOMPARE(synced.size(), std::size_t(43));
        const FrameGrid& grid = *player().Pictures();
        const auto marked = [](int line) {
            return MainForm->Script().data(MainForm->Script().index(line), Qt::ToolTipRole).toString();
        };
        QVERIFY(marked(10).contains("Synced to the speech: check this line"));
        QCOMPARE(synced[42], before[42]);
        int near = 0;
        QString far;
        for (std::size_t spoken = 0; spoken < truth.size(); ++spoken) {
            const int line = static_cast<int>(spoken < 10 ? spoken : spoken + 1);
            const auto [start, end] = Frames(synced[static_cast<std::size_t>(line)]);
            const int startOff = start - grid.NumberOf(grid.LastPictureBy(truth[spoken].start));
            const int endOff = end - grid.NumberOf(grid.LastPictureBy(truth[spoken].end) + 1);
            near += std::abs(startOff) <= 2 && std::abs(endOff) <= 3;
            if (std::abs(startOff) > 2 || std::abs(endOff) > 3)
                far += QString(" %1:%2/%3").arg(line).arg(startOff).arg(endOff);
            QVERIFY2(marked(line).contains("check this line") ||
                         (std::abs(startOff) < 25 && std::abs(endOff) < 25),
                     synced[static_cast<std::size_t>(line)].c_str());
        }
        qInfo("%s", qPrintable(QString("%1 of 41 lines near their voice;").arg(near) + far));
        QVERIFY(near >= 37);

        Xdotool({"key", "ctrl+z"});
        QTRY_COMPARE(MainForm->Script().Lines(), before);
        // Redone, the line to check is marked again until it is stamped.
        Xdotool({"key", "ctrl+shift+z"});
        QTRY_VERIFY(marked(10).contains("Synced to the speech: check this line"));
        select(10);
        goTo(Frames(synced[10]).first + 5);
        Xdotool({"key", "alt+b"});
        QTRY_VERIFY(!marked(10).contains("Synced to the speech"));
    }

    // Without a video Ctrl+F9 says what is missing; Escape in the sync's window, while the sound is still
    // being read, changes nothing.
    void aSyncWithoutAVideoOrCancelledChangesNothing() {
        loadLines("{100}{150}one\n{200}{250}two\n");
        const Script before = MainForm->Script().Lines();
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->edFrameNumber->setFocus();
        const auto told = AnswerBoxes([] {
            Xdotool({"key", "ctrl+F9"});
            QTest::qWait(300);
        });
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told[0].text, QString("Open the video first: the lines are re-timed on its pictures."));

        openVideo("long_quiet.mkv");
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        MainForm->edFrameNumber->setFocus();
        Xdotool({"key", "ctrl+F9"});
        QTRY_VERIFY(qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()));
        const auto* sound = FormVideo->Sound1;
        QVERIFY(sound->Columns().ReadCount() < sound->Columns().Count());
        const auto boxes = AnswerBoxes([sound] {
            Xdotool({"key", "Escape"});
            QTRY_VERIFY(!QApplication::activeModalWidget());
            // Once the sound is read, a sync that went on would end in a moment.
            QTRY_VERIFY_WITH_TIMEOUT(sound->Columns().ReadCount() == sound->Columns().Count(), 60000);
            QTest::qWait(500);
        });
        QVERIFY(boxes.empty());
        QCOMPARE(MainForm->Script().Lines(), before);
        QCOMPARE(MainForm->Undo1->isEnabled(), false);
    }

    // Lines that break the chosen timing rules are marked in the list, their tooltips saying what is
    // wrong; F8 and Shift+F8 visit them in order from both windows, wrapping around; a stamp that mends
    // one takes its mark away within 200 ms; the sound strip shades a gap that is too short; "Off" in the
    // list's menu turns the checks off.
    void timingProblemsAreMarkedAndVisitedWithF8() {
        // 25 pictures a second: a gap of 1 picture after "one", "four" 0.32 s on screen, "five" read at
        // 25 characters a second.
        loadLines("{0}{30}one\n{31}{60}two\n{}{}three\n{62}{70}four\n{75}{99}five is far too long now\n");
        openVideo("h264_sound.mp4");
        const auto tip = [](int line) {
            return MainForm->Script().data(MainForm->Script().index(line), Qt::ToolTipRole).toString();
        };
        QTRY_COMPARE(tip(0), QString("Gap to the next line: 1 picture (at least 2)"));
        QCOMPARE(tip(3), QString("On screen 0.32 s (at least 0.83 s)"));
        QCOMPARE(tip(4), QString("Reading speed 25 characters a second (at most 20)"));
        for (const int clean : {1, 2})
            QVERIFY(tip(clean).isEmpty());
        QVERIFY(!MainForm->Script().data(MainForm->Script().index(0), Qt::DecorationRole).isNull());
        QVERIFY(MainForm->Script().data(MainForm->Script().index(1), Qt::DecorationRole).isNull());

        // The strip shades the short gap, between the end of "one" and the start of "two".
        goTo(30);
        QTRY_VERIFY(readAround(30));
        QTRY_VERIFY(gapShadedJustAfterTheCentre());

        select(1);
        const struct {
            QWidget* window;
            const char* key;
            int selected;
        } visits[] = {
            {MainForm, "F8", 3}, {MainForm, "F8", 4}, {FormVideo, "F8", 0}, {FormVideo, "shift+F8", 4}};
        for (const auto& visit : visits) {
            visit.window->activateWindow();
            QTRY_VERIFY(visit.window->isActiveWindow());
            Xdotool({"key", visit.key});
            QTRY_COMPARE(MainForm->SelectedLine(), std::optional<std::size_t>(visit.selected));
        }

        // Ended a picture earlier, "one" leaves a gap of 2.
        select(0);
        goTo(29);
        MainForm->bttMarkEndClick();
        QElapsedTimer mended;
        mended.start();
        QTRY_VERIFY(tip(0).isEmpty());
        QVERIFY(mended.elapsed() < 200);

        // The export says how many lines break the rules, and exports them all the same.
        dialogs_.answers.push_back(folder_.filePath("checked.srt").toStdString());
        const auto boxes = AnswerBoxes([&] { MainForm->Export1->trigger(); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QVERIFY2(boxes[0].text.startsWith("4 lines written, 1 left out") &&
                     boxes[0].text.endsWith(" 2 of the lines break the timing rules (Netflix (English))."),
                 qPrintable(boxes[0].text));

        QAction* off = MainForm->Checks1->actions().back();
        QCOMPARE(off->text(), QString("Off"));
        off->trigger();
        QVERIFY(tip(3).isEmpty() && tip(4).isEmpty());
        select(1);
        keysThatDoNothing({"F8"});
        QCOMPARE(MainForm->SelectedLine(), std::optional<std::size_t>(1));
    }

    // The strip shades the short gaps the list marks, by one rule: as after Next, the gap to a next line
    // that has a start and no end yet.
    void theStripShadesTheGapsTheListMarks() {
        loadLines("{0}{30}one\n{30}{}two\n");
        openVideo("h264_sound.mp4");
        QTRY_COMPARE(MainForm->Script().data(MainForm->Script().index(0), Qt::ToolTipRole).toString(),
                     QString("Gap to the next line: 0 pictures (at least 2)"));
        goTo(30);
        QTRY_VERIFY(readAround(30));
        QTRY_VERIFY(gapShadedJustAfterTheCentre());
    }

    // The mouse times the selected line on the strip, each place on a boundary between pictures, the one
    // nearest the pointer: a drag from a burst's first column to the end of its last starts the line on
    // the burst and ends it after; the end mark dragged 5 columns right moves 5 columns; Shift+click sets
    // the start, Ctrl+click the end. Each is one step to undo. Zoomed out to 2 pictures a pixel, the
    // boundaries are the columns' edges, every second picture from the one on screen. The saved file shows
    // the line on exactly those pictures in mpv.
    void theMouseTimesTheSelectedLineOnTheStrip_data() {
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("pictures");
        QTest::newRow("3 pixels a picture") << 0 << 3 << 1;
        QTest::newRow("1 pixel a picture") << 2 << 1 << 1;
        QTest::newRow("2 pictures a pixel") << 3 << 1 << 2;
    }
    void theMouseTimesTheSelectedLineOnTheStrip() {
        QFETCH(int, notches);
        QFETCH(int, pixels);
        QFETCH(int, pictures);
        loadLines("{}{}one\n{90}{95}two\n{96}{99}three\n");
        openVideo("bursts_late_sound.mp4");
        const FrameGrid grid = *player().Pictures();
        QCOMPARE(goTo(grid.NumberOf(24)), 24);
        QTRY_VERIFY(readAround(24));
        select(0);
        const QPoint over = strip().mapToGlobal(QPoint(strip().width() / 2, strip().height() / 2));
        if (notches > 0)
            Xdotool({"mousemove", QString::number(over.x()), QString::number(over.y()), "keydown", "ctrl",
                     "click", "--repeat", QString::number(notches), "--delay", "30", "5", "keyup", "ctrl"});
        QTRY_COMPARE(strip().PixelsPerColumn(), pixels);
        QCOMPARE(strip().PicturesPerColumn(), pictures);
        const auto at = [&](int picture) {
            return onStrip(picture);
        };
        const auto expect = [&](int start, int end, const char* undo) {
            QTRY_COMPARE(line(0), "{" + std::to_string(grid.NumberOf(static_cast<std::size_t>(start))) +
                                      "}{" + std::to_string(grid.NumberOf(static_cast<std::size_t>(end))) +
                                      "}one");
            QCOMPARE(MainForm->Undo1->text(), QString(undo));
        };
        // The burst sounds from picture 20 to picture 27.
        Xdotool(QStringList{"mousemove"} + at(20) + QStringList{"mousedown", "1", "mousemove"} + at(28) +
                QStringList{"mouseup", "1"});
        expect(20, 28, "Undo Span");
        Xdotool(QStringList{"mousemove"} + at(28) + QStringList{"mousedown", "1", "mousemove"} +
                at(28 + 5 * pictures) + QStringList{"mouseup", "1"});
        expect(20, 28 + 5 * pictures, "Undo End");
        // A place inside a column of two pictures lands on the column's first.
        Xdotool(QStringList{"mousemove"} + at(22 + pictures - 1) +
                QStringList{"keydown", "shift", "click", "1", "keyup", "shift"});
        expect(22, 28 + 5 * pictures, "Undo Start");
        Xdotool(QStringList{"mousemove"} + at(26) +
                QStringList{"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
        expect(22, 26, "Undo End");
        QCOMPARE(player().Position(), grid.NumberOf(24));

        const QString saved = folder_.filePath("mouse.sub");
        dialogs_.answers.push_back(saved.toStdString());
        MainForm->bttSaveClick();
        const auto seen = PicturesInAPlayer(QString::fromStdString(Media("bursts_late_sound.mp4")), saved);
        QVERIFY(!seen.empty());
        for (const auto& [picture, drawn] : seen)
            if (picture < 90)
                QVERIFY2(drawn == (picture >= 22 && picture < 26), qPrintable(QString::number(picture)));
        for (int step = 0; step < 4; ++step)
            MainForm->Undo1->trigger();
        QCOMPARE(line(0), std::string("{}{}one"));
    }

    // Without a selected line a drag changes nothing and does not move the video; a drag past the
    // strip's edges ends on the first or last boundary the strip shows.
    void aDragOnTheStripStaysWithinWhatItShows() {
        loadLines("{}{}one\n{}{}two\n{}{}three\n");
        openVideo("bursts_long.ts");
        const FrameGrid grid = *player().Pictures();
        goTo(grid.NumberOf(450));
        QTRY_VERIFY(readAround(450));
        MainForm->lbTxt->clearSelection();
        const QPoint middle = strip().mapToGlobal(QPoint(strip().width() / 2, strip().height() / 2));
        const auto dragTo = [&](int x) {
            Xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousedown", "1",
                     "mousemove", QString::number(x), QString::number(middle.y()), "mouseup", "1"});
        };
        dragTo(middle.x() + 60);
        keysThatDoNothing({});
        QCOMPARE(MainForm->Script().Lines(), (Script{"{}{}one", "{}{}two", "{}{}three"}));
        QCOMPARE(player().Position(), grid.NumberOf(450));
        // The boundary nearest each edge of the strip.
        const auto edge = [&](int x) {
            const double columns = static_cast<double>(x - strip().ColumnLeft(0)) / strip().PixelsPerColumn();
            return grid.NumberOf(static_cast<std::size_t>(450 + std::lround(columns)));
        };
        select(1);
        dragTo(strip().mapToGlobal(QPoint(strip().width() + 80, 0)).x());
        QTRY_COMPARE(line(1), "{" + std::to_string(grid.NumberOf(450)) + "}{" +
                                  std::to_string(edge(strip().width() - 1)) + "}two");
        select(2);
        dragTo(strip().mapToGlobal(QPoint(-80, 0)).x());
        QTRY_COMPARE(line(2),
                     "{" + std::to_string(edge(0)) + "}{" + std::to_string(grid.NumberOf(450)) + "}three");
    }

    // The selected line's start and end are marked at the left edges of their pictures' columns, its span
    // shaded; the other lines' spans are lighter.
    void theSelectedLineIsMarkedInTheStrip() {
        loadLines("{30}{50}one\n{60}{70}two\n");
        openVideo("bursts_late_sound.mp4");
        select(0);
        goTo(40);
        QTRY_VERIFY(readAround(40));
        const auto at = [this](int fromCentre) {
            return stripOnScreen().pixelColor(strip().ColumnLeft(fromCentre), 2);
        };
        const auto shade = [this](int fromCentre) {
            return stripOnScreen().pixelColor(strip().ColumnLeft(fromCentre) + 1, 2);
        };
        QTRY_VERIFY(at(-10).blue() > 200 && at(-10).red() < 150); // the start
        QVERIFY(at(10).red() > 200 && at(10).blue() < 150);       // the end
        const QColor selected = shade(0), other = shade(25), none = shade(15);
        QVERIFY2(selected.blue() > selected.red() + 30, qPrintable(selected.name()));
        QVERIFY2(other.red() > none.red() + 10 && std::abs(other.red() - other.blue()) < 15,
                 qPrintable(other.name()));
        select(1);
        QTRY_VERIFY(at(20).blue() > 200 && at(20).red() < 150);
        QVERIFY(at(30).red() > 200 && at(30).blue() < 150);
        QVERIFY(at(-10).blue() < 150);
        QVERIFY(shade(0).blue() < shade(0).red() + 15);
    }

    // While the video plays the strip follows it picture by picture and draws only what came in; paused,
    // it is centred on the picture on screen and shows what drawing it whole shows.
    void theStripFollowsPlayingAsDrawingItWholeWould() {
        loadLines("{30}{50}one\n{60}{70}two\n");
        openVideo("bursts_late_sound.mp4");
        select(0);
        QTRY_VERIFY(FormVideo->Sound1->Columns().Columns(0, FormVideo->Sound1->Columns().Count()));
        MainForm->activateWindow();
        QTRY_VERIFY(MainForm->isActiveWindow());
        Xdotool({"key", "ctrl+space"});
        QTRY_COMPARE(player().PlayState(), MPModes::mpPlaying);
        QTest::qWait(1500);
        Xdotool({"key", "ctrl+space"});
        QTRY_COMPARE(player().PlayState(), MPModes::mpPaused);
        QTRY_COMPARE(strip().Centre(), *player().PictureShown());
        QVERIFY(strip().Centre() > 20);
        const QImage whole = strip().grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTRY_COMPARE(stripOnScreen().convertToFormat(QImage::Format_RGB32), whole);
    }

    void doubleClickDoesNothingBeforeAVideoWasChosen() {
        loadLines("{40}{}Hello\n");
        select(0);
        const auto boxes = AnswerBoxes([&] { MainForm->lbTxtDblClick(); });
        QVERIFY(boxes.empty());
        MainForm->lbTxt->clearSelection();
        MainForm->lbTxtDblClick();
        QCOMPARE(field(), QString("1"));
    }
};

int main(int argc, char** argv) {
    framequill::Application application(argc, argv);
    VideoCommandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "VideoCommandTest.moc"
