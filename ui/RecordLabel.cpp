#include "ui/RecordLabel_p.h"

#include <QAccessible>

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
    QAccessibleValueChangeEvent changed(this, text);
    QAccessible::updateAccessibility(&changed);
}

} // namespace kardovia
