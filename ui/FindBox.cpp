/*
 * Lays out the search bar and turns the user's actions in it into signals; it does no searching or
 * filtering itself. The owner answers those signals by reading text(), column() and yoAsYe(), and
 * reports back through showNotice() and showFilterHeld(). Setting the text, column or check box
 * from code sends none of the box's own signals, so an owner can restore a state without starting
 * a search.
 */
#include "ui/FindBox_p.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kardovia {

FindBox::FindBox(QWidget* parent)
    : QWidget(parent), text_(new QLineEdit(this)), columns_(new QComboBox(this)), yo_(new QCheckBox(this)),
      previous_(new QToolButton(this)), next_(new QToolButton(this)), notice_(new QLabel(this)),
      clearFilter_(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBox"));
    text_->setObjectName(QStringLiteral("txtFind"));
    text_->setPlaceholderText(QCoreApplication::translate("Kardovia", "Найти"));
    text_->setAccessibleName(QCoreApplication::translate("Kardovia", "Текст для поиска"));
    text_->setClearButtonEnabled(true);
    columns_->setObjectName(QStringLiteral("cboFindField"));
    columns_->setAccessibleName(QCoreApplication::translate("Kardovia", "Поле для поиска"));
    yo_->setObjectName(QStringLiteral("chkFindYo"));
    yo_->setText(QCoreApplication::translate("Kardovia", "Ё как Е"));
    previous_->setObjectName(QStringLiteral("cmdFindPrevious"));
    previous_->setText(QStringLiteral("▲"));
    previous_->setToolTip(QCoreApplication::translate("Kardovia", "Найти предыдущее"));
    previous_->setAccessibleName(previous_->toolTip());
    next_->setObjectName(QStringLiteral("cmdFindNext"));
    next_->setText(QStringLiteral("▼"));
    next_->setToolTip(QCoreApplication::translate("Kardovia", "Найти следующее"));
    next_->setAccessibleName(next_->toolTip());
    notice_->setObjectName(QStringLiteral("lblFindNotice"));
    clearFilter_->setObjectName(QStringLiteral("cmdClearFilter"));
    clearFilter_->setText(QCoreApplication::translate("Kardovia", "Снять фильтр"));
    clearFilter_->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(text_, 3);
    layout->addWidget(columns_, 2);
    layout->addWidget(yo_);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(notice_, 2);
    layout->addWidget(clearFilter_);
    // Gives the list its entry for all fields before a model is known.
    showColumns(nullptr);

    // textEdited, unlike textChanged, is not sent for setText().
    connect(text_, &QLineEdit::textEdited, this, &FindBox::typed);
    connect(text_, &QLineEdit::returnPressed, this, [this] {
        // Enter finds forward, Shift+Enter back.
        if ((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0) {
            emit previousAsked();
        } else {
            emit nextAsked();
        }
    });
    connect(next_, &QToolButton::clicked, this, &FindBox::nextAsked);
    connect(previous_, &QToolButton::clicked, this, &FindBox::previousAsked);
    // activated is sent for the user's choice alone, so refilling the list or calling setColumn()
    // stays quiet.
    connect(columns_, &QComboBox::activated, this, &FindBox::settingsChanged);
    connect(yo_, &QCheckBox::toggled, this, &FindBox::settingsChanged);
    connect(clearFilter_, &QToolButton::clicked, this, &FindBox::clearFilterAsked);
}

void FindBox::showColumns(const QAbstractItemModel* model)
{
    // Read before clear() loses it. The choice is kept by number: with column 5 chosen, a model of
    // 3 columns falls back to -1, a model of 8 keeps 5.
    const int chosen = column();
    columns_->clear();
    columns_->addItem(QCoreApplication::translate("Kardovia", "Во всех полях"), -1);
    const int count = model != nullptr ? model->columnCount() : 0;
    for (int c = 0; c < count; ++c) {
        columns_->addItem(model->headerData(c, Qt::Horizontal).toString(), c);
    }
    setColumn(chosen < count ? chosen : -1);
}

void FindBox::setText(const QString& text)
{
    text_->setText(text);
}

QString FindBox::text() const
{
    return text_->text();
}

void FindBox::setColumn(int column)
{
    // Looked up by the stored number, as the entry for all fields shifts the positions by one:
    // column 0 is at index 1. An unknown column selects index 0.
    const int index = columns_->findData(column);
    columns_->setCurrentIndex(index >= 0 ? index : 0);
}

int FindBox::column() const
{
    // The list is still empty when the constructor first calls showColumns(); without the test,
    // the missing data would read as column 0.
    return columns_->count() > 0 ? columns_->currentData().toInt() : -1;
}

void FindBox::setYoAsYe(bool yoAsYe)
{
    // toggled is sent for changes from code too, so it has to be blocked here to keep
    // settingsChanged() for the user.
    const QSignalBlocker quiet(yo_);
    yo_->setChecked(yoAsYe);
}

bool FindBox::yoAsYe() const
{
    return yo_->isChecked();
}

void FindBox::showNotice(const QString& notice)
{
    notice_->setText(notice);
}

QString FindBox::notice() const
{
    return notice_->text();
}

void FindBox::showFilterHeld(bool held)
{
    clearFilter_->setVisible(held);
}

void FindBox::focusText()
{
    text_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it.
    text_->selectAll();
}

} // namespace kardovia
