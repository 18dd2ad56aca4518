// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "models/ModelCursor.h"

#include <QString>

#include <functional>

namespace kardovia {

class QtSite;

// What a model navigator tells the user of its operations. Every failure is told in an
// exclamation box titled "Ошибка!" and announced; a lost connection is told in a question
// instead, "Соединение с базой данных потеряно." with the driver's detail: on Да the adapter
// reconnects and the operation is tried once more, with nothing pending dropped and the entry
// dialog still open; on Нет, or when reconnecting fails, the operation stays undone and the
// failure is told as any other.
class ModelMessages {
  public:
    // site: where the boxes go; announce: what hears of every failure told.
    ModelMessages(QtSite& site, ModelCursor& cursor, std::function<void(const ModelFailure&)> announce);

    // Runs `attempt`, telling the user of its failure and offering a reconnect for a lost
    // connection, after which `attempt` runs once more. True when it succeeded.
    [[nodiscard]] bool perform(ModelFailure::Operation operation, const ModelCursor::Attempt& attempt);
    // Refuses an operation the model cannot do here (see ModelCursor::changeRefusal()), telling
    // the user; true when refused.
    [[nodiscard]] bool refuse(ModelFailure::Operation operation, int row);
    // Tells the user of `failure`, with `reason` in place of the failure's own when given.
    void report(ModelFailure failure, const QString& reason = {});
    // Tells the user that `operation` on `row` was refused before the adapter was asked.
    void reportRefusal(ModelFailure::Operation operation, ModelFailure::Kind kind, int row, const QString& reason = {});

    // Names a field by its header: `header` gives the header of the column (or columns, or the
    // constraint) a failure names by the data's own name, or an empty text for none. A failure
    // that names a column is then told by the header ("E-mail"), not the name ("email").
    void setFieldHeaders(std::function<QString(const QString&)> header) { header_ = std::move(header); }

  private:
    QtSite& site_;
    std::function<QString(const QString&)> header_;
    ModelCursor& cursor_;
    std::function<void(const ModelFailure&)> announce_;
};

} // namespace kardovia
