// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ui/UiFonts_p.h"

#include <QLabel>

#include <memory>

namespace kardovia {

// The record-number label (lblNum): its text black on pure white whatever the palette, inside
// a single thin border. A screen reader hears the text as the label's value.
class RecordLabel : public QLabel {
    Q_OBJECT

  public:
    explicit RecordLabel(QWidget* parent);

    // Shows text and tells assistive tools that the value changed.
    void showText(const QString& text);

    // Shorter texts to draw, in order, where the text does not fit inside the border (a model
    // navigator's "№ 5 из 25" for "Запись № 5 из 25"); the text itself stays the label's text,
    // what a screen reader hears, and, while a shorter one is drawn, its tooltip. None unless set.
    void setShortForms(QStringList forms);
    // Shows `text` with its shorter `forms`.
    void showText(const QString& text, QStringList forms);
    // What is drawn: the text where it fits, otherwise the first short form that fits, or the
    // shortest, drawn cut to the room with an ellipsis where even it does not fit.
    [[nodiscard]] QString shownText() const;

    // The label of a form's bar: the width it asks of a layout is that of `sample` in its font
    // (a full text of the numbers the form expects); unset, QLabel's own.
    void setRoomFor(const QString& sample);
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The width the text has inside the border and the indent.
    [[nodiscard]] int room() const;
    [[nodiscard]] bool fits(const QString& text) const;
    [[nodiscard]] QString measureShownText() const;
    void updateToolTip();

    QStringList shortForms_;
    QString roomFor_;
    // What shownText() last found, for which text and width.
    mutable QString shown_;
    mutable QString shownFor_;
    mutable int shownWidth_ = -1;
    mutable bool shownValid_ = false;
    // The characters' advances in the label's font, shared with every label of that font, and
    // the font database's change count when they were taken.
    mutable std::shared_ptr<GlyphAdvances> advances_;
    mutable int advancesGeneration_ = -1;
};

} // namespace kardovia
