/*
 * Runs the navigator's operations and tells the user of what fails. A failed attempt takes one of
 * three ways: a conflict is put as a question and settled, a lost connection brings an offer to
 * reconnect with a single retry, and the rest is told in a box. Failures other than conflicts end
 * in one common path, which words the failure, shows it and only then announces it. The cursor is
 * settled after each failed attempt, before a question or box opens.
 */
#include "ui/ModelMessages_p.h"

#include "ground/Ports.h"
#include "ui/ModelFailureText_p.h"
#include "ui/QtSite_p.h"

#include <QCoreApplication>

namespace kardovia {

ModelMessages::ModelMessages(QtSite& site, ModelCursor& cursor, std::function<void(const ModelFailure&)> announce)
    : site_(site), cursor_(cursor), announce_(std::move(announce))
{
}

bool ModelMessages::perform(ModelFailure::Operation operation, const ModelCursor::Attempt& attempt)
{
    ModelFailure failure;
    if (ModelCursor::attemptOnce(operation, attempt, failure)) {
        return true;
    }
    cursor_.settle();
    if (failure.settlesConflict() && cursor_.adapter() != nullptr) {
        return settle(failure, attempt);
    }
    if (failure.kind != ModelFailure::Kind::ConnectionLost) {
        report(failure);
        return false;
    }
    // The adapter keeps what is pending and the dialog what was typed: once the connection is
    // back the operation is tried once more, and what fails then is told as it is.
    const QString detail = failure.detail.isEmpty() ? QString() : QStringLiteral("\n") + failure.detail;
    const MessageResult answer =
        site_.showHostMessage(QCoreApplication::translate("Kardovia", "Соединение с базой данных потеряно.\n"
                                                                      "Переподключиться?") +
                                  detail,
                              MessageStyle::QuestionYesNoDefaultNo, QCoreApplication::translate("Kardovia", "Ошибка!"));
    // The adapter is looked up again after the question, not kept from before it: the host may
    // take it away while the box is open.
    if (answer != MessageResult::Yes || cursor_.adapter() == nullptr) {
        report(failure); // what stays undone
        return false;
    }
    ModelFailure lost;
    // The hold lasts to the end of the function, so it spans the reconnect, the second attempt and
    // the telling of either failure.
    const ModelCursor::KeyHold held(cursor_);
    if (!cursor_.adapter()->reconnect(lost)) {
        // The reconnect's failure is told as one of the operation that led to it, so it takes over
        // that operation and its row.
        lost.operation = operation;
        lost.row = failure.row;
        if (lost.kind == ModelFailure::Kind::Rejected) { // the adapter gave no reason of its own
            lost.kind = ModelFailure::Kind::ConnectionLost;
        }
        cursor_.settle();
        report(lost, QCoreApplication::translate("Kardovia", "Соединение с базой данных не восстановлено."));
        return false;
    }
    cursor_.settle();
    // A conflict or another lost connection met on this second attempt is reported like the rest,
    // with no further question.
    ModelFailure again;
    if (ModelCursor::attemptOnce(operation, attempt, again)) {
        cursor_.settle();
        return true;
    }
    cursor_.settle();
    report(again);
    return false;
}

bool ModelMessages::settle(ModelFailure conflict, const ModelCursor::Attempt& attempt)
{
    // Another desk may change the record again while the question is open: each new conflict
    // is asked again, each answer settling the one it was asked about.
    for (;;) {
        conflict.message = conflictQuestion(conflict);
        const MessageResult answer =
            site_.showHostMessage(conflict.message, MessageStyle::QuestionYesNoCancel,
                                  QCoreApplication::translate("Kardovia", "Конфликт изменений"));
        // Conflicts bypass report(), so each is announced here, whatever the answer, once its
        // question is closed.
        announce_(conflict);
        if ((answer != MessageResult::Yes && answer != MessageResult::No) || cursor_.adapter() == nullptr) {
            return false;
        }
        bool again = false;
        {
            const ModelCursor::KeyHold held(cursor_);
            again = cursor_.adapter()->settleConflict(conflict, answer == MessageResult::Yes
                                                                    ? ModelAdapter::ConflictChoice::KeepMine
                                                                    : ModelAdapter::ConflictChoice::KeepTheirs);
        }
        cursor_.settle();
        if (!again) {
            return answer == MessageResult::No; // theirs kept: nothing of this desk's is left to store
        }
        ModelFailure next;
        const bool done = ModelCursor::attemptOnce(conflict.operation, attempt, next);
        cursor_.settle();
        if (done) {
            return true;
        }
        if (!next.settlesConflict()) {
            report(next);
            return false;
        }
        conflict = next;
    }
}

bool ModelMessages::refuse(ModelFailure::Operation operation, int row)
{
    const QString refusal = cursor_.changeRefusal();
    if (refusal.isEmpty()) {
        return false;
    }
    reportRefusal(operation, ModelFailure::Kind::Rejected, row, refusal);
    return true;
}

void ModelMessages::reportRefusal(ModelFailure::Operation operation, ModelFailure::Kind kind, int row,
                                  const QString& reason)
{
    ModelFailure failure;
    failure.operation = operation;
    failure.kind = kind;
    failure.row = row;
    report(failure, reason);
}

void ModelMessages::report(ModelFailure failure, const QString& reason)
{
    QString why = reason;
    // Calling an empty std::function throws, hence the test of header_ before the call.
    if (const QString header = header_ && !failure.field.isEmpty() ? header_(failure.field) : QString();
        !header.isEmpty()) {
        failure.field = header;
        // A reason passed in wins over this wording. For a Constraint failure on "email" with the
        // header "E-mail" and no reason, the text names the field as «E-mail».
        if (why.isEmpty() && failure.kind == ModelFailure::Kind::Constraint) {
            why = QCoreApplication::translate("Kardovia", "Нарушено ограничение поля «%1».").arg(header);
        }
    }
    failure.message = failureMessage(failure, why);
    (void)site_.showHostMessage(failure.message, MessageStyle::Exclamation,
                                QCoreApplication::translate("Kardovia", "Ошибка!"));
    // The announced failure is the finished one: its message filled in, its field replaced by the
    // header where one was found.
    announce_(failure);
}

} // namespace kardovia
