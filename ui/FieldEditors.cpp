/*
 * Chooses an editor for a column and carries values between it and the user. editorKind() settles
 * the kind from type and traits and makeFieldEditor() builds the matching FieldEditor, while
 * delegateEditor() and factoryEditor() wrap a host's own widget. Values go in through setValue()
 * and come out through value(), where false means the text could not be read. The widgets belong
 * to the given parent and the editors hold plain pointers to them, so an editor must not be used
 * once that parent is gone.
 */
#include "ui/FieldEditors_p.h"

#include "ui/TypedValue_p.h"

#include <QAbstractItemDelegate>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QItemEditorFactory>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTime>

#include <limits>

namespace kardovia {

// The fallback for widgets with no read-only mode, such as the check box and the combo box.
// Editors of text override it, since a disabled widget would not let its text be selected.
void FieldEditor::setReadOnly(bool readOnly)
{
    widget()->setEnabled(!readOnly);
}

namespace {

// Brings a declared type to one form for the comparisons in editorKind(): " TIMESTAMP " becomes
// "timestamp".
QString lower(const QString& text)
{
    return text.trimmed().toLower();
}

// A format's letters as the user's language names them: ДД.ММ.ГГГГ, ЧЧ:ММ:СС.
QString describedFormat(const QString& format)
{
    QString described;
    // Letters are replaced one for one, so the number of places survives. M and m must stay apart,
    // the month from the minutes.
    for (const QChar c : format) {
        switch (c.unicode()) {
        case u'd': described += QCoreApplication::translate("Kardovia", "Д"); break;
        case u'M': described += QCoreApplication::translate("Kardovia", "М"); break;
        case u'y': described += QCoreApplication::translate("Kardovia", "Г"); break;
        case u'H':
        case u'h': described += QCoreApplication::translate("Kardovia", "Ч"); break;
        case u'm': described += QCoreApplication::translate("Kardovia", "м"); break;
        case u's': described += QCoreApplication::translate("Kardovia", "С"); break;
        default: described += c; break;
        }
    }
    return described;
}

// A line edit's editor; `read` turns its trimmed, non-empty text into a value.
class LineEditor : public FieldEditor {
  public:
    explicit LineEditor(QWidget* parent) : edit_(new QLineEdit(parent))
    {
        // QLineEdit stops at 32767 characters by default; a longer value would be cut when shown
        // and then saved short.
        edit_->setMaxLength(std::numeric_limits<int>::max());
    }
    QWidget* widget() const override { return edit_; }
    QString typedText() const override { return edit_->text(); }
    void setReadOnly(bool readOnly) override { edit_->setReadOnly(readOnly); }

  protected:
    QLineEdit* edit_;
};

// Text, or a value of another type read from its text as the plain entry reads it.
class TextEditor final : public LineEditor {
  public:
    TextEditor(QMetaType type, QWidget* parent) : LineEditor(parent), type_(type) {}
    void setValue(const QVariant& value) override { edit_->setText(value.toString()); }
    bool value(QVariant& value) const override { return typedValue(edit_->text(), type_, value); }
    QString expected() const override { return expectedValue(type_); }

  private:
    QMetaType type_;
};

// The box has two states, so a null value shows as unticked and reads back as false.
class CheckEditor final : public FieldEditor {
  public:
    explicit CheckEditor(QWidget* parent) : box_(new QCheckBox(parent)) {}
    QWidget* widget() const override { return box_; }
    void setValue(const QVariant& value) override { box_->setChecked(value.toBool()); }
    bool value(QVariant& value) const override
    {
        value = box_->isChecked();
        return true;
    }

