#include "ui/NavigationBar_p.h"

#include "control/Navigator_p.h"
#include "ground/Ports.h"
#include "ui/ClickGuard_p.h"
#include "ui/EntryDialog_p.h"
#include "ui/JumpBox_p.h"
#include "ui/QtText_p.h"
#include "ui/RecordLabel_p.h"
#include "ui/Translation_p.h"
#include "ui/Twips_p.h"
#include "ui/UiFonts_p.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

namespace kardovia {

namespace {

struct ButtonDesign {
    const char* name;
    const char16_t* caption;
    const char* tooltip;    // also the name a screen reader gives the button
    const char* whatItDoes; // what a screen reader describes it with
    int left;               // twips; every button stands at top 0 and is 375 x 375
};

constexpr int kButtonSize = 375;

constexpr ButtonDesign kMoveButtons[] = {
    {"cmdMove_0", u"<<", QT_TRANSLATE_NOOP("Kardovia", "К первой записи"),
     QT_TRANSLATE_NOOP("Kardovia", "Переходит к первой записи таблицы"), 60},
    {"cmdMove_1", u"<", QT_TRANSLATE_NOOP("Kardovia", "К предыдущей записи"),
     QT_TRANSLATE_NOOP("Kardovia", "Переходит на одну запись назад"), 420},
    {"cmdMove_2", u">", QT_TRANSLATE_NOOP("Kardovia", "К следующей записи"),
     QT_TRANSLATE_NOOP("Kardovia", "Переходит на одну запись вперёд"), 960},
    {"cmdMove_3", u">>", QT_TRANSLATE_NOOP("Kardovia", "К последней записи"),
     QT_TRANSLATE_NOOP("Kardovia", "Переходит к последней записи таблицы"), 1320},
    {"cmdMove_4", u"=>", QT_TRANSLATE_NOOP("Kardovia", "К записи № ..."),
     QT_TRANSLATE_NOOP("Kardovia", "Переходит к записи, номер которой набран в поле справа"), 3480},
};
constexpr ButtonDesign kRecordButtons[] = {
    {"cmdAdd", u"+", QT_TRANSLATE_NOOP("Kardovia", "Добавить запись"),
     QT_TRANSLATE_NOOP("Kardovia", "Открывает окно ввода новой записи в конец таблицы"), 4560},
    {"cmdEdit", u"\u2022", QT_TRANSLATE_NOOP("Kardovia", "Редактировать запись"),
     QT_TRANSLATE_NOOP("Kardovia", "Открывает окно с полями текущей записи для правки"), 4980},
    {"cmdDelete", u"\u2014", QT_TRANSLATE_NOOP("Kardovia", "Удалить запись"),
     QT_TRANSLATE_NOOP("Kardovia", "Удаляет текущую запись, спросив подтверждения"), 5400},
};

// Logical pixels of button face kept free on either side of a caption's ink, the frame
// included: with less, the glyphs touch the frame at some scales.
constexpr qreal kGlyphClearance = 3.5;

QPushButton* makeButton(const ButtonDesign& design, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf16(design.caption), parent);
    button->setObjectName(QString::fromLatin1(design.name));
    const QString tooltip = QCoreApplication::translate("Kardovia", design.tooltip);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAccessibleDescription(QCoreApplication::translate("Kardovia", design.whatItDoes));
    button->setGeometry(twipsRect(design.left, 0, kButtonSize, kButtonSize));
    return button;
}

} // namespace

