#include "PlayerFixture.h"
#include "fixtures/ScreenPictures.h"

#include "cuts/VideoCuts.h"
#include "media/FrameIndex.h"
#include "media/PictureCache.h"
#include "playback/ButtonBar.h"
#include "playback/MediaPlayer.h"
#include "playback/PictureOverlay.h"
#include "playback/TrackBar.h"
#include "playback/Videoform.h"
#include "sound/SoundReader.h"
#include "sound/SoundStrip.h"
#include "sound/VideoSound.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <fstream>
#include <memory>
#include <random>

using namespace framequill;
using namespace framequill::testing;

class PlayerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormVideo> window_;
    std::string frameText_;
    MediaPlayer* player() { return window_->MediaPlayer1; }
    ButtonBar* bar() { return window_->MediaPlayer1->findChild<ButtonBar*>(); }
    int onScreen() { return FrameOnScreen(window_->Panel1); }

    void clickButton(MPBtnType button) {
        QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->ButtonRect(button).center());
    }
    QString greying() {
        QString states;
        for (int b = 0; b < ButtonBar::kButtonCount; ++b)
            states += bar()->IsButtonEnabled(static_cast<MPBtnType>(b)) ? '1' : '0';
        return states;
    }
    PictureOverlay* overlay() { return window_->Panel1->findChild<PictureOverlay*>(); }
    QImage displayed() {
        const auto picture = player()->PictureRect();
        return Displayed(window_->Panel1, picture->Right, picture->Bottom);
    }
    QSize pictureSize() { return {player()->PictureRect()->Right, player()->PictureRect()->Bottom}; }
    void open(const std::string& path) {
        player()->SetFileName(path);
        player()->Open();
        // Room below the picture for the controls, and for the sound strip of a video with sound.
        if (const auto picture = player()->PictureRect())
            window_->resize(picture->Right + 20,
                            picture->Bottom + 100 +
                                (window_->SoundStrip1->isVisibleTo(window_.get()) ? SoundStrip::kHeight : 0));
        QTest::qWait(30);
    }