  private:
    QCheckBox* box_;
};

// A date, a time or both, shown in the locale's format; the locale's format and ISO 8601 are read.
class MomentEditor final : public LineEditor {
  public:
    // The format is fetched once, so the placeholder, the shown text and the message of expected()
    // agree for the editor's whole life.
    MomentEditor(EditorKind kind, bool asText, QWidget* parent)
        : LineEditor(parent), kind_(kind), format_(localeFormat(kind)), asText_(asText)
    {
        edit_->setPlaceholderText(describedFormat(format_));
    }
    void setValue(const QVariant& value) override
    {
        if (value.isNull()) {
            edit_->clear();
            return;
        }
        const QLocale locale;
        switch (kind_) {
        case EditorKind::Date: {
            // A value that came as text is read first, to be shown the locale's way: with
            // dd.MM.yyyy, "2024-05-07" shows as 07.05.2024. Text that reads as no date is shown as
            // it stands. The other two cases follow the same rule.
            const QDate date = value.typeId() == QMetaType::QDate ? value.toDate() : readDate(value.toString());
            edit_->setText(date.isValid() ? locale.toString(date, format_) : value.toString());
            break;
        }
        case EditorKind::Time: {
            const QTime time = value.typeId() == QMetaType::QTime ? value.toTime() : readTime(value.toString());
            edit_->setText(time.isValid() ? locale.toString(time, format_) : value.toString());
            break;
        }
        default: {
            const QDateTime moment =
                value.typeId() == QMetaType::QDateTime ? value.toDateTime() : readMoment(value.toString());
            edit_->setText(moment.isValid() ? locale.toString(moment, format_) : value.toString());
            break;
        }
        }
    }
    bool value(QVariant& value) const override
    {
        const QString text = edit_->text().trimmed();
        // Blank is an answer, not an error: it gives null and true.
        if (text.isEmpty()) {
            value = QVariant();
            return true;
        }
        switch (kind_) {
        case EditorKind::Date: {
            const QDate date = readDate(text);
            if (!date.isValid()) {
                return false;
            }
            value = date;
            return true;
        }
        case EditorKind::Time: {
            const QTime time = readTime(text);
            if (!time.isValid()) {
                return false;
            }
            // Milliseconds are written when there are some: "14:05:00", but "14:05:00.250".
            value =
                asText_ ? QVariant(time.toString(time.msec() != 0 ? u"HH:mm:ss.zzz" : u"HH:mm:ss")) : QVariant(time);
            return true;
        }
        default: {
            const QDateTime moment = readMoment(text);
            if (!moment.isValid()) {
                return false;
            }
            // A database column takes the moment as written, with no zone added on the way.
            value = asText_ ? QVariant(moment.toString(moment.time().msec() != 0 ? u"yyyy-MM-dd HH:mm:ss.zzz"
                                                                                 : u"yyyy-MM-dd HH:mm:ss"))
                            : QVariant(moment);
            return true;
        }
        }
    }
    QString expected() const override
    {
        const QString format = describedFormat(format_);
        switch (kind_) {
        case EditorKind::Date: return QCoreApplication::translate("Kardovia", "нужна дата в виде %1").arg(format);
        case EditorKind::Time: return QCoreApplication::translate("Kardovia", "нужно время в виде %1").arg(format);
        default: return QCoreApplication::translate("Kardovia", "нужны дата и время в виде %1").arg(format);
        }
    }

  private:
    // The locale's format goes first, so a date is read back the way it was shown. An invalid
    // result means that neither format fits.
    QDate readDate(const QString& text) const
    {
        const QDate date = QLocale().toDate(text.trimmed(), format_);
        return date.isValid() ? date : QDate::fromString(text.trimmed(), Qt::ISODate);
    }
    QTime readTime(const QString& text) const
    {
        const QTime time = QLocale().toTime(text.trimmed(), format_);
        if (time.isValid()) {
            return time;
        }
        const QTime iso = QTime::fromString(text.trimmed(), Qt::ISODateWithMs);
        return iso.isValid() ? iso : QTime::fromString(text.trimmed(), Qt::ISODate);
    }
    QDateTime readMoment(const QString& text) const
    {
        const QString trimmed = text.trimmed();
        QDateTime moment = QLocale().toDateTime(trimmed, format_);
        if (moment.isValid()) {
            return moment;
        }
        // ISO 8601, its T or a space between the date and the time; a date alone is its midnight.
        QString iso = trimmed;
        // The date yyyy-MM-dd fills places 0 to 9, so the separator is at 10: "2024-05-07 14:05"
        // becomes "2024-05-07T14:05". The size test keeps at(10) inside the string.
        if (iso.size() > 10 && iso.at(10) == u' ') {
            iso[10] = u'T';
        }
        moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!moment.isValid()) {
            moment = QDateTime::fromString(iso, Qt::ISODate);
        }
        if (!moment.isValid()) {
            const QDate date = readDateOnly(trimmed);
            moment = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
        }
        return moment;
    }
    // readDate() cannot serve here: for a moment, format_ holds date and time together, so the
    // date's own format is fetched.
    QDate readDateOnly(const QString& text) const
    {
        const QString dateFormat = localeFormat(EditorKind::Date);
        const QDate date = QLocale().toDate(text, dateFormat);
        return date.isValid() ? date : QDate::fromString(text, Qt::ISODate);
    }

