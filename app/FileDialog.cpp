#include "FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace framequill {
namespace {

// "Text files (*.txt, *.sub)|*.TXT;*.SUB;" as Qt writes it; several pairs of description and patterns,
// all separated by "|", give several filters. File names on Linux are case-sensitive, so each letter of
// a pattern matches in either case ("*.[tT][xX][tT]"); the dialog shows the description alone.
QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            QString anyCase;
            for (const QChar c : pattern)
                anyCase +=
                    c.toLower() != c.toUpper() ? QString("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
            patterns << anyCase;
        }
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

// The extension a filter's first pattern names: "*.[sS][rR][tT]" gives "srt".
QString FilterSuffix(const QString& filter) {
    const QString patterns = filter.mid(filter.lastIndexOf('(') + 1);
    const auto dot = patterns.indexOf("*.");
    if (dot < 0)
        return {};
    QString suffix;
    for (qsizetype i = dot + 2; i < patterns.size() && patterns[i] != ' ' && patterns[i] != ')'; ++i) {
        suffix += patterns[i] == '[' ? patterns[i + 1] : patterns[i];
        if (patterns[i] == '[')
            i = patterns.indexOf(']', i);
    }
    return suffix;
}

// The toolkit's dialog reads double quotes in the typed name as a list of names ("a" "b"), which a dialog
// for one file must not: `a "quoted" name.sub` would save to a file named `quoted`. This one takes the
// name typed as it stands when it holds a quote, asking before it replaces a file as the toolkit does.
class OneFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The name typed with a quote in it, when the user accepted one.
    const std::optional<QString>& Typed() const { return typed_; }

    void accept() override {
        const auto* field = findChild<QLineEdit*>("fileNameEdit");
        const QString text = field ? field->text() : QString();
        if (!text.contains('"')) {
            QFileDialog::accept();
            return;
        }
        const QString path = directory().absoluteFilePath(text);
        if (acceptMode() == AcceptSave && QFileInfo::exists(path) &&
            QMessageBox::warning(
                this, windowTitle(),
                QString("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        typed_ = path;
        QDialog::accept();
    }

private:
    std::optional<QString> typed_;
};

} // namespace

std::optional<std::string> RunQtFileDialog(const DialogRequest& request) {
    OneFileDialog dialog(request.parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // Saving with a choice of types: the name takes the chosen type's extension when it has none of the
    // types' own. Choosing a type gives the name in the field that type's pattern as its extension (the
    // dialog's own doing, "*.[sS][rR][tT]" as "[sS][rR][tT]"), which becomes the plain extension here.
    const bool choosesType = request.save && filters.size() > 1;
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || (!dialog.Typed() && dialog.selectedFiles().isEmpty()))
        return std::nullopt;
    QString chosen = dialog.Typed().value_or(dialog.selectedFiles().value(0));
    if (choosesType) {
        const QFileInfo info(chosen);
        const QString typeSuffix = FilterSuffix(dialog.selectedNameFilter());
        bool known = false;
        for (const QString& filter : filters)
            known |= info.suffix().compare(FilterSuffix(filter), Qt::CaseInsensitive) == 0;
        if (info.suffix().startsWith('['))
            chosen = info.dir().filePath(info.completeBaseName() + "." + typeSuffix);
        else if (!known)
            chosen += "." + typeSuffix;
    }
    return chosen.toStdString();
}

bool FileDialog::Execute(QWidget* parent, const DialogRunner& runner) {
    const auto chosen = runner(DialogRequest{save_, Filter, FileName, parent});
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

} // namespace framequill
