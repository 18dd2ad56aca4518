// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace kardovia {

class JumpBox;
class Navigator;
class RecordLabel;

// The control's one row of ten elements at their designed places: four move buttons, the
// record-number label, the jump button and box, and the add, edit and delete buttons. It
// holds no data; every click becomes a call of the navigator's operations, and an error
// that a click raises is shown to the user rather than handed on.
class NavigationBar : public QWidget {
    Q_OBJECT

  public:
    // The bar's designed size in logical pixels (5850 x 405 twips).
    static constexpr QSize kDesignedSize{390, 27};

    NavigationBar(Navigator& navigator, QWidget* parent);

    void showLabelText(const QString& text);
    // Shorter texts the label draws where its text does not fit (see RecordLabel).
    void showLabelShortForms(const QStringList& forms);
    // The label's text, already in the user's language, and its shorter forms at once.
    void showLabelText(const QString& text, const QStringList& shortForms);
    void showJumpText(const QString& text);

    // The height of cmdMove_0, which the control's height follows.
    [[nodiscard]] int moveButtonHeight() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void fitButtonGlyphs();
    // The one click handler of the cmdMove array: 0 first, 1 previous, 2 next, 3 last, 4 jump.
    void moveClicked(int index);
    void addClicked();
    void editClicked();
    void deleteClicked();

    Navigator& navigator_;
    QButtonGroup* moveButtons_;
    RecordLabel* label_;
    JumpBox* jumpBox_;
    std::vector<QAbstractButton*> buttons_; // the eight buttons, left to right
};

} // namespace kardovia