    EditorKind kind_;
    QString format_;
    bool asText_;
};

// A whole number in a spin box of 64 bits; an empty box is a null value.
class IntegerBox final : public QAbstractSpinBox {
  public:
    IntegerBox(qlonglong minimum, qlonglong maximum, QWidget* parent)
        : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum)
    {
        setAccelerated(true);
    }
    // lineEdit() is protected in QAbstractSpinBox, so IntegerEditor sets the text through this.
    // The range is not checked here.
    void setDigits(const QString& digits) { lineEdit()->setText(digits); }
    void stepBy(int steps) override
    {
        bool ok = false;
        const qlonglong now = lineEdit()->text().trimmed().isEmpty() ? 0 : QLocale().toLongLong(text(), &ok);
        // Empty or unreadable text counts as 0, so a step up from an empty box gives 1. The sum is
        // floating, because in qlonglong a step past the largest value would overflow; the result
        // is then held to the range.
        const long double next = static_cast<long double>(ok ? now : 0) + steps;
        const qlonglong clamped = next < minimum_   ? minimum_
                                  : next > maximum_ ? maximum_
                                                    : static_cast<qlonglong>(next);
        lineEdit()->setText(QString::number(clamped));
    }
    // Judges the text as it is typed; Invalid refuses the keystroke. A lone sign is Intermediate
    // so that typing can go on, but "-" is refused when the minimum is 0. Digits need no
    // Intermediate because IntegerEditor's ranges hold 0, so the beginning of a number in range is
    // in range too. With a maximum of 32767, 3276 is accepted and a further 8 refused.
    QValidator::State validate(QString& input, int& /*pos*/) const override
    {
        const QString text = input.trimmed();
        if (text.isEmpty()) {
            return QValidator::Acceptable;
        }
        if (text == u"-" || text == u"+") {
            return minimum_ < 0 || text == u"+" ? QValidator::Intermediate : QValidator::Invalid;
        }
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        return ok && value >= minimum_ && value <= maximum_ ? QValidator::Acceptable : QValidator::Invalid;
    }

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

  private:
    qlonglong minimum_;
    qlonglong maximum_;
};

