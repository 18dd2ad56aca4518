// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QLabel>

namespace kardovia {

// The record-number label (lblNum): its text black on pure white whatever the palette, inside
// a single thin border. A screen reader hears the text as the label's value.
class RecordLabel : public QLabel {
    Q_OBJECT

  public:
    explicit RecordLabel(QWidget* parent);

    // Shows text and tells assistive tools that the value changed.
    void showText(const QString& text);
};

} // namespace kardovia