private slots:
    void initTestCase() { MediaFolder(); }

    void init() {
        window_ = std::make_unique<TFormVideo>([this](const std::string& text) { frameText_ = text; });
        FormVideo = window_.get();
        window_->move(50, 50);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        window_.reset();
        FormVideo = nullptr;
    }

    void seeksShowTheRequestedPicture_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pictures");
        QTest::newRow("MPEG-4 Part 2 AVI, 25 fps") << "mpeg4.avi" << 100;
        QTest::newRow("MJPEG AVI, 23.976 fps") << "mjpeg.avi" << 96;
        QTest::newRow("MPEG-2 program stream, 29.97 fps, B-frames") << "mpeg2.mpg" << 120;
        QTest::newRow("H.264 MP4 with sound, 25 fps, long GOP") << "h264_sound.mp4" << 125;
        QTest::newRow("H.264 MKV, 29.97 fps, B-frames") << "h264_2997.mkv" << 120;
        QTest::newRow("MP4 whose sound outlasts the video") << "audio_longer.mp4" << 100;
        QTest::newRow("H.264 transport stream") << "transport.ts" << 100;
    }

    // In a video that starts at the file's start and keeps one rate, frame n is the n-th picture: the
    // frame the player reports is the picture the user sees, wherever the seek lands.
    void seeksShowTheRequestedPicture() {
        QFETCH(QString, file);
        QFETCH(int, pictures);
        open(Media(file.toUtf8().constData()));
        QCOMPARE(player()->Length(), pictures);
        QCOMPARE(player()->Position(), 0);
        QCOMPARE(onScreen(), 0);

        std::mt19937 random(7);
        std::vector<int> targets{pictures - 1, 1, pictures / 2, 0, pictures - 2};
        for (int i = 0; i < 6; ++i)
            targets.push_back(std::uniform_int_distribution<int>(0, pictures - 1)(random));
        for (const int target : targets) {
            player()->Seek(target);
            QCOMPARE(player()->Position(), target);
            QTRY_COMPARE_WITH_TIMEOUT(onScreen(), target, 500);
            QCOMPARE(player()->PlayState(), MPModes::mpStopped);
        }
    }

    // One picture on from a paused picture, again and again: every step shows the next picture, up to the
    // last one, and a step past it goes to the end as a seek there does; paused from a play, the step
    // goes on from the picture the pause left on screen.
    void stepsOnShowTheNextPicture_data() { seeksShowTheRequestedPicture_data(); }
    void stepsOnShowTheNextPicture() {
        QFETCH(QString, file);
        QFETCH(int, pictures);
        open(Media(file.toUtf8().constData()));
        for (const int from : {0, pictures / 2 - 3, pictures - 8}) {
            player()->Seek(from);
            for (int target = from + 1; target <= from + 7; ++target) {
                player()->Seek(target);
                QCOMPARE(player()->Position(), target);
                QTRY_COMPARE_WITH_TIMEOUT(onScreen(), target, 500);
                QCOMPARE(player()->PlayState(), MPModes::mpStopped);
            }
        }
        player()->Seek(pictures);
        QCOMPARE(player()->Position(), player()->Length());
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), pictures - 1, 500);
        player()->Seek(pictures / 2);
        player()->Press(MPBtnType::btPlay);
        QTest::qWait(200);
        player()->Press(MPBtnType::btPause);
        QCOMPARE(player()->PlayState(), MPModes::mpPaused);
        const int paused = player()->Position();
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), paused, 500);
        player()->Seek(paused + 1);
        QCOMPARE(player()->Position(), paused + 1);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), paused + 1, 500);
    }

    // A video whose pictures start 0.566 s after the file (0.54 s, and the encoder's own delay), at 25 a
    // second: players show frame n (n / 25 s) on the first picture at or after it, 0.566 + 0.04 i s, so
    // frames 0 to 14 show picture 0 and frame n from 15 on shows picture n - 14.
    void aLateVideoCountsFromTheFilesStart() {
        open(Media("video_late.mkv"));
        QCOMPARE(player()->Length(), 113 + 14 + 1);
        for (const int frame : {0, 5, 14, 15, 16, 60, 127, 100, 1}) {
            player()->Seek(frame);
            const int picture = std::max(0, frame - 14);
            QTRY_COMPARE_WITH_TIMEOUT(onScreen(), picture, 500);
            QCOMPARE(player()->Position(), picture == 0 ? 0 : picture + 14);
        }
    }

    void movesToKeptPicturesShowThemAtOnce_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("from");
        QTest::newRow("H.264 MKV, 29.97 fps, B-frames, a keyframe every 120") << "h264_2997.mkv" << 100;
        QTest::newRow("H.264 transport stream, starting at 1.4 s") << "transport.ts" << 70;
        QTest::newRow("MPEG-2 program stream, B-frames") << "mpeg2.mpg" << 90;
        QTest::newRow("H.264 MP4 with sound, long GOP") << "h264_sound.mp4" << 110;
    }

    // Once the pictures around a paused one are decoded, steps back and on, a second back and a move 40
    // pictures back show the picture named at once, drawn by the program over mpv's window; mpv follows in
    // the background, and when it shows the same picture the program's drawing goes, with no visible jump.
    void movesToKeptPicturesShowThemAtOnce() {
        QFETCH(QString, file);
        QFETCH(int, from);
        open(Media(file.toUtf8().constData()));
        player()->Seek(from);
        QVERIFY(player()->WaitForNearbyPictures(std::chrono::seconds(20)));
        std::vector<int> moves(10, -1);
        moves.insert(moves.end(), 5, 1);
        int frame = from;
        const auto step = [&](int target) {
            player()->Seek(target);
            QVERIFY(overlay()->isVisible());
            QCOMPARE(player()->Position(), target);
            QCOMPARE(onScreen(), target);
        };
        for (const int move : moves) {
            frame = player()->FrameSteppedBy(frame, move);
            step(frame);
        }
        frame = player()->FrameShiftedBy(frame, -1.0);
        step(frame);
        // mpv catches up: the picture it draws is the one the program drew.
        const QImage drawn = displayed();
        QVERIFY(MpvTookOver(overlay(), window_->Panel1, pictureSize(), 3000));
        QCOMPARE(onScreen(), frame);
        ExpectAlike(drawn, displayed());
        QVERIFY(player()->WaitForNearbyPictures(std::chrono::seconds(20)));
        frame = player()->FrameSteppedBy(frame, -40);
        step(frame);
        player()->Press(MPBtnType::btPlay);
        QVERIFY(!overlay()->isVisible());
        QTest::qWait(300);
        player()->Press(MPBtnType::btPause);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), player()->Position(), 500);
        QVERIFY(player()->Position() > frame);
    }

    // Scaled down to its window, the picture the program draws is mpv's.
    void aScaledPictureIsDrawnAsMpvDrawsIt() {
        player()->SetLargestPicture({1001, 800});
        open(Media("large_1920x1080.mp4"));
        const auto picture = player()->PictureRect();
        QVERIFY(picture->Right < 1920);
        player()->Seek(12);
        QVERIFY(player()->WaitForNearbyPictures(std::chrono::seconds(20)));
        player()->Seek(10);
        QVERIFY(overlay()->isVisible());
        const QImage drawn = displayed();
        QVERIFY(MpvTookOver(overlay(), window_->Panel1, pictureSize(), 3000));
        ExpectAlike(drawn, displayed());
    }

    void linesOverAKeptPictureAreDrawnAsMpvDrawsThem_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("largest");
        QTest::newRow("at its own size") << "h264_2997.mkv" << 2000;
        QTest::newRow("scaled down") << "large_1920x1080.mp4" << 1001;
    }

    // The lines mpv shows over a picture, drawn by the program over the picture it keeps: two lines of
    // one, italics, a line without an end; the same on screen as mpv's. Lines shown together stack where
    // mpv placed them in the pictures it showed before, which only mpv knows: it draws them.
    void linesOverAKeptPictureAreDrawnAsMpvDrawsThem() {
        QFETCH(QString, file);
        QFETCH(int, largest);
        player()->SetLargestPicture({largest, 1000});
        open(Media(file.toUtf8().constData()));
        player()->ShowLines({"{2}{6}Two lines|of one", "{6}{9}{y:i}In italics", "{10}{}Without an end",
                             "{12}{15}Under another", "{13}{14}Over it"});
        player()->Seek(11);
        QVERIFY(player()->WaitForNearbyPictures(std::chrono::seconds(20)));
        for (const int target : {5, 2, 8, 10, 15, 0}) {
            player()->Seek(target);
            QVERIFY(overlay()->isVisible());
            const QImage drawn = displayed();
            QVERIFY(MpvTookOver(overlay(), window_->Panel1, pictureSize(), 3000));
            ExpectAlike(drawn, displayed());
        }
        player()->Seek(13);
        QVERIFY(!overlay()->isVisible());
        QCOMPARE(player()->Position(), 13);
    }

    // A stretch of the file damaged on disk: where the decoder makes up pictures from the ones before (here
    // frames 64 to 67 show picture 64, and some after it pictures from 48 on), the program draws what mpv
    // shows for the same move, never another picture; a picture the decoder says is damaged is not kept,
    // and a move to it waits for mpv.
    void aDamagedStretchIsDrawnAsMpvShowsIt() {
        QTemporaryDir folder;
        const QString damaged = folder.filePath("damaged.ts");
        QVERIFY(QFile::copy(QString::fromStdString(Media("transport.ts")), damaged));
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 2));
            file.write(QByteArray(30000, '\0'));
        }
        open(damaged.toStdString());
        const int last = player()->Length() - 2;
        player()->Seek(last);
        QVERIFY(player()->WaitForNearbyPictures(std::chrono::seconds(20)));
        int drawn = 0, madeUp = 0;
        for (int target = last - 1; target > 0; target = player()->FrameSteppedBy(target, -1)) {
            player()->Seek(target);
            if (!overlay()->isVisible())
                continue;
            ++drawn;
            QCOMPARE(player()->Position(), target);
            const int ours = onScreen();
            madeUp += ours != target;
            QVERIFY(MpvTookOver(overlay(), window_->Panel1, pictureSize(), 3000));
            QCOMPARE(onScreen(), ours);
        }
        QVERIFY(drawn > 20);
        QVERIFY(madeUp > 0);
    }

    // A 4K picture drawn at its own size: a few pictures only, within the bound, each the picture named.
    void keptPicturesStayWithinTheirBound() {
        open(Media("large_3840x2160.mp4"));
        const auto video = player()->Video();
        const PictureSize full{3840, 2160};
        QCOMPARE(PictureCache::Capacity(full), std::size_t(8));
        QCOMPARE(PictureCache::Capacity({20000, 20000}), std::size_t(0));
        QCOMPARE(PictureCache::Capacity({320, 240}), PictureCache::kMostPictures);
        PictureCache cache(video, full, 4);
        QVERIFY(cache.WaitUntilFilled(std::chrono::seconds(20)));
        QVERIFY(cache.BytesHeld() <= PictureCache::kMemoryBound);
        std::size_t kept = 0;
        for (std::size_t picture = 0; picture < video->grid.PictureCount(); ++picture) {
            const auto drawn = cache.Find(picture);
            if (!drawn)
                continue;
            ++kept;
            int number = 0;
            for (int bit = 0; bit < 16; ++bit)
                if (qGray(drawn->pixels[96 * 3840 + 192 * bit + 96]) > 128)
                    number |= 1 << bit;
            QCOMPARE(number, static_cast<int>(picture));
        }
        QCOMPARE(kept, std::size_t(7));
    }

    void playingReportsThePictureOnScreen_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("H.264 MP4") << "h264_sound.mp4";
        QTest::newRow("MPEG-2 program stream") << "mpeg2.mpg";
        QTest::newRow("sound that stops halfway") << "sound_shorter.mkv";
    }

    // While playing, the picture read from the screen lies between the positions the player gives a moment
    // before and just after the grab: the video may advance while the grab runs, never go back or run
    // ahead. The player names a picture once it is drawn, up to 2 ms after the screen shows it, so the
    // position after the grab is read 3 ms after it. The screen itself may be late: on a virtual machine
    // of two busy processors the x11 output was seen to put a picture up to 5.5 ms after its due time
    // (named first, then the screen polled after the grab: 5.2, 4.1 and 5.5 ms at most), which the player
    // has no way to see; so the position before is read 8 ms before the grab. A player a picture early or
    // late (40 ms at 25 a second) still fails. The samples fall at every phase of the pictures' changes:
    // 97 ms is no whole number of pictures at the usual rates.
    void playingReportsThePictureOnScreen() {
        QFETCH(QString, file);
        open(Media(file.toUtf8().constData()));
        player()->Play();
        QCOMPARE(player()->PlayState(), MPModes::mpPlaying);
        int samples = 0;
        for (int i = 0; i < 34 && player()->PlayState() == MPModes::mpPlaying; ++i) {
            QTest::qWait(89);
            const int before = player()->Position();
            QThread::msleep(8);
            const int seen = onScreen();
            QThread::msleep(3);
            const int after = player()->Position();
            if (after >= player()->Length())
                break;
            QVERIFY2(
                before <= seen && seen <= after,
                qPrintable(QString("before %1, on screen %2, after %3").arg(before).arg(seen).arg(after)));
            ++samples;
        }
        QVERIFY(samples >= 5);
    }

    void seekToTheLengthGoesToTheEndAndPlayRewinds() {
        open(Media("h264_sound.mp4"));
        player()->Seek(player()->Length());
        QCOMPARE(player()->Position(), 125);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), 124, 500);
        player()->Play();
        QCOMPARE(player()->PlayState(), MPModes::mpPlaying);
        QVERIFY(player()->Position() < 10);
    }

    void targetsOutsideTheVideoAreClamped() {
        open(Media("mpeg4.avi"));
        player()->Seek(-5);
        QCOMPARE(player()->Position(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), 0, 500);
        player()->Seek(100000);
        QCOMPARE(player()->Position(), 100);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), 99, 500);
    }

    void playingToTheEndStopsAndUngreysPlay() {
        open(Media("large_640x480.mkv"));
        player()->Seek(40);
        clickButton(MPBtnType::btPlay);
        QCOMPARE(greying(), QString("0111111"));
        QTRY_COMPARE_WITH_TIMEOUT(player()->PlayState(), MPModes::mpStopped, 5000);
        QCOMPARE(player()->Position(), 50);
        QTRY_COMPARE_WITH_TIMEOUT(greying(), QString("1001111"), 2000);
    }

    void buttonBarGreysByState() {
        QCOMPARE(greying(), QString("0000000"));
        clickButton(MPBtnType::btPlay);
        QCOMPARE(greying(), QString("0000000"));
        open(Media("h264_sound.mp4"));
        QCOMPARE(greying(), QString("1001111"));
        clickButton(MPBtnType::btPlay);
        QCOMPARE(greying(), QString("0111111"));
        QCOMPARE(player()->PlayState(), MPModes::mpPlaying);
        clickButton(MPBtnType::btPause);
        QCOMPARE(player()->PlayState(), MPModes::mpPaused);
        QCOMPARE(greying(), QString("1111111"));
        clickButton(MPBtnType::btPause);
        QCOMPARE(player()->PlayState(), MPModes::mpPlaying);
        clickButton(MPBtnType::btStop);
        QCOMPARE(player()->PlayState(), MPModes::mpStopped);
        QCOMPARE(greying(), QString("1001111"));
        clickButton(MPBtnType::btNext);
        QCOMPARE(player()->Position(), 125);
        clickButton(MPBtnType::btPrev);
        QCOMPARE(player()->Position(), 0);
        player()->Close();
        QCOMPARE(greying(), QString("0000000"));
    }

    // From the keyboard, Space presses the focused button even when it is greyed.
    void keyboardPressesTheFocusedButtonEvenWhenGreyed() {
        open(Media("h264_sound.mp4"));
        bar()->setFocus();
        QTest::keyClick(bar(), Qt::Key_Right);
        QTest::keyClick(bar(), Qt::Key_Right);
        QVERIFY(!bar()->IsButtonEnabled(MPBtnType::btStop));
        player()->Play();
        QTest::keyClick(bar(), Qt::Key_Space);
        QCOMPARE(player()->PlayState(), MPModes::mpStopped);
        player()->Seek(0);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(bar(), Qt::Key_Right);
        QTest::keyClick(bar(), Qt::Key_Left);
        QTest::keyClick(bar(), Qt::Key_Space);
        QCOMPARE(player()->Position(), 12);
    }

    // The track bar and the frame field show the position from before each step: one press behind.
    void stepAndBackShowThePositionBeforeThePress() {
        open(Media("mpeg4.avi"));
        window_->TrackBar1->SetMax(player()->Length());
        player()->Seek(30);
        clickButton(MPBtnType::btStep);
        QCOMPARE(frameText_, std::string("30"));
        QCOMPARE(window_->TrackBar1->Position(), 30);
        QCOMPARE(player()->Position(), 40);
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), 40, 500);
        clickButton(MPBtnType::btStep);
        QCOMPARE(frameText_, std::string("40"));
        QCOMPARE(player()->Position(), 50);
        clickButton(MPBtnType::btBack);
        QCOMPARE(frameText_, std::string("50"));
        QCOMPARE(player()->Position(), 40);
        player()->Seek(100);
        clickButton(MPBtnType::btStep);
        QCOMPARE(frameText_, std::string("100"));
        QCOMPARE(player()->Position(), 10);
    }

    void aFileThatCannotBeOpenedLeavesNothingOpen_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut off") << "corrupt.mp4"
                                 << "";
        QTest::newRow("text") << "not_a_video.avi"
                              << "";
        QTest::newRow("missing") << "no_such_file.avi"
                                 << "Cannot open file ";
        QTest::newRow("folder") << "."
                                << "Cannot open file ";
    }

    void aFileThatCannotBeOpenedLeavesNothingOpen() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        open(Media("mpeg4.avi"));
        player()->SetFileName(Media(file.toUtf8().constData()));
        try {
            player()->Open();
            QFAIL("opened");
        } catch (const EMCIDeviceError& error) {
            QVERIFY2(std::string(error.what()).size() > 3, error.what());
            QVERIFY(QString(error.what()).startsWith(message));
        }
        QCOMPARE(player()->FileName(), Media(file.toUtf8().constData()));
        QCOMPARE(player()->PlayState(), MPModes::mpNotReady);
        QCOMPARE(greying(), QString("0000000"));
        for (auto operation : std::initializer_list<std::function<void()>>{
                 [&] { player()->Position(); }, [&] { player()->Seek(3); }, [&] { player()->Play(); },
                 [&] {
                     player()->Length();
                 }}) {
            try {
                operation();
                QFAIL("worked with nothing open");
            } catch (const EMCIDeviceError& error) {
                QCOMPARE(QString(error.what()), QString("No MCI device open"));
            }
        }
        open(Media("mjpeg.avi"));
        QCOMPARE(player()->Length(), 96);
    }

    // The reader starts where it is told, moving there in the file, and puts each burst of sound in the
    // column of the picture it starts in; a file without pictures or without sound has none to read.
    void theSoundIsReadFromThePictureOnScreenOutward() {
        open(Media("bursts_long.ts"));
        const auto video = player()->Video();
        QVERIFY(video && video->soundStream);
        const std::size_t count = video->grid.PictureCount();
        SoundColumns columns(count);
        std::vector<std::size_t> runs;
        const SoundReader reader(
            video, 850,
            [&](std::size_t first, std::vector<SoundExtent> steps) {
                runs.push_back(first);
                columns.Put(first, steps);
            },
            [](const std::string& reason) { QFAIL(reason.c_str()); });
        QTRY_VERIFY(columns.Columns(0, count));
        // Ten seconds at a time: 30 s to the end first, then back towards the start.
        QCOMPARE(runs, (std::vector<std::size_t>{750, 500, 250, 0}));
        for (const std::size_t burst : {20, 850}) {
            QVERIFY2(columns.Column(burst).high > 16000, qPrintable(QString::number(burst)));
            QVERIFY2(columns.Column(burst - 1).high < 1000, qPrintable(QString::number(burst)));
        }
        QCOMPARE(columns.Column(400), SoundExtent{});

        VideoSound sound(nullptr);
        for (const char* withoutSound : {"mpeg4.avi", "sound_only.wav"}) {
            open(Media(withoutSound));
            sound.Show(player()->Video(), 0);
            QVERIFY2(!sound.Pictures(), withoutSound);
        }
    }

    // A stream whose sound cannot be decoded says why, once, and hands on no columns.
    void aSoundThatCannotBeReadSaysWhy() {
        open(Media("bursts.ts"));
        auto video = std::make_shared<OpenedVideo>(*player()->Video());
        QVERIFY(video->soundStream);
        video->soundStream = *video->soundStream == 0 ? 1 : 0;
        std::vector<std::string> reasons;
        int runs = 0;
        const SoundReader reader(
            video, 0, [&](std::size_t, std::vector<SoundExtent>) { ++runs; },
            [&](const std::string& reason) { reasons.push_back(reason); });
        QTRY_COMPARE(reasons.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(reasons[0]),
                 "Cannot decode the sound of " + QString::fromStdString(video->file.Path()));
        QTest::qWait(100);
        QCOMPARE(reasons.size(), std::size_t{1});
        QCOMPARE(runs, 0);
    }

    // One owner for an open video: the player says when another is open and when it is gone, and the
    // window's sound and cuts follow what it says, the strip shown only for a video with sound. A file
    // changed on disk closes the video, and its sound and cuts go with it.
    void theWindowFollowsTheVideoThePlayerHolds() {
        std::vector<std::shared_ptr<const OpenedVideo>> told;
        connect(player(), &MediaPlayer::VideoChanged, this,
                [&told](std::shared_ptr<const OpenedVideo> video) { told.push_back(std::move(video)); });
        const auto copy = QDir(QDir::tempPath()).filePath("framequill-player-owner.ts");
        QFile::remove(copy);
        QVERIFY(QFile::copy(QString::fromStdString(Media("bursts.ts")), copy));
        open(copy.toStdString());
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told[0], player()->Video());
        QVERIFY(told[0]->soundStream && told[0]->HasPicture());
        QVERIFY(window_->SoundStrip1->isVisibleTo(window_.get()));
        QCOMPARE(window_->Sound1->Pictures(), &told[0]->grid);
        QCOMPARE(window_->Cuts1->Scores().Count(), told[0]->grid.PictureCount());

        open(Media("mpeg4.avi"));
        QCOMPARE(told.size(), std::size_t(3));
        QVERIFY(!told[1]);
        QVERIFY(told[2] && !told[2]->soundStream);
        QVERIFY(!window_->SoundStrip1->isVisibleTo(window_.get()));
        QVERIFY(!window_->Sound1->Pictures());

        open(copy.toStdString());
        QFile changed(copy);
        QVERIFY(changed.open(QIODevice::Append));
        changed.write("more");
        changed.close();
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player()->Seek(10));
        QCOMPARE(told.size(), std::size_t(6));
        QVERIFY(!told[5] && !player()->Video());
        QVERIFY(!window_->SoundStrip1->isVisibleTo(window_.get()));
        QCOMPARE(window_->Cuts1->Scores().Count(), std::size_t(0));
        player()->Close();
        QCOMPARE(told.size(), std::size_t(6));
        QFile::remove(copy);
    }

    void aSoundFileHasNoPictureAndCountsMilliseconds() {
        open(Media("sound_only.wav"));
        QVERIFY(!player()->PictureRect());
        QVERIFY(std::abs(player()->Length() - 3000) < 50);
        QCOMPARE(greying(), QString("1001100"));
        player()->Seek(1500);
        QVERIFY(std::abs(player()->Position() - 1500) < 30);
    }

    // Reading the frames of a long file can be stopped; the open then fails and says why.
    void cancellingTheFrameReadingFailsTheOpen() {
        try {
            FrameIndex::Read(Media("h264_sound.mp4"), [](std::int64_t, std::int64_t) { return false; });
            QFAIL("read all frames although cancelled");
        } catch (const Error& error) {
            QCOMPARE(QString(error.what()), QString("Reading the video's frames was cancelled"));
        }
        QCOMPARE(FrameIndex::Read(Media("h264_sound.mp4"), {}).Count(), std::size_t(125));
        QVERIFY(FrameIndex::Read(Media("sound_only.wav"), {}).Empty());
    }

    void pictureRectIsTheVideosSize() {
        open(Media("large_640x480.mkv"));
        const auto picture = player()->PictureRect();
        QVERIFY(picture);
        QCOMPARE(picture->Left, 0);
        QCOMPARE(picture->Top, 0);
        QCOMPARE(picture->Right, 640);
        QCOMPARE(picture->Bottom, 480);
    }

    // A playlist that names an address and another file: nothing is fetched and nothing else plays.
    void aPlaylistOpensNothingElse() {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const std::string playlist = QDir(MediaFolder()).filePath("list.m3u").toStdString();
        std::ofstream(playlist) << "#EXTM3U\nhttp://127.0.0.1:" << listener.serverPort() << "/video.mp4\n"
                                << Media("mpeg4.avi") << "\n";
        player()->SetFileName(playlist);
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player()->Open());
        QTest::qWait(500);
        QVERIFY(!listener.hasPendingConnections());
        QCOMPARE(player()->PlayState(), MPModes::mpNotReady);
    }

    void trackBarRunsItsChangeEventOnlyOnARealChangeFromCode() {
        TrackBar& bar = *window_->TrackBar1;
        std::vector<int> changes;
        bar.SetOnChange([&] { changes.push_back(bar.Position()); });
        bar.SetPosition(5);
        bar.SetPosition(5);
        bar.SetPosition(50);
        bar.SetPosition(-3);
        bar.SetMax(-1);
        bar.SetMax(4);
        bar.SetMax(4);
        QCOMPARE(changes, (std::vector<int>{5, 10, 0}));
        bar.SetPosition(4);
        QCOMPARE(bar.Max(), 4);
        changes.clear();
        // A key at the end still notifies, although the position cannot move.
        bar.setFocus();
        QTest::keyClick(&bar, Qt::Key_Right);
        QTest::keyClick(&bar, Qt::Key_Left);
        QTest::keyClick(&bar, Qt::Key_PageDown);
        QCOMPARE(changes, (std::vector<int>{4, 3, 1}));
        bar.SetFrequency(0);
        QCOMPARE(bar.tickPosition(), QSlider::NoTicks);
    }

    void trackBarSeeksAVideoThatIsNotPlaying() {
        open(Media("h264_2997.mkv"));
        window_->TrackBar1->SetMax(player()->Length());
        window_->TrackBar1->SetPosition(77);
        QCOMPARE(player()->Position(), 77);
        QCOMPARE(frameText_, std::string("77"));
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), 77, 500);
        player()->Play();
        window_->TrackBar1->SetPosition(10);
        QCOMPARE(player()->PlayState(), MPModes::mpPlaying);
        QVERIFY(player()->Position() >= 77);
    }

    void theWindowCannotBeClosed() {
        window_->close();
        QVERIFY(window_->isVisible());
    }
};

QTEST_MAIN(PlayerTest)
#include "PlayerTest.moc"
