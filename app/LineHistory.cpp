#include "LineHistory.h"

#include "ScriptModel.h"
#include "script/Errors.h"
#include "script/JournalReplay.h"

#include <QAction>
#include <QTimer>
#include <QUndoStack>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace framequill {
namespace {

// Far more than a working day's stamps; each step keeps only the lines it changed.
constexpr int kUndoLimit = 100000;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One change on the undo stack. It has been made already when it is pushed, so its first redo, which
// the stack runs at once, does nothing.
class LineHistory::Step : public QUndoCommand {
public:
    Step(LineHistory& history, LineChange change, const QString& name)
        : QUndoCommand(name), history_(history), change_(std::move(change)) {}

    void redo() override {
        if (std::exchange(made_, false))
            return;
        history_.Apply(change_, text());
    }
    void undo() override { history_.Apply(change_.Reversed(), "Undo"); }

private:
    LineHistory& history_;
    const LineChange change_;
    bool made_ = true;
};

LineHistory::LineHistory(ScriptModel& lines, std::function<void(Selection)> select, QObject* parent)
    : QObject(parent), lines_(lines), select_(std::move(select)), stack_(new QUndoStack(this)) {
    stack_->setUndoLimit(kUndoLimit);
}

LineHistory::~LineHistory() = default;

QAction* LineHistory::MakeUndoAction(QObject* parent) const {
    return stack_->createUndoAction(parent, "Undo");
}

QAction* LineHistory::MakeRedoAction(QObject* parent) const {
    return stack_->createRedoAction(parent, "Redo");
}

void LineHistory::Changed(const LineChange& change, const QString& name) {
    if (change.Empty())
        return;
    stack_->push(new Step(*this, change, name));
    if (const auto refusal = Keep(change, name))
        throw Error(*refusal);
}

void LineHistory::Apply(const LineChange& change, const QString& name) {
    lines_.Apply(change);
    select_(change.selectedAfter);
    // Undo and redo run inside the undo stack, which must finish its step: the refusal is told after.
    if (const auto refusal = Keep(change, name))
        QTimer::singleShot(0, this, [refusal] { throw Error(*refusal); });
}

std::optional<std::string> LineHistory::Keep(const LineChange& change, const QString& name) {
    if (base_.empty())
        return std::nullopt;
    if (!refused_ && !journal_) {
        try {
            FileHeader(); // before the journal is made, so that none is left behind empty
            // The file's journal, or the first of its second names that no other run holds or has left.
            for (const std::filesystem::path& path : JournalPaths()) {
                try {
                    auto held = HeldJournal::Open(path, true);
                    // Another run's unsaved changes, or begun after this file was read: not ours to add to.
                    if (!held->Bytes().empty())
                        continue;
                    StartWriter(std::move(*held));
                    break;
                } catch (const JournalBusy&) {
                    continue;
                }
            }
            if (!journal_)
                Refuse(base_ +
                           " is being timed in too many windows of the program: changes here are not kept "
                           "for recovery",
                       false);
        } catch (const Error& error) {
            Refuse("Changes cannot be kept for recovery: " + std::string(error.what()), false);
        }
    }
    if (refused_) {
        if (std::exchange(told_, true))
            return std::nullopt;
        return refused_;
    }
    journal_->Append({Now(), change, name.toStdString()});
    return std::nullopt;
}

const JournalHeader& LineHistory::FileHeader() const {
    if (!header_)
        throw Error("the text file " + base_ + " cannot be read");
    return *header_;
}

void LineHistory::StartWriter(HeldJournal journal) {
    // The writer's thread says it; the user is told on this thread, once, and only while the journal
    // still belongs to the lines.
    journal_ = std::make_unique<JournalWriter>(
        std::move(journal), FileHeader(), [this, generation = generation_](const std::string& reason) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, reason] {
                    if (generation != generation_ || refused_)
                        return;
                    Refuse("Changes cannot be kept for recovery: " + reason +
                               ". Nothing more is journaled until the next text file or save",
                           true);
                    throw Error(*refused_);
                },
                Qt::QueuedConnection);
        });
}

void LineHistory::Refuse(std::string reason, bool told) {
    refused_ = std::move(reason);
    told_ = told;
    journal_.reset();
}

std::vector<std::filesystem::path> LineHistory::JournalPaths() const {
    return JournalPathsFor(JournalFolder(), base_);
}

void LineHistory::Rebase(const std::string& path) {
    journal_.reset();
    found_.reset();
    refused_.reset();
    told_ = false;
    toldTimedElsewhere_ = false;
    ++generation_;
    base_ = path;
    // Read now, while the file is fresh from loading or saving, not at the first stamp.
    header_ = HeaderForFile(base_);
}

