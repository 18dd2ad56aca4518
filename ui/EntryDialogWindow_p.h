// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QDialog>

#include <memory>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace kardovia {

class EntryDialog;
class Navigator;
class PendingEntry;

// The window of the record entry dialog (frmAdd), built from its designed layout: ОК and
// Отмена on the right, one labelled text box per field on the left. It lives for one opening
// only. ОК commits the typed texts through the navigator's entry; either button closes it.
//
// The rows lie in an area of their own. While the window fits the screen's available height,
// every row is made at once and nothing scrolls. A window that would be taller takes the
// available height instead, the buttons staying where they are and the rows scrolling; its
// rows are then made in field order as far as they are needed (scrolled into view, tabbed
// into, or asked for by number), and a row not yet made stores the text it would have shown.
//
// A navigator over a model may keep fields from typing (shown disabled, with their values), put
// the focus in the first field that takes typing, and keep the window open when ОК could not
// store the record; a table's control does none of these.
//
// Other controls may change the table while the window is open. The entry follows an edit's
// record as records before it come and go, and ОК refuses once the record is gone or the table
// was replaced; an add refuses once the table has another number of fields than it has rows.
class EntryDialogWindow : public QDialog {
    Q_OBJECT

  public:
    // The designed client area (5820 x 900 twips) in logical pixels.
    static constexpr QSize kDesignedClientSize{388, 60};
    // How a window closes when ОК could not store the record (besides Accepted and Rejected).
    static constexpr int Refused = 2;

    // dialog: the thread's dialog object, whose mode and target record the ОК click reads.
    // navigator: the opening control's, whose entry the ОК click commits and whose site shows
    // what goes wrong inside a click.
    EntryDialogWindow(EntryDialog& dialog, Navigator& navigator);
    ~EntryDialogWindow() override;

    // Plans rows 1 to fields - 1 below the designed first one: row k is a copy of the first,
    // 30 twips below row k - 1, its label "Поле k + 1" and its box starting with texts[k]
    // (empty when there are no texts). Then sets the window's outer height (in pixels) to
    // the bottom of the last label plus 480 twips, or the screen's available height when
    // that is less.
    void planRows(int fields, std::vector<QString> texts, int outerHeight);

    // Field rows: element k of lblField and txtField belongs to field k + 1. Asking for a row
    // makes it, and every row before it, if it has not been made yet.
    [[nodiscard]] int rowCount() const noexcept { return rowCount_; }
    [[nodiscard]] int madeRowCount() const noexcept { return static_cast<int>(labels_.size()); }
    [[nodiscard]] QLabel* label(int k);
    [[nodiscard]] QLineEdit* textBox(int k);

    // The area the rows lie in, which scrolls when they do not fit.
    [[nodiscard]] QScrollArea* rowsArea() const noexcept { return rowsArea_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // Adds the next element of an array as a hidden copy of its element 0.
    QLabel* addLabel();
    QLineEdit* addTextBox();
    // Makes the rows up to and including row k.
    void makeRowsThrough(int k);
    // Whether `focused` is a field's box with no box made after it that takes typing.
    [[nodiscard]] bool isLastTypableRow(const QWidget* focused) const;
    // Makes the rows that the view shows, and those of one more view below it.
    void makeRowsInView();
    // The one click handler of the cmdOKCancel array: 0 ОК, 1 Отмена.
    void buttonClicked(int index);
    // Commits the typed texts; false when it refused or failed and wrote nothing.
    [[nodiscard]] bool commitTexts();
    // The label of row k: the navigator's name for the field, or "Поле k + 1".
    [[nodiscard]] QString fieldCaption(int k) const;
    void applyOuterHeight();
    // The outer height and the centring, allowing for the frame as the window system reports it.
    void fitToFrame();
    [[nodiscard]] int frameHeight() const;

    EntryDialog& dialog_;
    Navigator& navigator_;
    std::unique_ptr<PendingEntry> entry_; // keeps record on the edited record
    QPushButton* ok_;
    QScrollArea* rowsArea_;
    QWidget* rows_; // the parent of every label and text box
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> textBoxes_;
    int rowCount_ = 1;
    std::vector<QString> texts_; // what each row's box starts with; none: all empty
    int outerHeight_ = 0;
    int fittedFrame_ = -1; // the frame height the window was last fitted to
};

} // namespace kardovia
