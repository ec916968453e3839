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
    // The lines were saved to a file: the journal so far is not needed any more, and the next changes
    // are that file's.
    void Saved(const std::string& path);

    // Unsaved changes kept for the text file the lines were just read from, made again on those lines;
    // the journal is held until the user decides. Throws Error, offering nothing and keeping nothing for
    // recovery, when the journal is another run's or cannot be used; one that is no journal is set
    // aside, never applied in part.
    std::optional<RecoveryOffer> FindRecovery();
    // The recovered lines are kept: their changes are steps to undo, and the journal begins anew with
    // them, so that no change is ever written after a damaged one.
    void Recovered(const RecoveryOffer& offer);
    // The recovered lines are not wanted: the journal goes.
    void Discarded();
    // The user decides later: the journal stays as it is, offered again when the file is read, and no
    // save of the lines removes it; changes made meanwhile cannot be kept for recovery beside it, which
    // the first of them says.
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
    // journalKept: the journal on disk is another run's, or the user's to decide on: a save keeps it.
    void Refuse(std::string reason, bool told, bool journalKept = false);
    // Changes are not kept while the journal left for the user to decide on is the current file's.
    void RefuseBesidePostponed(bool told);
    // The journal of the current file goes, when no other run holds it: the lines were saved.
    void RemoveJournal();
    // A new file's history begins.
    void Rebase(const std::string& path);
    std::filesystem::path JournalPath() const;
    std::string BusyText() const;

    ScriptModel& lines_;
    std::function<void(Selection)> select_;
    QUndoStack* stack_;
    std::string base_;
    // That file as it was when the lines were read from it or saved to it.
    std::optional<JournalHeader> header_;
    // The journal found as the file was read, held while the user decides about it.
    std::optional<HeldJournal> found_;
    // The journal the user left to decide on later (Later), kept until the next text file is read.
    std::optional<std::filesystem::path> postponed_;
    std::unique_ptr<JournalWriter> journal_;
    // Why changes cannot be kept, and whether the user was told.
    std::optional<std::string> refused_;
    bool told_ = false;
    bool journalKept_ = false;
    // Counts the files the history has belonged to, so that a writer's failure told late belongs to one.
    std::uint64_t generation_ = 0;
};

} // namespace framequill
