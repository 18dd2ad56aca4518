#pragma once

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kardovia {

class EntryDialog;
class Site;

// The window of the record entry dialog (frmAdd), built from its designed layout: ОК and
// Отмена on the right, one labelled text box per field on the left. It lives for one opening
// only. ОК writes the typed texts straight into the shared table; either button closes it.
class EntryDialogWindow : public QDialog {
    Q_OBJECT

  public:
    // The designed client area (5820 x 900 twips) in logical pixels.
    static constexpr QSize kDesignedClientSize{388, 60};
    // How a window closes when ОК could not store the record (besides Accepted and Rejected).
    static constexpr int Refused = 2;

    // dialog: the thread's dialog object, whose mode and target record the ОК click reads.
    // site: the opening control's site, which shows what goes wrong inside a click.
    EntryDialogWindow(EntryDialog& dialog, Site& site);

    // Field rows: element k of lblField and txtField belongs to field k + 1.
    [[nodiscard]] int rowCount() const noexcept { return static_cast<int>(labels_.size()); }
    [[nodiscard]] QLabel* label(int k) const { return labels_.at(static_cast<std::size_t>(k)); }
    [[nodiscard]] QLineEdit* textBox(int k) const { return textBoxes_.at(static_cast<std::size_t>(k)); }

    // Add the next element of an array as a hidden copy of its element 0.
    QLabel* addLabel();
    QLineEdit* addTextBox();

    // The height of the whole window, title bar and frame included, where the window system
    // reports a frame.
    void setOuterHeight(int height);

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // The one click handler of the cmdOKCancel array: 0 ОК, 1 Отмена.
    void buttonClicked(int index);
    // Writes the typed texts into the table; false when it refused or failed and wrote nothing.
    [[nodiscard]] bool commitTexts();
    void applyOuterHeight();
    // The outer height and the centring, allowing for the frame as the window system reports it.
    void fitToFrame();
    [[nodiscard]] int frameHeight() const;

    EntryDialog& dialog_;
    Site& site_;
    QPushButton* ok_;
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> textBoxes_;
    int outerHeight_ = 0;
    int fittedFrame_ = -1; // the frame height the window was last fitted to
};

} // namespace kardovia