NavigationBar::NavigationBar(Navigator& navigator, QWidget* parent)
    : QWidget(parent), navigator_(navigator), moveButtons_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("navigationBar"));
    moveButtons_->setExclusive(false);
    // The elements are made in their focus order: the four moves, the label (which takes no
    // focus), the jump button and box, then the record buttons.
    for (int index = 0; index < 4; ++index) {
        moveButtons_->addButton(makeButton(kMoveButtons[index], this), index);
    }

    // The label and the jump box share one font, resolved once.
    const QFont textFont = designedTextFont();
    label_ = new RecordLabel(this);
    label_->setText(translatedControlText(navigator_.labelText()));
    label_->setObjectName(QStringLiteral("lblNum"));
    label_->setAccessibleName(QCoreApplication::translate("Kardovia", "Текущая запись"));
    label_->setAccessibleDescription(
        QCoreApplication::translate("Kardovia", "Номер записи, на которой стоит навигатор"));
    label_->setGeometry(twipsRect(1800, 0, 1515, 375));
    label_->setFont(textFont);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    moveButtons_->addButton(makeButton(kMoveButtons[4], this), 4);

    jumpBox_ = new JumpBox(this);
    jumpBox_->setObjectName(QStringLiteral("txtMoveTo"));
    jumpBox_->setGeometry(twipsRect(3900, 0, 495, 345));
    jumpBox_->setFont(textFont);
    jumpBox_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    jumpBox_->setText(QStringLiteral("1"));
    jumpBox_->setAccessibleName(QCoreApplication::translate("Kardovia", "Номер записи для перехода"));
    if (navigator_.jumpsOnEnter()) {
        jumpBox_->setEnterJumps(true);
        jumpBox_->setAccessibleDescription(QCoreApplication::translate(
            "Kardovia", "Только цифры; переход к записи — клавишей Enter или кнопкой «К записи № ...» слева"));
    } else {
        jumpBox_->setAccessibleDescription(QCoreApplication::translate(
            "Kardovia", "Только цифры; переход к записи — кнопкой «К записи № ...» слева, Enter не переходит"));
    }

    QPushButton* add = makeButton(kRecordButtons[0], this);
    QPushButton* edit = makeButton(kRecordButtons[1], this);
    QPushButton* remove = makeButton(kRecordButtons[2], this);
    buttons_ = {moveButtons_->button(0),
                moveButtons_->button(1),
                moveButtons_->button(2),
                moveButtons_->button(3),
                moveButtons_->button(4),
                add,
                edit,
                remove};
    fitButtonGlyphs();

    QWidget* previous = moveButtons_->button(0);
    for (QWidget* next :
         std::initializer_list<QWidget*>{moveButtons_->button(1), moveButtons_->button(2), moveButtons_->button(3),
                                         moveButtons_->button(4), jumpBox_, add, edit, remove}) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(moveButtons_, &QButtonGroup::idClicked, this, [this](int index) { click(Element(index)); });
    connect(add, &QPushButton::clicked, this, [this] { click(Add); });
    connect(edit, &QPushButton::clicked, this, [this] { click(Edit); });
    connect(remove, &QPushButton::clicked, this, [this] { click(Delete); });
    connect(jumpBox_, &QLineEdit::textEdited, this,
            [this](const QString& text) { navigator_.setJumpText(toU16(text)); });
    connect(jumpBox_, &JumpBox::characterRejected, this, [this] { navigator_.site().beep(); });
    connect(jumpBox_, &JumpBox::enterPressed, this, [this] { click(Jump); });

    resize(kDesignedSize);
}

void NavigationBar::showLabelText(const QString& text)
{
    // The caption is the control's data, read and set by its host; only what the label shows of
    // it is in the user's language.
    label_->showText(translatedControlText(toU16(text)));
}

void NavigationBar::showLabelShortForms(const QStringList& forms)
{
    label_->setShortForms(forms);
}

void NavigationBar::showLabelText(const QString& text, const QStringList& shortForms)
{
    label_->showText(text, shortForms);
}

void NavigationBar::showJumpText(const QString& text)
{
    // The box already shows what the user typed; writing it again would move the cursor.
    if (jumpBox_->text() != text) {
        jumpBox_->setText(text);
    }
}

int NavigationBar::moveButtonHeight() const
{
    return moveButtons_->button(0)->height();
}

void NavigationBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        if (fitsForm_) {
            sizeToFont();
        }
        fitButtonGlyphs();
    }
}

// The buttons take the bar's font, smaller where a caption would come near the frame; one size
// for all eight, so that "<" and "<<" look alike.
void NavigationBar::fitButtonGlyphs()
{
    QStringList captions;
    for (const QAbstractButton* button : buttons_) {
        captions << button->text();
    }
    const qreal room = buttons_.front()->width() - 2 * kGlyphClearance;
    const QFont fitted = fittedFont(font(), captions, room, buttons_.front());
    for (QAbstractButton* button : buttons_) {
        // A button that inherits the bar's font already has the font that sets nothing.
        if (fitted.resolveMask() != 0 || button->testAttribute(Qt::WA_SetFont)) {
            button->setFont(fitted);
        }
    }
}

void NavigationBar::click(Element element)
{
    if (trigger_) {
        trigger_(element);
    } else {
        perform(element);
    }
}

void NavigationBar::perform(Element element)
{
    switch (element) {
    case Add: addClicked(); break;
    case Edit: editClicked(); break;
    case Delete: deleteClicked(); break;
    case Save:
    case Cancel:
    case Refresh:
    case ElementCount: break; // the host's own
    default: moveClicked(element); break;
    }
}

QAbstractButton* NavigationBar::button(Element element) const
{
    return static_cast<std::size_t>(element) < buttons_.size() ? buttons_[element] : nullptr;
}

void NavigationBar::moveClicked(int index)
{
    runClick(navigator_.site(), [this, index] {
        switch (index) {
        case 0: navigator_.moveFirst(); break;
        case 1: navigator_.movePrevious(); break;
        case 2: navigator_.moveNext(); break;
        case 3: navigator_.moveLast(); break;
        case 4: navigator_.jump(); break;
        default: break;
        }
    });
}

void NavigationBar::addClicked()
{
    runClick(navigator_.site(), [this] { openForAdd(navigator_); });
}

void NavigationBar::editClicked()
{
    runClick(navigator_.site(), [this] { openForEdit(navigator_); });
}

void NavigationBar::deleteClicked()
{
    runClick(navigator_.site(), [this] { navigator_.deleteCurrent(); });
}

} // namespace kardovia