void LineHistory::Began(const std::string& textPath) {
    stack_->clear();
    Rebase(textPath);
}

bool LineHistory::Untouched() const {
    return stack_->count() == 0;
}

void LineHistory::RemoveJournal() {
    if (journal_)
        journal_->Remove();
    journal_.reset();
}

// Only this run's own journal goes: any other of the file saved to, or of the file read, holds another
// run's unsaved changes (or the ones the user left to decide on later), offered when that file is read.
void LineHistory::Saved(const std::string& path) {
    RemoveJournal();
    Rebase(path);
}

std::optional<RecoveryOffer> LineHistory::FindRecovery() {
    if (base_.empty())
        return std::nullopt;
    bool timedElsewhere = false;
    for (const std::filesystem::path& path : JournalPaths()) {
        if (journal_ && path == journal_->Path())
            continue;
        try {
            if (auto offer = OfferFrom(path))
                return offer;
        } catch (const JournalBusy&) {
            timedElsewhere = true;
        }
    }
    if (timedElsewhere && !std::exchange(toldTimedElsewhere_, true))
        throw Error(base_ +
                    " is being timed in another window of the program too: changes here are kept in a "
                    "journal of their own");
    return std::nullopt;
}

std::optional<RecoveryOffer> LineHistory::OfferFrom(const std::filesystem::path& path) {
    const auto unusable = [&](const std::string& reason) {
        Refuse("The recovery journal of " + base_ + " cannot be used: " + reason + " (" + path.string() +
                   "). It is left as it is, and changes here are not kept for recovery",
               true);
        return Error(*refused_);
    };
    std::optional<HeldJournal> held;
    std::string bytes;
    try {
        held = HeldJournal::Open(path, false);
        if (!held)
            return std::nullopt;
        bytes = held->Bytes();
    } catch (const JournalBusy&) {
        throw;
    } catch (const Error& error) {
        throw unusable(error.what());
    }
    RecoveryOffer offer;
    try {
        const JournalContents journal = DecodeJournal(bytes);
        JournalReplay replay = ReplayJournal(lines_.Lines(), journal.records);
        offer.lines = std::move(replay.lines);
        offer.changes = std::move(replay.made);
        offer.refused = replay.refused;
        offer.refusedLines = replay.refusedLines;
        if (!journal.records.empty())
            offer.madeAt = journal.records.back().madeAt;
        offer.fileChanged = !header_ || header_->size != journal.header.size ||
                            header_->modifiedNanoseconds != journal.header.modifiedNanoseconds ||
                            header_->contentHash != journal.header.contentHash;
        offer.unreadable = journal.damaged + (journal.cutShort ? 1 : 0);
        offer.unreadableAtEnd = !journal.damageInside;
    } catch (const Error&) {
        // Never applied in part: kept aside for whoever wants to look at it.
        const std::filesystem::path aside = path.string() + ".unreadable";
        if (::rename(path.c_str(), aside.c_str()) != 0)
            throw unusable(std::string("it is no journal of this program's, and it cannot be set aside: ") +
                           std::strerror(errno));
        throw Error("The recovery journal of " + base_ + " cannot be read; it was set aside as " +
                    aside.string());
    }
    if (offer.changes.empty() && offer.refused == 0 && offer.unreadable == 0) {
        held->Remove();
        return std::nullopt;
    }
    found_ = std::move(held);
    return offer;
}

void LineHistory::Recovered(const RecoveryOffer& offer) {
    for (const JournalRecord& record : offer.changes)
        stack_->push(new Step(*this, record.change, QString::fromStdString(record.name)));
    try {
        // A second journal recovered after a first goes on in the journal this run writes already.
        if (journal_) {
            for (const JournalRecord& record : offer.changes)
                journal_->Append(record);
            found_->Remove();
            found_.reset();
            return;
        }
        std::string bytes = EncodeJournalHeader(FileHeader());
        for (const JournalRecord& record : offer.changes)
            bytes += EncodeJournalRecord(record);
        found_->Replace(bytes);
        StartWriter(std::move(*found_));
        found_.reset();
    } catch (const Error& error) {
        found_.reset();
        Refuse("Changes cannot be kept for recovery: " + std::string(error.what()), true);
        throw Error(*refused_);
    }
}

void LineHistory::Discarded() {
    if (found_)
        found_->Remove();
    found_.reset();
}

void LineHistory::Postponed() {
    found_.reset();
}

} // namespace framequill