class IntegerEditor final : public FieldEditor {
  public:
    IntegerEditor(QMetaType type, QWidget* parent) : type_(type)
    {
        // Starts from the whole signed 64-bit range. The switch draws the bounds in for int and
        // short, and raises the minimum to 0 for unsigned types, where a minus is then refused as
        // it is typed.
        qlonglong minimum = std::numeric_limits<qlonglong>::min();
        qlonglong maximum = std::numeric_limits<qlonglong>::max();
        switch (type.id()) {
        case QMetaType::Int:
            minimum = std::numeric_limits<int>::min(), maximum = std::numeric_limits<int>::max();
            break;
        case QMetaType::Short:
            minimum = std::numeric_limits<short>::min(), maximum = std::numeric_limits<short>::max();
            break;
        case QMetaType::UInt: minimum = 0, maximum = std::numeric_limits<unsigned>::max(); break;
        case QMetaType::UShort: minimum = 0, maximum = std::numeric_limits<unsigned short>::max(); break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: minimum = 0; break;
        default: break;
        }
        box_ = new IntegerBox(minimum, maximum, parent);
    }
    QWidget* widget() const override { return box_; }
    void setValue(const QVariant& value) override { box_->setDigits(value.isNull() ? QString() : value.toString()); }
    bool value(QVariant& value) const override
    {
        const QString text = box_->text().trimmed();
        if (text.isEmpty()) {
            value = QVariant();
            return true;
        }
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        // A lone sign, which validate() lets stand during typing, is turned down here.
        if (!ok) {
            return false;
        }
        QVariant typed(number);
        // The number is read as a qlonglong and brought to the column's own type. This is done on
        // a local, so a failed conversion leaves the caller's value untouched.
        if (isInteger(type_) && type_.id() != QMetaType::LongLong && !typed.convert(type_)) {
            return false;
        }
        value = typed;
        return true;
    }
    QString expected() const override { return expectedValue(QMetaType::fromType<qlonglong>()); }
    QString typedText() const override { return box_->text(); }
    void setReadOnly(bool readOnly) override
    {
        box_->setReadOnly(readOnly);
        box_->setButtonSymbols(readOnly ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
    }

  private:
    QMetaType type_;
    IntegerBox* box_ = nullptr;
};

// A number as its digits. A decimal column's value is kept as text, every digit of it, the
// point a full stop; a floating column's is a double.
class DecimalEditor final : public LineEditor {
  public:
    DecimalEditor(bool decimal, int scale, QWidget* parent) : LineEditor(parent), decimal_(decimal), scale_(scale)
    {
        // A scale below 0 sets no limit on the places; a scale of 2 gives {0,2}, so a third digit
        // after the point cannot be typed. Comma and full stop are both let through, whatever the
        // locale.
        const QString fraction = scale < 0 ? QStringLiteral("*") : QStringLiteral("{0,%1}").arg(scale);
        edit_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(R"(^\s*[+-]?\d*([.,]\d%1)?\s*$)").arg(fraction)), edit_));
        edit_->setAlignment(Qt::AlignRight);
    }
    void setValue(const QVariant& value) override
    {
        if (value.isNull()) {
            edit_->clear();
            return;
        }
        QString digits;
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            // The 'f' form keeps out exponents, which value() would refuse. With no scale, the
            // shortest digits that read back as the same double are used.
            digits = QString::number(value.toDouble(), 'f', scale_ >= 0 ? scale_ : QLocale::FloatingPointShortest);
        } else {
            digits = value.toString().trimmed();
        }
        // A whole number of a column with a scale shows its places: 300000 as 300000,00.
        if (scale_ > 0) {
            // Works on the full stop, so the locale's point has to go in afterwards. With a scale
            // of 2, "12.5" has its point at 2, which leaves 4 - 2 - 1 = 1 place, and one 0 is
            // added. Text with more places than the scale is not cut.
            const qsizetype point = digits.indexOf(u'.');
            const qsizetype places = point < 0 ? 0 : digits.size() - point - 1;
            if (point < 0) {
                digits += u'.';
            }
            if (places < scale_) {
                digits += QString(scale_ - places, u'0');
            }
        }
        edit_->setText(QString(digits).replace(u'.', QLocale().decimalPoint()));
    }
    bool value(QVariant& value) const override
    {
        QString text = edit_->text().trimmed();
        if (text.isEmpty()) {
            value = QVariant();
            return true;
        }
        text.replace(QLocale().decimalPoint(), QStringLiteral(".")).replace(u',', u'.');
        // Stricter than the validator, whose pattern also fits a lone sign: a digit is required
        // here. "12." passes and loses its point below.
        static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
        if (!number.match(text).hasMatch()) {
            return false;
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
        if (decimal_) {
            // The text itself is the value, so digits beyond a double's precision are kept; "+7"
            // becomes "7".
            value = text.startsWith(u'+') ? text.mid(1) : text;
            return true;
        }
        bool ok = false;
        const double read = text.toDouble(&ok);
        if (!ok) {
            return false;
        }
        value = read;
        return true;
    }
    QString expected() const override { return expectedValue(QMetaType::fromType<double>()); }

  private:
    bool decimal_;
    int scale_;
};

class LongTextEditor final : public FieldEditor {
  public:
    explicit LongTextEditor(QWidget* parent) : edit_(new QPlainTextEdit(parent))
    {
        // Tab moves on to the next field instead of putting a tab character into the text.
        edit_->setTabChangesFocus(true);
        edit_->setMinimumHeight(edit_->fontMetrics().lineSpacing() * 4);
    }
    QWidget* widget() const override { return edit_; }
    void setValue(const QVariant& value) override { edit_->setPlainText(value.toString()); }
    bool value(QVariant& value) const override
    {
        value = edit_->toPlainText();
        return true;
    }
    void setReadOnly(bool readOnly) override { edit_->setReadOnly(readOnly); }

  private:
    QPlainTextEdit* edit_;
};

