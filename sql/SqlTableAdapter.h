#pragma once

/// \file
/// kardovia::SqlTableAdapter, the rules of a QSqlTableModel under a ModelNavigator.

#include <kardovia/ModelAdapter.h>
#include <kardovia/SqlExport.h>

#include <QSqlError>

#include <memory>

class QSqlTableModel;

namespace kardovia {

class SqlTableAdapterPrivate;

/// A ModelNavigator's rules for a QSqlTableModel, in each of its edit strategies:
/// - OnFieldChange and OnRowChange: a changed record is stored before the cursor leaves it;
///   when the database refuses, the cursor stays and the values stay as typed.
/// - OnManualSubmit: inserts, edits and deletes wait; submitAll() stores them in one
///   transaction, all or nothing, and after a failure keeps every pending change, so that a
///   retry stores each exactly once.
///
/// After a store re-selects the model, the key of a record (its primary key, a new record's
/// generated key) finds its row again. Errors are classified by the driver's native code
/// (SQLite's extended result code, PostgreSQL's SQLSTATE), never by QSqlError::type().
///
/// The navigated model is `table` itself, or `view`, a chain of QAbstractProxyModel over it.
class KARDOVIA_SQL_EXPORT SqlTableAdapter : public ModelAdapter {
    Q_OBJECT

  public:
    explicit SqlTableAdapter(QSqlTableModel* table, QAbstractItemModel* view = nullptr);
    ~SqlTableAdapter() override;

    [[nodiscard]] QSqlTableModel* table() const noexcept;

    [[nodiscard]] RowState rowState(int row) const override;
    [[nodiscard]] bool holdsChanges() const override;
    [[nodiscard]] bool hasPendingChanges() const override;
    [[nodiscard]] int insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure) override;
    [[nodiscard]] bool updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure) override;
    [[nodiscard]] bool removeRecord(int row, ModelFailure& failure) override;
    [[nodiscard]] bool leaveRow(int row, ModelFailure& failure) override;
    [[nodiscard]] bool submitAll(ModelFailure& failure) override;
    void revertAll() override;
    [[nodiscard]] QVariant keyOf(int row) const override;
    [[nodiscard]] int rowOf(const QVariant& key) override;
    [[nodiscard]] QVariant lastInsertedKey() const override;
    [[nodiscard]] QMetaType columnType(int column) const override;

  private:
    std::unique_ptr<SqlTableAdapterPrivate> d;
};

/// The kind of `error` by the driver's native code, with the field or constraint it names and
/// its native code and text filled into `failure`.
KARDOVIA_SQL_EXPORT void describeSqlError(const QSqlError& error, ModelFailure& failure);

} // namespace kardovia
