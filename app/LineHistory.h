#pragma once

#include "script/Journal.h"
#include "script/JournalFile.h"
#include "script/LineChange.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QUndoStack;

namespace framequill {

class ScriptModel;

// Unsaved journal changes found for a text file as it is opened.
struct RecoveryOffer {
    Script lines;
    // The changes that made them, to undo one by one.
    std::vector<JournalRecord> changes;
    // When the last of the changes was made, in seconds since 1970.
    std::int64_t madeAt = 0;
    // The file is no longer as it was when the journal began.
    bool fileChanged = false;
    // Changes that could not be read, left out; all of them after the last change that could.
    std::size_t unreadable = 0;
    bool unreadableAtEnd = true;
    // Changes left out because their lines no longer read as they did.
    std::size_t refused = 0;
    // Lines of changes made in part, left out because they no longer read as they did.
    std::size_t refusedLines = 0;
};

// What became of the lines' changes: every change made to the lines is a step that can be undone and
// redone, and is written to the recovery journal of the file the lines belong to (the text file they
// came from, or the file they were last saved to), so that a crash loses none of them.
class LineHistory : public QObject {
    Q_OBJECT
public:
    // select: puts the selection where a change left it.
    LineHistory(ScriptModel& lines, std::function<void(Selection)> select, QObject* parent);
    ~LineHistory() override;

    QAction* MakeUndoAction(QObject* parent) const;
    QAction* MakeRedoAction(QObject* parent) const;

    // A user action changed the lines, as `change` says: one step, named after the action. Throws Error
    // once when the change cannot be kept for recovery; the step is kept all the same.
    void Changed(const LineChange& change, const QString& name);
    // The lines were read from a text file: a new history, whose journal is that file's.
    void Began(const std::string& textPath);
    // The lines were saved to a file: this run's journal so far is not needed any more, and the next
    // changes are that file's. Another run's journal of either file stays.
    void Saved(const std::string& path);

    // Unsaved changes kept for the text file the lines were just read from (in its journal or under one
    // of its second names, which runs timing the file at the same time write to), made again on those
    // lines; the journal is held until the user decides. Called again after the decision, it offers the
    // next. Throws Error, offering nothing and keeping nothing for recovery, when a journal cannot be used;
    // one that is no journal is set aside, never applied. Once a read, when another run holds a journal
    // of the file, throws Error saying that changes here are kept in a journal of their own.
    std::optional<RecoveryOffer> FindRecovery();
    // The recovered lines are kept: their changes are steps to undo, and the journal begins anew with
    // them, so that no change is ever written after a damaged one (or, recovered after another, they go
    // on in this run's journal).
    void Recovered(const RecoveryOffer& offer);
    // The recovered lines are not wanted: the journal goes.
    void Discarded();
    // The user decides later: the journal stays as it is until it is recovered or discarded, offered again
    // when the file is read; changes made meanwhile go to a journal of their own.
    void Postponed();

    // No step was made since the lines were read: nothing to undo or redo.
    bool Untouched() const;
    // The journal's writer, while there is one.
    const JournalWriter* Journal() const { return journal_.get(); }

private:
    class Step;

    void Apply(const LineChange& change, const QString& name);
    // Writes the change to the journal; the message to tell when changes cannot be kept any more.
    std::optional<std::string> Keep(const LineChange& change, const QString& name);
    // The text file as it was read or saved. Throws Error when it could not be read.
    const JournalHeader& FileHeader() const;
    void StartWriter(HeldJournal journal);
    // Changes are not kept from now on; the reason is told with the next change unless already told.
    void Refuse(std::string reason, bool told);
    // The offer of one journal's changes; none when there is no journal there or it holds none. Throws
    // JournalBusy when another run holds it.
    std::optional<RecoveryOffer> OfferFrom(const std::filesystem::path& path);
    // This run's journal goes: the lines were saved.
    void RemoveJournal();
    // A new file's history begins.
    void Rebase(const std::string& path);
    // The names the current file's journals may have.
    std::vector<std::filesystem::path> JournalPaths() const;

    ScriptModel& lines_;
    std::function<void(Selection)> select_;
    QUndoStack* stack_;
    std::string base_;
    // That file as it was when the lines were read from it or saved to it.
    std::optional<JournalHeader> header_;
    // The journal found as the file was read, held while the user decides about it.
    std::optional<HeldJournal> found_;
    std::unique_ptr<JournalWriter> journal_;
    // Why changes cannot be kept, and whether the user was told.
    std::optional<std::string> refused_;
    bool told_ = false;
    // That another run times the file too was said, since it was read.
    bool toldTimedElsewhere_ = false;
    // Counts the files the history has belonged to, so that a writer's failure told late belongs to one.
    std::uint64_t generation_ = 0;
};

} // namespace framequill
