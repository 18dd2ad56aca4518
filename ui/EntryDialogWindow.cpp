#include "ui/EntryDialogWindow_p.h"

#include "control/Navigator_p.h"
#include "ground/Ports.h"
#include "ui/ClickGuard_p.h"
#include "ui/EntryDialog_p.h"
#include "ui/QtText_p.h"
#include "ui/Twips_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <vector>

namespace kardovia {

namespace {

constexpr int kButtonsLeft = 4500; // twips
constexpr int kRowsRight = 1020 + 3255;
constexpr int kRowGap = 30; // between a row and the one above it

// Moves `element` below `above`: same Left, at above's Top + Height + 30 twips.
void placeBelow(QWidget& element, const QWidget& above)
{
    element.move(above.x(), above.y() + above.height() + pixels(kRowGap));
}

QPushButton* makeButton(const QString& caption, int index, int top, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("cmdOKCancel_%1").arg(index));
    button->setGeometry(twipsRect(4500, top, 1215, 315));
    return button;
}

} // namespace

EntryDialogWindow::EntryDialogWindow(EntryDialog& dialog, Navigator& navigator)
    : dialog_(dialog), navigator_(navigator), entry_(navigator.openEntry(dialog.mode, dialog.record))
{
    setObjectName(QStringLiteral("frmAdd"));
    setWindowTitle(QCoreApplication::translate("Kardovia", "Добавление записи"));
    // No control box: a title, but no system menu and no minimise, maximise or close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(kDesignedClientSize);

    // Made in their tab order: ОК, Отмена, then the first field's row.
    ok_ = makeButton(QCoreApplication::translate("Kardovia", "ОК"), 0, 60, this);
    QPushButton* cancel = makeButton(QCoreApplication::translate("Kardovia", "Отмена"), 1, 420, this);
    ok_->setDefault(true);

    // Everything left of the buttons. It takes no focus itself, so that the tab order runs
    // from the buttons straight to the text boxes.
    rowsArea_ = new QScrollArea(this);
    rowsArea_->setFrameShape(QFrame::NoFrame);
    rowsArea_->setFocusPolicy(Qt::NoFocus);
    rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsArea_->setGeometry(0, 0, pixels(kButtonsLeft), kDesignedClientSize.height());
    rows_ = new QWidget;
    rows_->resize(pixels(kRowsRight), kDesignedClientSize.height());
    rowsArea_->setWidget(rows_);
    connect(rowsArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInView(); });

    auto* label = new QLabel(fieldCaption(0), rows_);
    label->setObjectName(QStringLiteral("lblField_0"));
    label->setGeometry(twipsRect(60, 60, 795, 315));
    labels_.push_back(label);

    auto* box = new QLineEdit(rows_);
    box->setObjectName(QStringLiteral("txtField_0"));
    box->setMaxLength(std::numeric_limits<int>::max()); // a cell may be longer than a line edit's default
    box->setGeometry(twipsRect(1020, 60, 3255, 315));
    label->setBuddy(box); // a screen reader names the box by its label: "Поле 1"
    box->setEnabled(navigator_.fieldEditable(1));
    textBoxes_.push_back(box);

    setTabOrder(ok_, cancel);
    setTabOrder(cancel, box);

    connect(ok_, &QPushButton::clicked, this, [this] { buttonClicked(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { buttonClicked(1); });
}

EntryDialogWindow::~EntryDialogWindow() = default;

QString EntryDialogWindow::fieldCaption(int k) const
{
    const std::u16string own = navigator_.fieldLabel(k + 1);
    return own.empty() ? QCoreApplication::translate("Kardovia", "Поле %1").arg(k + 1) : toQString(own);
}

void EntryDialogWindow::planRows(int fields, std::vector<QString> texts, int outerHeight)
{
    rowCount_ = std::max(fields, 1);
    texts_ = std::move(texts);
    // The rows area holds every row from the start, made or not, so that it scrolls as far.
    const QWidget* first = labels_.front();
    rows_->resize(rows_->width(),
                  first->y() + (rowCount_ - 1) * (first->height() + pixels(kRowGap)) + first->height() + pixels(60));
    outerHeight_ = outerHeight;
    applyOuterHeight();
}

QLabel* EntryDialogWindow::label(int k)
{
    makeRowsThrough(k);
    return labels_.at(static_cast<std::size_t>(k));
}

QLineEdit* EntryDialogWindow::textBox(int k)
{
    makeRowsThrough(k);
    return textBoxes_.at(static_cast<std::size_t>(k));
}

QLabel* EntryDialogWindow::addLabel()
{
    const QLabel* first = labels_.front();
    auto* label = new QLabel(rows_);
    label->setObjectName(QStringLiteral("lblField_%1").arg(labels_.size()));
    label->resize(first->size());
    label->setAlignment(first->alignment());
    label->hide();
    labels_.push_back(label);
    return label;
}

QLineEdit* EntryDialogWindow::addTextBox()
{
    const QLineEdit* first = textBoxes_.front();
    auto* box = new QLineEdit(rows_); // a new child joins the end of the tab order
    box->setObjectName(QStringLiteral("txtField_%1").arg(textBoxes_.size()));
    box->resize(first->size());
    box->setAlignment(first->alignment());
    box->setMaxLength(first->maxLength());
    box->hide();
    if (textBoxes_.size() < labels_.size()) { // named by its row's label, added just before it
        labels_[textBoxes_.size()]->setBuddy(box);
    }
    textBoxes_.push_back(box);
    return box;
}

// Rows are made in field order, so that the order they were made in is their tab order.
void EntryDialogWindow::makeRowsThrough(int k)
{
    for (int next = madeRowCount(); next <= k && next < rowCount_; ++next) {
        QLabel* label = addLabel();
        placeBelow(*label, *labels_[static_cast<std::size_t>(next - 1)]);
        label->setText(fieldCaption(next));
        label->setVisible(true);

        QLineEdit* box = addTextBox();
        placeBelow(*box, *textBoxes_[static_cast<std::size_t>(next - 1)]);
        if (static_cast<std::size_t>(next) < texts_.size()) {
            box->setText(texts_[static_cast<std::size_t>(next)]);
        }
        box->setEnabled(navigator_.fieldEditable(next + 1));
        box->setVisible(true);
    }
}

void EntryDialogWindow::makeRowsInView()
{
    const QWidget* first = labels_.front();
    const int bottom = rowsArea_->verticalScrollBar()->value() + 2 * rowsArea_->height();
    makeRowsThrough((bottom - first->y()) / (first->height() + pixels(kRowGap)));
}

// Tabbing on from the last row made goes on to the next field, and tabbing back from ОК goes
// round to the last field: both rows are made first. The box that takes the focus is
// scrolled into view whole, with the designed margin of 60 twips.
bool EntryDialogWindow::focusNextPrevChild(bool next)
{
    QWidget* focused = focusWidget();
    if (next && focused != nullptr && isLastTypableRow(focused)) {
        // The rows after it that take no typing are passed over, up to the next one that does.
        do {
            makeRowsThrough(madeRowCount());
        } while (madeRowCount() < rowCount_ && !textBoxes_.back()->isEnabled());
    } else if (!next && focused == ok_) {
        makeRowsThrough(rowCount_ - 1);
    }
    if (!QDialog::focusNextPrevChild(next)) {
        return false;
    }
    if (QWidget* box = focusWidget(); box != nullptr && box->parentWidget() == rows_) {
        QScrollBar* bar = rowsArea_->verticalScrollBar();
        const int margin = pixels(60);
        const int view = rowsArea_->viewport()->height();
        if (box->y() - margin < bar->value()) {
            bar->setValue(box->y() - margin);
        } else if (box->y() + box->height() + margin > bar->value() + view) {
            bar->setValue(box->y() + box->height() + margin - view);
        }
    }
    return true;
}

bool EntryDialogWindow::isLastTypableRow(const QWidget* focused) const
{
    const auto at = std::find(textBoxes_.begin(), textBoxes_.end(), focused);
    return at != textBoxes_.end() &&
           std::none_of(at + 1, textBoxes_.end(), [](const QLineEdit* box) { return box->isEnabled(); });
}

void EntryDialogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitToFrame();
    if (navigator_.focusesFirstField()) {
        for (int k = 0; k < rowCount_; ++k) {
            if (navigator_.fieldEditable(k + 1)) {
                textBox(k)->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    ok_->setFocus(Qt::OtherFocusReason);
}

// A window manager frames the window only once it is mapped, and reports the frame by the
// time the window is first activated: the height and the centring are made again the one
// time the frame turns out different.
bool EntryDialogWindow::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && frameHeight() != fittedFrame_) {
        fitToFrame();
    }
    return handled;
}

void EntryDialogWindow::fitToFrame()
{
    fittedFrame_ = frameHeight();
    applyOuterHeight();
    if (const QScreen* shown = screen(); shown != nullptr) {
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

int EntryDialogWindow::frameHeight() const
{
    return frameGeometry().height() - geometry().height();
}

void EntryDialogWindow::buttonClicked(int index)
{
    if (index != 0) {
        done(QDialog::Rejected);
        return;
    }
    bool committed = false;
    runClick(navigator_.site(), [&] { committed = commitTexts(); });
    if (!committed && navigator_.keepsEntryOnRefusal()) {
        return; // what was typed stays, for the user to mend or cancel
    }
    done(committed ? QDialog::Accepted : Refused);
}

bool EntryDialogWindow::commitTexts()
{
    std::vector<std::u16string> texts;
    texts.reserve(static_cast<std::size_t>(rowCount()));
    for (int j = 0; j < rowCount(); ++j) {
        if (j < madeRowCount()) {
            texts.push_back(toU16(textBoxes_[static_cast<std::size_t>(j)]->text()));
        } else {
            texts.push_back(static_cast<std::size_t>(j) < texts_.size() ? toU16(texts_[static_cast<std::size_t>(j)])
                                                                        : std::u16string());
        }
    }
    return entry_->commit(texts);
}

// The designed height while the screen can show it; otherwise the screen's available height,
// the rows scrolling within it.
void EntryDialogWindow::applyOuterHeight()
{
    if (outerHeight_ <= 0) {
        return;
    }
    const QScreen* shown = screen();
    const int available = shown != nullptr ? shown->availableGeometry().height() : outerHeight_;
    const bool fits = outerHeight_ <= available;
    rowsArea_->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    resize(width(), std::min(outerHeight_, available) - frameHeight());
    if (fits) {
        makeRowsThrough(rowCount_ - 1);
    } else {
        makeRowsInView();
    }
}

void EntryDialogWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    rowsArea_->resize(rowsArea_->width(), height());
    makeRowsInView();
}

} // namespace kardovia
