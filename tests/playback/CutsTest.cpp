#include "PlayerFixture.h"

#include "cuts/CutCache.h"
#include "cuts/VideoCuts.h"
#include "playback/MediaPlayer.h"
#include "playback/Videoform.h"
#include "sound/SoundStrip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

using namespace framequill;
using namespace framequill::testing;

class CutsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormVideo> window_;
    std::unique_ptr<QTemporaryDir> cache_;
    MediaPlayer& player() { return *window_->MediaPlayer1; }
    VideoCuts& cuts() { return *window_->Cuts1; }

    static std::vector<std::size_t> knownCuts(const char* list = "shots_cuts.txt") {
        std::vector<std::size_t> cuts;
        std::ifstream in(Media(list));
        for (std::size_t cut; in >> cut;)
            cuts.push_back(cut);
        return cuts;
    }
    void open(const QString& file) {
        player().SetFileName(Media(file.toUtf8().constData()));
        player().Open();
    }
    void forgetCuts() { cuts().Show(nullptr, 0); }
    bool read() { return cuts().Status().isEmpty(); }
    QString cacheFile() {
        const CutCacheKey key = CutCacheKeyOf(*player().Video());
        return QString::fromStdString(CutCachePath(CutCacheFolder(), key).string());
    }

private slots:
    void initTestCase() { MediaFolder(); }

    void init() {
        cache_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CACHE_HOME", cache_->path().toUtf8());
        window_ = std::make_unique<TFormVideo>([](const std::string&) {});
        FormVideo = window_.get();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        window_.reset();
        FormVideo = nullptr;
    }

    void everyHardCutIsFoundAtItsPicture_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("MP4, 23.976 a second") << "shots.mp4";
        QTest::newRow("transport stream starting at 10 s") << "shots.ts";
    }

    // The keyframes stand in at once; then every cut between shots is found at the first picture of its
    // new shot, and nothing inside a shot (a fade, noise, moving patterns, a barcode that changes at every
    // picture) counts as a cut.
    void everyHardCutIsFoundAtItsPicture() {
        QFETCH(QString, file);
        open(file);
        QVERIFY(!cuts().Keyframes().empty());
        QCOMPARE(cuts().Keyframes().front(), std::size_t(0));
        QVERIFY(cuts().Status().startsWith("Finding cuts: "));
        QTRY_VERIFY_WITH_TIMEOUT(read(), 60000);
        QCOMPARE(cuts().Cuts(), knownCuts());
        // Once the cuts are known, keyframes stand for nothing.
        QVERIFY(cuts().Keyframes().empty());
        QCOMPARE(cuts().CutAfter(0), knownCuts().front());
        QCOMPARE(cuts().CutAfter(knownCuts()[3]), knownCuts()[4]);
        QCOMPARE(cuts().CutBefore(knownCuts()[3]), knownCuts()[2]);
        QCOMPARE(cuts().CutBefore(knownCuts()[3] + 1), knownCuts()[3]);
        QCOMPARE(cuts().CutAfter(knownCuts().back()), std::nullopt);
    }

    // Every picture's score is kept: another sensitivity finds its cuts without reading again. Low leaves
    // out the cut between the closest look-alike shots; High finds every cut that Normal finds.
    void anotherSensitivityNeedsNoSecondReading() {
        open("shots.mp4");
        QTRY_VERIFY_WITH_TIMEOUT(read(), 60000);
        QSignalSpy changed(&cuts(), &VideoCuts::Changed);
        window_->SoundStrip1->SensitivityChosen(CutSensitivity::Low);
        QCOMPARE(changed.count(), 1);
        std::vector<std::size_t> withoutLookAlike = knownCuts();
        std::erase(withoutLookAlike, std::size_t(699));
        QCOMPARE(cuts().Cuts(), withoutLookAlike);
        cuts().SetSensitivity(CutSensitivity::High);
        QCOMPARE(changed.count(), 2);
        const auto known = knownCuts();
        QVERIFY(std::includes(cuts().Cuts().begin(), cuts().Cuts().end(), known.begin(), known.end()));
    }

    // A second open of the same file shows every cut at once from the cache; a cache cut short is no cache:
    // the video is read again and the cache written anew.
    void aSecondOpenShowsEveryCutAtOnce() {
        open("shots.ts");
        QTRY_VERIFY_WITH_TIMEOUT(read(), 60000);
        forgetCuts();
        QVERIFY(QFile::exists(cacheFile()));
        open("shots.ts");
        QVERIFY(read());
        QCOMPARE(cuts().Cuts(), knownCuts());

        forgetCuts();
        QFile cache(cacheFile());
        QVERIFY(cache.resize(cache.size() - 5));
        open("shots.ts");
        QVERIFY(cuts().Status().startsWith("Finding cuts: "));
        QTRY_VERIFY_WITH_TIMEOUT(read(), 60000);
        QCOMPARE(cuts().Cuts(), knownCuts());
        QVERIFY(LoadCutCache(cacheFile().toStdString(), CutCacheKeyOf(*player().Video())));
    }

    // Anything under the cache's name but a cache file (here a folder) is no cache: the video opens, its
    // cuts are found again, and nothing waits on it.
    void aFolderInPlaceOfTheCacheIsNoCache() {
        open("shots.mp4");
        const QString file = cacheFile();
        forgetCuts();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        open("shots.mp4");
        QVERIFY(player().Length() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(read(), 60000);
        QCOMPARE(cuts().Cuts(), knownCuts());
        forgetCuts();
        QVERIFY(QFileInfo(file).isDir());
    }

    // A caption and a lamp appearing in still shots (5% of the picture each), pans and fades are no cuts
    // at the Normal sensitivity, and a cut between grey shots of like brightness is; a flash is two cuts
    // (into it and out of it), as neighbouring pictures' differences cannot tell it from a shot's end.
    void smallChangesPansAndFadesAreNoCuts() {
        open("stills.mp4");
        QTRY_VERIFY_WITH_TIMEOUT(read(), 60000);
        std::vector<std::size_t> expected = knownCuts("stills_cuts.txt");
        const auto flash = knownCuts("stills_flash.txt");
        QCOMPARE(flash.size(), std::size_t(2));
        expected.insert(expected.end(), flash.begin(), flash.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(cuts().Cuts(), expected);
    }

    // Times that no decoded picture has (here every picture's time a thousand seconds late): the pictures
    // stay unread, never read as "no cut", and the strip says why.
    void picturesThatNoDecodedPictureMatchesStayUnreadAndAreSaidSo() {
        open("shots.mp4");
        auto video = std::make_shared<OpenedVideo>(*player().Video());
        std::vector<double> late;
        for (std::size_t picture = 0; picture < video->grid.PictureCount(); ++picture)
            late.push_back(video->grid.Seconds(picture) + 1000);
        video->grid = FrameGrid(std::move(late), 24000.0 / 1001);
        // What the open read of the true pictures is not what these pictures start from.
        forgetCuts();
        QVERIFY(QFile::remove(cacheFile()) || !QFile::exists(cacheFile()));
        cuts().Show(video, 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            cuts().Status(),
            QString("The cuts around %1 pictures cannot be found: no picture decoded from the "
                    "video has their times")
                .arg(video->grid.PictureCount()),
            60000);
        QVERIFY(cuts().Cuts().empty());
        forgetCuts();
        const CutCacheKey key = CutCacheKeyOf(*video);
        const auto kept = LoadCutCache(CutCachePath(CutCacheFolder(), key), key);
        QVERIFY(kept && !kept->empty() && std::isnan(kept->at(5)));
    }
};

QTEST_MAIN(CutsTest)
#include "CutsTest.moc"
