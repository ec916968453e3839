#pragma once

#include <QObject>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace framequill {

class ReaderThread;
class SpeechAligner;

// Times lines from their speech in a thread of its own, so that the windows answer while it listens: the
// lines one after the other, each looked for from where the one before it ends (the first from a given
// time), never before the line before it ends or after the line after it starts where those are timed.
// It stops at the first line it cannot place. What it found, and why it stopped, reach the thread that
// made it through its event loop (ReaderThread); nothing else crosses. One search at a time; destroying
// it gives up the search at once.
class SpeechTiming : public QObject {
    Q_OBJECT
public:
    // A line to time: its words, and the times it must lie between (seconds on the player's clock).
    struct Line {
        std::size_t line = 0;
        std::vector<std::string> words;
        std::optional<double> notBefore;
        std::optional<double> notAfter;
    };
    // Where a line's words are spoken, from the first word's start to where its voice ends, and whether
    // the end is one to check: the voice's loudness cannot tell it.
    struct Placed {
        std::size_t line = 0;
        double start = 0;
        double end = 0;
        bool checkEnd = false;
    };

    explicit SpeechTiming(QObject* parent);
    ~SpeechTiming() override;

    bool Busy() const { return searching_; }
    // Starts a search in the sound stream of a file, from a time; false while another runs.
    bool Start(std::string path, int stream, double from, std::vector<Line> lines);
    // The user stops the search: the lines placed so far are handed on, with the reason, once the line
    // being looked for now is done; the lines after it are not looked for.
    void Stop();

signals:
    // The search ended: the lines placed, in order, and why it stopped before the last (empty when it did
    // not: "Line 3: No speech of this line found between 12.4 s and 25.4 s").
    void Ended(std::vector<framequill::SpeechTiming::Placed> placed, QString stopped);

private:
    void Search(ReaderThread& thread, const std::stop_token& stop, const std::string& path, int stream,
                double from, const std::vector<Line>& lines);

    // Made in the thread at the first search: its model takes a moment to read.
    std::unique_ptr<SpeechAligner> aligner_;
    bool searching_ = false;
    // Set by Stop, read by the search between lines.
    std::atomic<bool> stopped_ = false;
    // Last, so that it stops before the aligner goes.
    std::unique_ptr<ReaderThread> search_;
};

} // namespace framequill
