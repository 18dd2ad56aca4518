#include "ui/RecordLabel_p.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace kardovia {

RecordLabel::RecordLabel(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    // Both set, so that neither follows a dark palette: the text would turn white on white.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 255));
    colours.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(colours);
}

void RecordLabel::showText(const QString& text)
{
    if (text == this->text()) {
        return;
    }
    setText(text);
    updateToolTip();
    QAccessibleValueChangeEvent changed(this, text);
    QAccessible::updateAccessibility(&changed);
}

void RecordLabel::setShortForms(QStringList forms)
{
    if (forms == shortForms_) {
        return;
    }
    shortForms_ = std::move(forms);
    updateToolTip();
    update();
}

// The room QLabel leaves for its text inside the border: the contents less its indent, which
// with a frame is half an "x" on either side.
bool RecordLabel::fits(const QString& text) const
{
    const int side = indent() >= 0 ? indent() : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0);
    return fontMetrics().horizontalAdvance(text) <= contentsRect().width() - 2 * side;
}

QString RecordLabel::shownText() const
{
    if (shortForms_.isEmpty() || fits(text())) {
        return text();
    }
    for (const QString& form : shortForms_) {
        if (fits(form)) {
            return form;
        }
    }
    return shortForms_.back();
}

void RecordLabel::updateToolTip()
{
    if (!shortForms_.isEmpty()) {
        setToolTip(shownText() == text() ? QString() : text());
    }
}

void RecordLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int indent = fontMetrics().horizontalAdvance(u'x') / 2;
    style()->drawItemText(&painter, contentsRect().adjusted(indent, 0, -indent, 0), int(alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

void RecordLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void RecordLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateToolTip();
    }
}

} // namespace kardovia
