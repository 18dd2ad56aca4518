// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QWidget>

#include <functional>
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

    // The bar of a form (a model navigator's; never a KardoWidget's): the elements in a row that
    // takes the bar's width, the label stretching over what the others leave, every element as
    // high as the bar's font asks, the label and the jump box in the bar's font, and three more
    // buttons (save, cancel, refresh) hidden until shown. Made once; the designed bar until then.
    enum Element { First, Previous, Next, Last, Jump, Add, Edit, Delete, Save, Cancel, Refresh, ElementCount };
    void fitForm();
    [[nodiscard]] bool fitsForm() const noexcept { return fitsForm_; }
    // The button of `element`; null for Save, Cancel and Refresh before fitForm().
    [[nodiscard]] QAbstractButton* button(Element element) const;
    // Where the clicks go instead of the navigator's operations (and Enter in the jump box, as
    // the jump button): a host that may refuse them. Unset, the operations run at once.
    void setTrigger(std::function<void(Element)> trigger) { trigger_ = std::move(trigger); }
    // What the element does, at once.
    void perform(Element element);
    // The height of a form's bar: its elements' height at the bar's font.
    [[nodiscard]] int formHeight() const noexcept { return formHeight_; }

  Q_SIGNALS:
    // A form's bar took a new height, following its font.
    void formHeightChanged();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void fitButtonGlyphs();
    // Sizes the elements of a form's bar to its font.
    void sizeToFont();
    void click(Element element);
    // The one click handler of the cmdMove array: 0 first, 1 previous, 2 next, 3 last, 4 jump.
    void moveClicked(int index);
    void addClicked();
    void editClicked();
    void deleteClicked();

    Navigator& navigator_;
    QButtonGroup* moveButtons_;
    RecordLabel* label_;
    JumpBox* jumpBox_;
    std::vector<QAbstractButton*> buttons_; // the eight buttons, left to right (eleven in a form)
    std::function<void(Element)> trigger_;
    bool fitsForm_ = false;
    int formHeight_ = 0;
};

} // namespace kardovia
