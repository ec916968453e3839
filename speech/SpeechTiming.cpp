/*
 * Times lines from their speech on a thread of their own and hands the result back. Start makes a
 * ReaderThread that runs Search over the lines in order. Each line is looked for in a window of
 * decoded sound with the aligner, and each search starts where the line before it was placed to
 * end. Search stops at the first line it cannot place, and hands the placed lines and the reason
 * through HandOn. The handed-on call clears searching_ and emits Ended. Stop only sets a flag that
 * Search reads between lines.
 */
#include "speech/SpeechTiming.h"

#include "media/ReaderThread.h"
#include "script/Errors.h"
#include "speech/SpeechAligner.h"
#include "speech/SpeechWindow.h"
#include "speech/VoiceLevel.h"

#include <QString>

#include <algorithm>

namespace framequill {
namespace {

// How far after where a line is looked for from its speech may lie.
constexpr double kSearchSeconds = 13;

} // namespace

SpeechTiming::SpeechTiming(QObject* parent) : QObject(parent) {}

SpeechTiming::~SpeechTiming() = default;

bool SpeechTiming::Start(std::string path, int stream, double from, std::vector<Line> lines) {
    if (searching_)
        return false;
    searching_ = true;
    // Cleared for each search, so a Stop that came late for the search before does not end this
    // one.
    stopped_ = false;
    // The search before has handed on its end: its thread is done, or about to be.
    search_ = std::make_unique<ReaderThread>(
        0,
        [this, path = std::move(path), stream, from, lines = std::move(lines)](ReaderThread& thread,
                                                                               const std::stop_token& stop) {
            Search(thread, stop, path, stream, from, lines);
        },
        [this](const std::string& reason) {
            // This callback also clears the busy flag, and ends with no lines placed and its
            // reason as the cause.
            searching_ = false;
            emit Ended({}, QString::fromStdString(reason));
        });
    return true;
}

void SpeechTiming::Stop() {
    if (searching_)
        stopped_ = true;
}

void SpeechTiming::Search(ReaderThread& thread, const std::stop_token& stop, const std::string& path,
                          int stream, double from, const std::vector<Line>& lines) {
    std::vector<Placed> placed;
    QString stopped;
    try {
        // Made on the search thread at the first search and kept for later ones, so the model is
        // read once.
        if (!aligner_)
            aligner_ = std::make_unique<SpeechAligner>();
        for (const Line& line : lines) {
            // A stop from the thread itself returns without handing anything on, so Ended is not
            // emitted.
            if (stop.stop_requested())
                return;
            // The user stopped the search: neither this line nor the ones after it are timed.
            const auto stoppedByUser = [&] {
                if (stopped_)
                    stopped = "Stopped: the lines from line " + QString::number(line.line + 1) +
                              " on are not timed";
                return stopped_.load();
            };
            if (stoppedByUser())
                break;
            const QString name = QString("Line %1: ").arg(line.line + 1);
            if (line.words.empty()) {
                stopped = name + "it has no words to look for in the speech";
                break;
            }
            // One word the aligner does not know stops the whole search at this line.
            if (const auto unknown = aligner_->UnknownWords(line.words); !unknown.empty()) {
                QString list;
                for (const std::string& word : unknown)
                    list += (list.isEmpty() ? "" : ", ") + QString::fromStdString(word);
                stopped = name + "timing from the speech reads English, and knows no word " + list;
                break;
            }
            // The window opens at the latest of zero, the previous line's end and notBefore, and
            // spans at most kSearchSeconds. For example, from 10.2 and notBefore 11 give start 11;
            // with notAfter 20, the end is 20 rather than 24.
            const double start = std::max({0.0, from, line.notBefore.value_or(0.0)});
            const double end =
                std::min(start + kSearchSeconds, line.notAfter.value_or(start + kSearchSeconds));
            // When notAfter falls at or before the start, the window is empty and no sound is
            // decoded.
            const auto window =
                end > start ? SpeechWindow(path, stream, start, end, stop) : std::vector<std::int16_t>{};
            const auto found = aligner_->Find(line.words, window);
            if (stop.stop_requested())
                return;
            // A Stop that came while this line was searched throws its result away; the message
            // names this line as the first one not timed.
            if (stoppedByUser())
                break;
            if (!found) {
                stopped = name + QString("No speech of this line found between %1 s and %2 s")
                                     .arg(start, 0, 'f', 1)
                                     .arg(end, 0, 'f', 1);
                break;
            }
            // The aligner's times count from the window's start, so adding start puts them on the
            // player's clock.
            const VoiceEnd voiceEnd =
                EndOfVoice(window, SpeechAligner::kSampleRate, found->front().start, found->back().end);
            placed.push_back({line.line, start + found->front().start, start + voiceEnd.end, !voiceEnd.sure});
            // The next line is looked for from where this one's voice ends.
            from = placed.back().end;
        }
    } catch (const std::exception& error) {
        // What was placed before stays placed.
        stopped = QString::fromStdString(error.what());
    }
    if (stop.stop_requested())
        return;
    // The lines and the reason are moved into the handed-on call, and searching_ is cleared there,
    // on the thread that reads Busy.
    thread.HandOn([this, placed = std::move(placed), stopped] {
        searching_ = false;
        emit Ended(placed, stopped);
    });
}

} // namespace framequill
