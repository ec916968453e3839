#include "LineHistory.h"

#include "ScriptModel.h"
#include "script/Errors.h"
#include "script/JournalFile.h"

#include <QAction>
#include <QTimer>
#include <QUndoStack>

#include <chrono>
#include <fstream>
#include <iterator>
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
    if (base_.empty() || refused_)
        return std::nullopt;
    try {
        if (!journal_) {
            if (!header_)
                throw Error("the text file " + base_ + " cannot be read");
            journal_ = std::make_unique<JournalWriter>(JournalPath(), *header_);
            written_.insert(JournalPath());
        }
        journal_->Append({Now(), change, name.toStdString()});
        if (const auto failure = journal_->Failure())
            throw Error(*failure);
    } catch (const Error& error) {
        refused_ = error.what();
        journal_.reset();
        return "Changes cannot be kept for recovery: " + *refused_;
    }
    return std::nullopt;
}

std::filesystem::path LineHistory::JournalPath() const {
    return JournalPathFor(JournalFolder(), base_);
}

void LineHistory::Began(const std::string& textPath) {
    stack_->clear();
    journal_.reset();
    refused_.reset();
    base_ = textPath;
    // Read now, while the file is fresh from loading, not at the first stamp.
    header_ = HeaderForFile(base_);
    if (written_.erase(JournalPath()) > 0)
        Discarded();
}

void LineHistory::Saved(const std::string& path) {
    journal_.reset();
    std::error_code ignored;
    std::filesystem::remove(JournalPath(), ignored);
    base_ = path;
    header_ = HeaderForFile(base_);
    std::filesystem::remove(JournalPath(), ignored);
}

std::optional<RecoveryOffer> LineHistory::FindRecovery() {
    const std::filesystem::path path = JournalPath();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RecoveryOffer offer;
    offer.lines = lines_.Lines();
    try {
        const JournalContents journal = DecodeJournal(bytes);
        for (const JournalRecord& record : journal.records) {
            ApplyChange(offer.lines, record.change);
            offer.madeAt = record.madeAt;
            offer.changes.push_back(record);
        }
        offer.fileChanged = !header_ || header_->size != journal.header.size ||
                            header_->modifiedNanoseconds != journal.header.modifiedNanoseconds ||
                            header_->contentHash != journal.header.contentHash;
        offer.damaged = journal.damaged;
    } catch (const Error&) {
        // Never applied in part: kept aside for whoever wants to look at it.
        const std::filesystem::path aside = path.string() + ".unreadable";
        std::error_code ignored;
        std::filesystem::rename(path, aside, ignored);
        throw Error("The recovery journal of " + base_ + " cannot be read; it was set aside as " +
                    aside.string());
    }
    if (offer.lines == lines_.Lines() && offer.damaged == 0) {
        Discarded();
        return std::nullopt;
    }
    return offer;
}

void LineHistory::Recovered(const RecoveryOffer& offer) {
    for (const JournalRecord& record : offer.changes)
        stack_->push(new Step(*this, record.change, QString::fromStdString(record.name)));
    try {
        journal_ = std::make_unique<JournalWriter>(JournalPath(), JournalHeader{});
        written_.insert(JournalPath());
    } catch (const Error& error) {
        refused_ = error.what();
        throw Error("Changes cannot be kept for recovery: " + *refused_);
    }
}

void LineHistory::Discarded() {
    journal_.reset();
    std::error_code ignored;
    std::filesystem::remove(JournalPath(), ignored);
}

} // namespace framequill