// A foreign key chosen by the value shown for it; the first item, empty, is no reference.
class RelationEditor final : public FieldEditor {
  public:
    // Needs a relation model and both its columns, which editorKind() checks before choosing this
    // kind. The rows are copied into the box, so later changes to that model do not reach it.
    RelationEditor(const ModelAdapter::ColumnTraits& traits, QWidget* parent) : box_(new QComboBox(parent))
    {
        box_->addItem(QString(), QVariant());
        QAbstractItemModel* rows = traits.relation;
        // A model may hand out its rows in batches, as QSqlQueryModel can. Without this loop, keys
        // of later batches would be missing from the list.
        while (rows->canFetchMore(QModelIndex())) {
            rows->fetchMore(QModelIndex());
        }
        for (int row = 0; row < rows->rowCount(); ++row) {
            box_->addItem(rows->index(row, traits.relationDisplayColumn).data(Qt::DisplayRole).toString(),
                          rows->index(row, traits.relationKeyColumn).data(Qt::EditRole));
        }
    }
    QWidget* widget() const override { return box_; }
    // A relational model shows the value the key stands for: the item is found by it, or by
    // the key itself.
    void setValue(const QVariant& value) override
    {
        // Text is tried before the key: for an item "North" with key 7, both "North" and 7 select
        // it, the latter as long as no item reads "7". A value found neither way selects the empty
        // first item.
        int at = value.isNull() ? 0 : box_->findText(value.toString(), Qt::MatchExactly);
        if (at < 0) {
            at = box_->findData(value);
        }
        box_->setCurrentIndex(std::max(at, 0));
    }
    bool value(QVariant& value) const override
    {
        value = box_->currentData();
        return true;
    }

  private:
    QComboBox* box_;
};

// A host's delegate: its editor shows the cell's value, and its setModelData() writes the
// value into a cell of a model of one cell, where it is read.
class DelegateEditor final : public FieldEditor {
  public:
    DelegateEditor(QAbstractItemDelegate& delegate, const QModelIndex& cell, QMetaType type, QWidget* parent)
        : delegate_(delegate), capture_(1, 1)
    {
        // Has to come before createEditor(): without a valid cell the delegate is given this one,
        // and delegates such as QStyledItemDelegate choose the editor by the type of its value.
        // QVariant(type) supplies that type with no value set.
        capture_.setData(capture_.index(0, 0), cell.isValid() ? cell.data(Qt::EditRole) : QVariant(type), Qt::EditRole);
        const QModelIndex at = cell.isValid() ? cell : capture_.index(0, 0);
        QStyleOptionViewItem option;
        editor_ = delegate.createEditor(parent, option, at);
        // A delegate may make no editor; the line edit keeps widget() from being null.
        if (editor_ == nullptr) {
            editor_ = new QLineEdit(parent);
        }
        delegate.setEditorData(editor_, at);
    }
    QWidget* widget() const override { return editor_; }
    void setValue(const QVariant& value) override
    {
        capture_.setData(capture_.index(0, 0), value, Qt::EditRole);
        delegate_.setEditorData(editor_, capture_.index(0, 0));
    }
    bool value(QVariant& value) const override
    {
        // setModelData() needs a model it can write to, while value() is const; capture_ is just a
        // scratch cell, and the host's model is not written to. If the delegate writes nothing,
        // the value last put into the cell comes back.
        auto& capture = const_cast<QStandardItemModel&>(capture_);
        delegate_.setModelData(editor_, &capture, capture.index(0, 0));
        value = capture.data(capture.index(0, 0), Qt::EditRole);
        return true;
    }

  private:
    // Called again by setValue() and value(), so the delegate must outlive this editor.
    QAbstractItemDelegate& delegate_;
    QStandardItemModel capture_;
    QWidget* editor_ = nullptr;
};

class FactoryEditor final : public FieldEditor {
  public:
    // The factory is used during construction and not kept; the widget and the property's name are
    // enough afterwards.
    FactoryEditor(const QItemEditorFactory& factory, QMetaType type, QWidget* parent)
    {
        editor_ = factory.createEditor(type.id(), parent);
        if (editor_ == nullptr) {
            editor_ = new QLineEdit(parent);
        }
        property_ = factory.valuePropertyName(type.id());
        // When the factory names no property, the widget's user property is taken, which for a
        // QLineEdit is its text.
        if (property_.isEmpty()) {
            property_ = editor_->metaObject()->userProperty().name();
        }
    }
    QWidget* widget() const override { return editor_; }
    void setValue(const QVariant& value) override { editor_->setProperty(property_.constData(), value); }
    bool value(QVariant& value) const override
    {
        value = editor_->property(property_.constData());
        return true;
    }

  private:
    QWidget* editor_ = nullptr;
    QByteArray property_;
};

} // namespace

