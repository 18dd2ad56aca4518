/*
 * Turns a ModelFailure into the text a person reads, without showing it or keeping any state.
 * failureMessage() stacks a headline, a reason and the driver's detail, leaving out the parts that
 * are empty, while conflictQuestion() sets the values of a contested record side by side and ends
 * in a question. Both join their lines with LF and look up each phrase in the "Kardovia"
 * translation context at the time of the call.
 */
#include "ui/ModelFailureText_p.h"

#include <QCoreApplication>
#include <QStringList>

namespace kardovia {

namespace {

QString headline(const ModelFailure& failure)
{
    // Rows count from 0 and records from 1, so row 4 reads as 5. A negative row would read as 0 or
    // less.
    const QString record = QString::number(failure.row + 1);
    using Operation = ModelFailure::Operation;
    switch (failure.operation) {
    case Operation::Move:
        return QCoreApplication::translate("Kardovia", "Запись № %1 не сохранена, переход не выполнен!").arg(record);
    case Operation::Add: return QCoreApplication::translate("Kardovia", "Запись № %1 не добавлена!").arg(record);
    case Operation::Edit: return QCoreApplication::translate("Kardovia", "Запись № %1 не изменена!").arg(record);
    case Operation::Delete: return QCoreApplication::translate("Kardovia", "Запись № %1 не удалена!").arg(record);
    case Operation::Submit:
        // A submit can fail with no row to blame; a negative row then picks the wording without a
        // number.
        return failure.row >= 0
                   ? QCoreApplication::translate("Kardovia", "Изменения не сохранены: ошибка в записи № %1!")
                         .arg(record)
                   : QCoreApplication::translate("Kardovia", "Изменения не сохранены!");
    case Operation::Revert: return QCoreApplication::translate("Kardovia", "Изменения не отменены!");
    case Operation::Fetch:
        return failure.kind == ModelFailure::Kind::Cancelled
                   ? QCoreApplication::translate("Kardovia", "Чтение записей прервано.")
                   : QCoreApplication::translate("Kardovia", "Записи не прочитаны!");
    }
    return {};
}

QString reasonOf(const ModelFailure& failure)
{
    // For a constraint failure this text is put where the constraint's name goes, not a field's.
    const bool named = !failure.field.isEmpty();
    using Kind = ModelFailure::Kind;
    switch (failure.kind) {
    case Kind::Rejected:
        return named
                   ? QCoreApplication::translate("Kardovia", "Модель не приняла значение поля «%1».").arg(failure.field)
                   : QCoreApplication::translate("Kardovia", "Модель отказала, не назвав причины.");
    case Kind::ReadOnly:
        return named ? QCoreApplication::translate("Kardovia", "Поле «%1» только для чтения.").arg(failure.field)
                     : QCoreApplication::translate("Kardovia", "Модель только для чтения.");
    case Kind::Constraint:
        return named ? QCoreApplication::translate("Kardovia", "Нарушено ограничение: %1.").arg(failure.field)
                     : QCoreApplication::translate("Kardovia", "Нарушено ограничение данных.");
    case Kind::ConnectionLost: return QCoreApplication::translate("Kardovia", "Соединение с базой данных потеряно.");
    case Kind::Conflict:
        if (failure.recordDeleted) {
            return QCoreApplication::translate("Kardovia", "Запись удалена другим пользователем.");
        }
        return QCoreApplication::translate("Kardovia", "Запись изменена или заблокирована другим пользователем.");
    // After a fetch the headline already tells of the interruption, and failureMessage() skips an
    // empty reason.
    case Kind::Cancelled: return {};
    case Kind::Other:
        return named ? QCoreApplication::translate("Kardovia", "Ошибка в поле «%1».").arg(failure.field) : QString();
    }
    return {};
}

// A value as the question shows it: text as it is, bytes in hexadecimal, NULL said.
QString shownValue(const QVariant& value)
{
    // Tested before the type, because a null value of byte array type would otherwise show as a
    // bare "0x". An empty string that is not null still shows as «».
    if (value.isNull()) {
        return QCoreApplication::translate("Kardovia", "(пусто)");
    }
    if (value.typeId() == QMetaType::QByteArray) {
        // The bytes 01 and AF show as 0x01af.
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    }
    return QCoreApplication::translate("Kardovia", "«%1»").arg(value.toString());
}

} // namespace

QString conflictQuestion(const ModelFailure& conflict)
{
    const QString record = QString::number(conflict.row + 1);
    // Every operation other than Delete is worded as an edit.
    const bool removing = conflict.operation == ModelFailure::Operation::Delete;
    QStringList lines;
    lines << (removing ? QCoreApplication::translate(
                             "Kardovia", "Запись № %1, которую вы удаляете, уже изменил другой пользователь:")
                             .arg(record)
                       : QCoreApplication::translate("Kardovia",
                                                     "Запись № %1 уже изменил другой пользователь, пока вы её правили:")
                             .arg(record));
    for (const ModelFailure::ConflictField& field : conflict.conflictFields) {
        // One arg() call fills all three places at once, so a value that itself contains "%2"
        // stays as it is; chained calls would replace it.
        QString line = QCoreApplication::translate("Kardovia", "«%1»: было %2, теперь в базе %3")
                           .arg(field.name, shownValue(field.read), shownValue(field.stored));
        // Validity is tested rather than null, so a NULL the user entered is still shown, as
        // (пусто), and only a missing value drops this part.
        if (field.typed.isValid()) {
            line += QCoreApplication::translate("Kardovia", ", у вас %1").arg(shownValue(field.typed));
        }
        lines << line;
    }
    // The text explains Да, Нет and Отмена, so the box that asks it needs all three buttons.
    lines << (removing ? QCoreApplication::translate("Kardovia", "Удалить запись всё равно?\n"
                                                                 "Да — удалить, Нет — оставить запись как есть, "
                                                                 "Отмена — вернуться.")
                       : QCoreApplication::translate("Kardovia", "Сохранить ваши значения поверх чужих?\n"
                                                                 "Да — сохранить ваши, Нет — оставить чужие и "
                                                                 "отменить ваши изменения этой записи, Отмена — "
                                                                 "вернуться к правке."));
    return lines.join(u'\n');
}

// An Edit refused as ReadOnly at row 4, with field "A" and no reason or detail given, yields
// "Запись № 5 не изменена!" and then "Поле «A» только для чтения."
QString failureMessage(const ModelFailure& failure, const QString& reason)
{
    QStringList lines{headline(failure)};
    const QString why = reason.isEmpty() ? reasonOf(failure) : reason;
    if (!why.isEmpty()) {
        lines << why;
    }
    // The detail is added even when the caller's reason has replaced the built-in one.
    if (!failure.detail.isEmpty()) {
        lines << failure.detail;
    }
    return lines.join(u'\n');
}

} // namespace kardovia
