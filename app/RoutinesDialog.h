#pragma once
// The Routines dialog: the routines added from outside, listed, added and
// taken out while the program runs. A sequence is written (or opened, or
// started from a built-in one) in an editor, assembled and checked; a
// library function is chosen from the names its library exports and
// checked. What passes goes into the window's registry, so that the radio
// groups, the passes, the benchmark runs and the accuracy check take it as
// they take a built-in. The dialog does not block the window, and the
// assembler and the check, which take up to seconds, run in the background.
// Nothing is kept when the program ends: a sequence saved as a file is given
// to --sequence next time.
#include "outside/SequenceFile.h"
#include "variants/RoutineRegistry.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

// One line of what the assembler, the linker or the check said about a
// sequence, and the line of the body it names (0 for none).
struct TSequenceMessage {
    int Line = 0;
    QString Text;
};

// The lines of an error about the body that the messages call `shownName`;
// "Mine:6: Error: no such instruction: `fsqr'" names line 6.
std::vector<TSequenceMessage> SequenceMessages(const QString& error, const QString& shownName);

// The precision a library function's name suggests: acosf and acosf32
// Single, acosl and acosf64x Extended, acos, acosf64 and acosf32x Double;
// none for a name without acos, or for _Float128's acosf128.
std::optional<TPrecision> SymbolPrecision(const QString& symbol);

class TRoutinesDialog : public QDialog {
    Q_OBJECT

public:
    // Adds to `routines` and takes from it; it must outlive the dialog.
    explicit TRoutinesDialog(TRoutineRegistry& routines, QWidget* parent = nullptr);
    ~TRoutinesDialog() override;

    // Whether an assembly or a check runs in the background.
    bool IsBusy() const;

    // The editor's text read from a file, or written to one (the Open and
    // Save buttons ask for the file first). False, with the reason among
    // the messages, when the file cannot be used.
    bool OpenSequenceFile(const QString& path);
    bool SaveSequenceFile(const QString& path);
    // The file the editor's text was opened from or saved to last; "" for
    // a text that is no file's.
    QString SequenceFile() const { return sequenceFile_; }
    // Whether the editor holds text of the user's that is neither saved to
    // a file nor added as a routine: closing the program would lose it.
    bool HasUnsavedText() const;

public slots:
    // The list again, from the registry.
    void ShowRoutines();
    // The editor's text replaced by one of SequenceTemplates(); asks first
    // when the text has been edited.
    void UseTemplate(int index);
    void AssembleSequence();
    void AddSequence();
    void AddFunction();
    // Every arccos of the library in the field, as --library adds them.
    void AddLibrary();
    void RemoveSelected();
    void OpenSequenceClicked();
    void SaveSequenceClicked();
    void BrowseLibraryClicked();
    // The library's functions whose names contain acos, offered as symbols.
    void ShowLibrarySymbols();

signals:
    // A routine was added to the registry or taken out of it.
    void RoutinesChanged();
    // A background assembly or check ended, and its outcome is shown.
    void TaskFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class TTask { Assemble, AddSequence, AddFunction };
    struct TOutcome {
        std::vector<TRoutine> Routines;
        QString Error;
        // Said beside the routines added.
        QString Warning;
    };

    QWidget* MakeSequencePage();
    QWidget* MakeFunctionPage();
    outside::TSequenceText SequenceRequest() const;
    // The message that turns a routine of this name away before any work,
    // empty when none does: for a sequence a name the rule refuses or no
    // precision, for either a name the registry has in one of the precisions.
    QString SequenceNameProblem(const std::string& name, const std::vector<TPrecision>& precisions) const;
    QString ClashProblem(const std::string& name, const std::vector<TPrecision>& precisions) const;
    void StartSequenceTask(TTask task);
    void Start(TTask task, std::function<TOutcome()> work, const QString& what);
    void TaskEnded();
    void SetBusy(bool busy, const QString& what = {});
    // Puts routines into the registry, all or (on a clash) none, and says so.
    bool AddRoutines(const std::vector<TRoutine>& routines, QListWidget* messages);
    void ShowSequenceMessages(const QString& error);
    // The editor's cursor at the start of the line a message names; with
    // `edit`, the editor takes the focus too.
    void GoToMessageLine(QListWidgetItem* item, bool edit);
    // Whether the editor's text may be replaced: unedited, or the user says so.
    bool MayReplaceText(const QString& with);

    TRoutineRegistry& routines_;

    QTableWidget* table_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QTabWidget* tabs_ = nullptr;

    QComboBox* templateList_ = nullptr;
    int templateIndex_ = 0;  // the template the editor was last filled from
    QPlainTextEdit* editor_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QCheckBox* precisionBoxes_[PrecisionTable.size()] = {};
    QPushButton* assembleButton_ = nullptr;
    QPushButton* addSequenceButton_ = nullptr;
    QListWidget* sequenceMessages_ = nullptr;
    QString sequenceFile_;
    // The editor's text as last added to the registry.
    QString addedBody_;

    QLineEdit* libraryEdit_ = nullptr;
    QComboBox* symbolBox_ = nullptr;
    QLabel* symbolNote_ = nullptr;
    QComboBox* functionPrecision_ = nullptr;
    QLineEdit* functionNameEdit_ = nullptr;
    QPushButton* addFunctionButton_ = nullptr;
    QPushButton* addLibraryButton_ = nullptr;
    QListWidget* functionMessages_ = nullptr;

    QProgressBar* busyBar_ = nullptr;
    QLabel* status_ = nullptr;

    // The task running, what it was asked, and what Assemble made last:
    // Add takes those routines when nothing has changed since.
    QFutureWatcher<TOutcome> watcher_;
    TTask task_ = TTask::Assemble;
    outside::TSequenceText taskRequest_;
    std::optional<outside::TSequenceText> assembledRequest_;
    std::vector<TRoutine> assembled_;
};
