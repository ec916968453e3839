#pragma once

#include "script/Journal.h"
#include "script/LineChange.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QUndoStack;

namespace framequill {

class JournalWriter;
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
    // Damaged changes at the end, left out.
    std::size_t damaged = 0;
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

    // Unsaved changes kept for the text file the lines were just read from, applied to those lines.
    // Throws Error when its journal cannot be read; the journal is then set aside, never applied in part.
    std::optional<RecoveryOffer> FindRecovery();
    // The recovered lines are kept: their changes are steps to undo, and the journal goes on.
    void Recovered(const RecoveryOffer& offer);
    // The recovered lines are not wanted: the journal goes.
    void Discarded();

    // The journal's writer, while there is one.
    const JournalWriter* Journal() const { return journal_.get(); }

private:
    class Step;

    void Apply(const LineChange& change, const QString& name);
    // Writes the change to the journal; the message to tell when changes cannot be kept any more.
    std::optional<std::string> Keep(const LineChange& change, const QString& name);
    std::filesystem::path JournalPath() const;

    ScriptModel& lines_;
    std::function<void(Selection)> select_;
    QUndoStack* stack_;
    std::string base_;
    // That file as it was when the lines were read from it or saved to it.
    std::optional<JournalHeader> header_;
    std::unique_ptr<JournalWriter> journal_;
    // The reason changes cannot be kept, once it has been told.
    std::optional<std::string> refused_;
    // The journals this run wrote: reading such a file again drops the changes, as reading always did.
    std::set<std::filesystem::path> written_;
};

} // namespace framequill
