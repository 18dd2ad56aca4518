#include "ui/EntryDialogWindow.h"

#include "ground/Ports.h"
#include "store/RecordTable.h"
#include "store/TableObserver.h"
#include "ui/ClickGuard.h"
#include "ui/EntryDialog.h"
#include "ui/QtText.h"
#include "ui/Twips.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <QPushButton>
#include <QScreen>
#include <limits>
#include <vector>

namespace kardovia {

namespace {

constexpr Integer kAppend = -1;
constexpr Integer kOverwrite = 0;

QPushButton* makeButton(const QString& caption, int index, int top, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("cmdOKCancel_%1").arg(index));
    button->setGeometry(twipsRect(4500, top, 1215, 315));
    return button;
}

} // namespace

EntryDialogWindow::EntryDialogWindow(EntryDialog& dialog, Site& site) : dialog_(dialog), site_(site)
{
    setObjectName(QStringLiteral("frmAdd"));
    setWindowTitle(QStringLiteral("Добавление записи"));
    // No control box: a title, but no system menu and no minimise, maximise or close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(kDesignedClientSize);

    // Made in their tab order: ОК, Отмена, then the first field's row.
    ok_ = makeButton(QStringLiteral("ОК"), 0, 60, this);
    QPushButton* cancel = makeButton(QStringLiteral("Отмена"), 1, 420, this);
    ok_->setDefault(true);

    auto* label = new QLabel(QStringLiteral("Поле 1"), this);
    label->setObjectName(QStringLiteral("lblField_0"));
    label->setGeometry(twipsRect(60, 60, 795, 315));
    labels_.push_back(label);

    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("txtField_0"));
    box->setMaxLength(std::numeric_limits<int>::max()); // a cell may be longer than a line edit's default
    box->setGeometry(twipsRect(1020, 60, 3255, 315));
    label->setBuddy(box); // a screen reader names the box by its label: "Поле 1"
    textBoxes_.push_back(box);

    setTabOrder(ok_, cancel);
    setTabOrder(cancel, box);

    connect(ok_, &QPushButton::clicked, this, [this] { buttonClicked(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { buttonClicked(1); });
}

QLabel* EntryDialogWindow::addLabel()
{
    const QLabel* first = labels_.front();
    auto* label = new QLabel(this);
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
    auto* box = new QLineEdit(this); // a new child joins the end of the tab order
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

void EntryDialogWindow::setOuterHeight(int height)
{
    outerHeight_ = height;
    applyOuterHeight();
}

void EntryDialogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitToFrame();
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
    runClick(site_, [&] { committed = commitTexts(); });
    done(committed ? QDialog::Accepted : Refused);
}

bool EntryDialogWindow::commitTexts()
{
    RecordTable& table = sharedTable();
    if (dialog_.AddEdit == kAppend && table.nRecords == kIntegerMax) {
        (void)site_.messageBox(u"В таблице уже 32767 записей!\r\nЗапись не добавлена!", MessageStyle::Exclamation,
                               kErrorTitle);
        return false;
    }
    if (dialog_.AddEdit != kAppend && dialog_.AddEdit != kOverwrite) {
        return true;
    }
    std::vector<std::u16string> texts;
    for (int j = 0; j < rowCount(); ++j) {
        texts.push_back(toU16(textBox(j)->text()));
    }
    if (dialog_.AddEdit == kAppend) {
        table.appendRecord(texts);
        announceTableChange({TableChange::Kind::RecordsInserted, table.nRecords, table.nRecords});
    } else {
        table.overwriteRecord(dialog_.CurPos, texts);
        announceTableChange({TableChange::Kind::CellsChanged, dialog_.CurPos, dialog_.CurPos, 1, rowCount()});
    }
    return true;
}

void EntryDialogWindow::applyOuterHeight()
{
    if (outerHeight_ > 0) {
        resize(width(), outerHeight_ - frameHeight());
    }
}

} // namespace kardovia
