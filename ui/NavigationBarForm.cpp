// The bar of a form: the designed elements in a row that follows the form's width and the bar's
// font, with icons from the theme, and the buttons a form adds to them.
#include "ui/JumpBox_p.h"
#include "ui/NavigationBar_p.h"
#include "ui/RecordLabel_p.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

namespace kardovia {

namespace {

struct FormButton {
    const char* name;
    const char16_t* caption; // drawn where the theme has no icon
    const char* icon;        // the icon theme's standard name
    const char* tooltip;     // also the name a screen reader gives the button
    const char* whatItDoes;
};

// For each element, in the bar's order; the first eight keep their designed names and tooltips,
// the captions of the designed ones where the glyph says what the button does.
constexpr FormButton kFormButtons[] = {
    {"cmdMove_0", u"<<", "go-first", nullptr, nullptr},
    {"cmdMove_1", u"<", "go-previous", nullptr, nullptr},
    {"cmdMove_2", u">", "go-next", nullptr, nullptr},
    {"cmdMove_3", u">>", "go-last", nullptr, nullptr},
    {"cmdMove_4", u"=>", "go-jump", nullptr, nullptr},
    {"cmdAdd", u"+", "list-add", nullptr, nullptr},
    {"cmdEdit", u"\u270E", "document-edit", nullptr, nullptr},
    {"cmdDelete", u"\u2715", "list-remove", nullptr, nullptr},
    {"cmdSave", u"\u2713", "document-save", QT_TRANSLATE_NOOP("Kardovia", "Сохранить изменения"),
     QT_TRANSLATE_NOOP("Kardovia", "Сохраняет все изменения, ожидающие записи")},
    {"cmdCancel", u"\u21B6", "edit-undo", QT_TRANSLATE_NOOP("Kardovia", "Отменить изменения"),
     QT_TRANSLATE_NOOP("Kardovia", "Отбрасывает все изменения, ещё не сохранённые")},
    {"cmdRefresh", u"\u21BB", "view-refresh", QT_TRANSLATE_NOOP("Kardovia", "Обновить"),
     QT_TRANSLATE_NOOP("Kardovia", "Читает данные заново")},
};
static_assert(std::size(kFormButtons) == NavigationBar::ElementCount);

// The jump box's room: this many digits.
constexpr int kJumpDigits = 7;

} // namespace

void NavigationBar::fitForm()
{
    if (fitsForm_) {
        return;
    }
    fitsForm_ = true;
    for (int element = Save; element < ElementCount; ++element) {
        const FormButton& design = kFormButtons[element];
        auto* added = new QPushButton(this);
        added->setObjectName(QString::fromLatin1(design.name));
        const QString tooltip = QCoreApplication::translate("Kardovia", design.tooltip);
        added->setToolTip(tooltip);
        added->setAccessibleName(tooltip);
        added->setAccessibleDescription(QCoreApplication::translate("Kardovia", design.whatItDoes));
        added->hide();
        connect(added, &QPushButton::clicked, this, [this, element] { click(Element(element)); });
        setTabOrder(buttons_.back(), added);
        buttons_.push_back(added);
    }
    for (std::size_t element = 0; element < buttons_.size(); ++element) {
        const FormButton& design = kFormButtons[element];
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(design.icon));
        if (!icon.isNull()) {
            buttons_[element]->setIcon(icon);
            buttons_[element]->setText(QString());
        } else {
            buttons_[element]->setText(QString::fromUtf16(design.caption));
        }
    }

    // The label and the jump box take the bar's font, which the navigator's follows.
    label_->setFont(QFont());
    jumpBox_->setFont(QFont());
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Room for the whole text of a table of up to 999 999 records.
    label_->setRoomFor(QCoreApplication::translate("Kardovia", "Запись № %1 из %2")
                           .arg(QStringLiteral("999999"), QStringLiteral("999999")));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int element = First; element <= Last; ++element) {
        row->addWidget(buttons_[element]);
    }
    row->addWidget(label_, 1);
    row->addWidget(buttons_[Jump]);
    row->addWidget(jumpBox_);
    for (std::size_t element = Add; element < buttons_.size(); ++element) {
        row->addWidget(buttons_[element]);
    }
    sizeToFont();
    fitButtonGlyphs();
}

// Every element is as high as the font's line and a margin, the buttons square, the label no
// narrower than its shortest form needs and the jump box as wide as its digits.
void NavigationBar::sizeToFont()
{
    const QFontMetrics metrics(font());
    const int side = std::max(metrics.height() + 12, kDesignedSize.height() - 2);
    for (QAbstractButton* each : buttons_) {
        each->setFixedSize(side, side);
        each->setIconSize(QSize(side - 8, side - 8));
    }
    label_->setFixedHeight(side);
    label_->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("0/0")) + metrics.horizontalAdvance(u'x') + 4);
    jumpBox_->setFixedSize(metrics.horizontalAdvance(QString(kJumpDigits, u'0')) + 8, side);
    updateGeometry();
    if (side != formHeight_) {
        formHeight_ = side;
        Q_EMIT formHeightChanged();
    }
}

} // namespace kardovia