QString localeFormat(EditorKind kind)
{
    const QLocale locale;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Two digits would lose the century. The test is needed because replacing yy inside yyyy would
    // double it.
    if (!date.contains(QLatin1String("yyyy"))) {
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(u's')) {
        // The seconds go right after the minutes, not at the end, where an AM/PM mark may stand:
        // in "h:mm AP" the minutes are at 2, so ":ss" goes in at 4 and gives "h:mm:ss AP".
        const qsizetype minutes = time.indexOf(QLatin1String("mm"));
        if (minutes >= 0) {
            time.insert(minutes + 2, QLatin1String(":ss"));
        }
    }
    switch (kind) {
    case EditorKind::Date: return date;
    case EditorKind::Time: return time;
    default: return date + u' ' + time;
    }
}

// The first test that fits wins, so their order carries meaning.
EditorKind editorKind(QMetaType type, const ModelAdapter::ColumnTraits& traits)
{
    // Ahead of the rest, because a foreign key that is an integer would otherwise get a spin box.
    if (traits.relation != nullptr && traits.relationKeyColumn >= 0 && traits.relationDisplayColumn >= 0) {
        return EditorKind::Relation;
    }
    const QString declared = lower(traits.declaredType);
    if (type.id() == QMetaType::Bool || declared.startsWith(QLatin1String("bool"))) {
        return EditorKind::Check;
    }
    // The declared name is compared whole: "datetime" begins with "date" too and has to reach the
    // next test.
    if (type.id() == QMetaType::QDate || declared == u"date") {
        return EditorKind::Date;
    }
    // Must stay before the test for "time", since "timestamp" begins with it.
    if (type.id() == QMetaType::QDateTime || declared.startsWith(QLatin1String("timestamp")) ||
        declared.startsWith(QLatin1String("datetime"))) {
        return EditorKind::DateTime;
    }
    if (type.id() == QMetaType::QTime || declared.startsWith(QLatin1String("time"))) {
        return EditorKind::Time;
    }
    // Before the integer and floating tests, so a decimal column keeps its digits as text even if
    // its values arrive as doubles.
    if (traits.decimal) {
        return EditorKind::Decimal;
    }
    if (isInteger(type) || declared == u"integer" || declared == u"int" || declared == u"bigint" ||
        declared == u"smallint") {
        return EditorKind::Integer;
    }
    if (type.id() == QMetaType::Double || type.id() == QMetaType::Float) {
        return EditorKind::Number;
    }
    if (traits.longText) {
        return EditorKind::LongText;
    }
    return EditorKind::Line;
}

std::unique_ptr<FieldEditor> makeFieldEditor(EditorKind kind, QMetaType type, const ModelAdapter::ColumnTraits& traits,
                                             QWidget* parent)
{
    // A database column takes a moment as its text; a model of values takes the value.
    const bool asText = !traits.declaredType.isEmpty();
    switch (kind) {
    case EditorKind::Check: return std::make_unique<CheckEditor>(parent);
    case EditorKind::Date:
    case EditorKind::Time:
    case EditorKind::DateTime: return std::make_unique<MomentEditor>(kind, asText, parent);
    case EditorKind::Integer:
        // A column may be an integer by its declaration alone; it then gets the whole 64-bit
        // range.
        return std::make_unique<IntegerEditor>(isInteger(type) ? type : QMetaType::fromType<qlonglong>(), parent);
    case EditorKind::Decimal: return std::make_unique<DecimalEditor>(true, traits.scale, parent);
    // The scale of -1 leaves the places free, and false makes value() give a double.
    case EditorKind::Number: return std::make_unique<DecimalEditor>(false, -1, parent);
    case EditorKind::LongText: return std::make_unique<LongTextEditor>(parent);
    case EditorKind::Relation: return std::make_unique<RelationEditor>(traits, parent);
    case EditorKind::Line: break;
    }
    return std::make_unique<TextEditor>(type, parent);
}

// The index is used while the editor is built and not kept, so it may go stale afterwards.
std::unique_ptr<FieldEditor> delegateEditor(QAbstractItemDelegate& delegate, const QModelIndex& cell, QMetaType type,
                                            QWidget* parent)
{
    return std::make_unique<DelegateEditor>(delegate, cell, type, parent);
}

std::unique_ptr<FieldEditor> factoryEditor(const QItemEditorFactory& factory, QMetaType type, QWidget* parent)
{
    return std::make_unique<FactoryEditor>(factory, type, parent);
}

} // namespace kardovia
