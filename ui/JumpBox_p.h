// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QLineEdit>

namespace kardovia {

// The jump box: a line edit that lets through only digits and Backspace of what is typed,
// and selects its whole text whenever it receives the focus so the next digit replaces it.
// Keys that type nothing (cursor keys, Delete, Home, End), editing shortcuts and pasted text
// are not filtered. Enter is refused too, unless the box is told to jump on it.
class JumpBox : public QLineEdit {
    Q_OBJECT

  public:
    explicit JumpBox(QWidget* parent = nullptr);

    // Whether a typed character reaches the box: the digits and Backspace.
    [[nodiscard]] static bool passes(QChar typed) noexcept;

    // Whether Enter is taken as the request to jump (enterPressed()) rather than refused as a
    // character that is not a digit; refused unless set.
    void setEnterJumps(bool jumps) noexcept { enterJumps_ = jumps; }

  Q_SIGNALS:
    // Once for every typed character the box dropped.
    void characterRejected();
    // Enter or Return was pressed in a box that jumps on Enter.
    void enterPressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    // Drops the characters of typed that fail and inserts the digits; returns whether any failed.
    bool rejectTyped(const QString& typed);

    bool enterJumps_ = false;
};

} // namespace kardovia
