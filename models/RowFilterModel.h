#pragma once

/// \file
/// kardovia::RowFilterModel, the rows of a plain model that pass a navigator's filter, in the
/// order the navigator sorts them.

#include <kardovia/ModelFilter.h>
#include <kardovia/ModelsExport.h>

#include <QList>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

namespace kardovia {

/// The proxy a navigator puts over a model that has no filter of its own: it keeps the rows
/// under the source root where every FieldCondition holds, and sorts them when asked to.
///
/// A filter chooses among the rows when it is set: a record changed afterwards stays (the proxy
/// does not filter on every change, so that a record does not vanish while it is edited), and a
/// row added to the source while a filter holds is kept until the conditions change, as a record
/// the user adds through the navigator is. Rows under any other parent than the root all pass.
///
/// A condition compares the cell's edit value (Qt::EditRole): Equal with a null value keeps the
/// empty cells (an invalid or null value), NotEqual with one the others; an empty cell is
/// neither equal, unequal, less nor greater than a value. Values of different types are
/// compared once a text is converted to the other's type (a number typed as text, say).
/// Contains looks for the value's text in the cell's, case-insensitively.
class KARDOVIA_MODELS_EXPORT RowFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    /// A proxy with no source and no condition, a child of `parent`.
    explicit RowFilterModel(QObject* parent = nullptr);
    ~RowFilterModel() override;

    /// Filters `source`'s rows; the rows it adds while a filter holds are kept.
    void setSourceModel(QAbstractItemModel* source) override;
    /// The parent, in the source, of the rows the conditions choose among; the source's root
    /// unless set.
    void setSourceRoot(const QModelIndex& root);
    /// The parent of the rows filtered, in the source.
    [[nodiscard]] QModelIndex sourceRoot() const;

    /// Keeps the rows where every one of `conditions` holds (none: every row), choosing among
    /// them anew; the rows added since the last choice are chosen among too.
    void setConditions(const QList<FieldCondition>& conditions);
    /// The conditions the rows pass.
    [[nodiscard]] QList<FieldCondition> conditions() const;

    /// Whether `value`, a cell's edit value, passes `condition`.
    [[nodiscard]] static bool passes(const QVariant& value, const FieldCondition& condition);

  protected:
    /// Whether the source's row passes every condition (or was added while they held).
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    void rowsAdded(const QModelIndex& parent, int first, int last);

    QList<FieldCondition> conditions_;
    QPersistentModelIndex root_;
    QList<QPersistentModelIndex> added_; // rows the source added while conditions held
    QList<QMetaObject::Connection> sourceConnections_;
};

} // namespace kardovia
