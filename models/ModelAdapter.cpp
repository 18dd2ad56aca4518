#include "models/ModelAdapter.h"

#include "models/ProxyMapper.h"

#include <QAbstractItemModel>

namespace kardovia {

ModelAdapter::ModelAdapter(QAbstractItemModel* model, QObject* parent) : QObject(parent), model_(model) {}

ModelAdapter::~ModelAdapter() = default;

QAbstractItemModel* ModelAdapter::model() const noexcept
{
    return model_;
}

QModelIndex ModelAdapter::rootIndex() const
{
    return root_;
}

void ModelAdapter::setRootIndex(const QModelIndex& root)
{
    root_ = root;
}

ModelAdapter::RowState ModelAdapter::rowState(int /*row*/) const
{
    return RowState::Stored;
}

bool ModelAdapter::holdsChanges() const
{
    return false;
}

bool ModelAdapter::hasPendingChanges() const
{
    return false;
}

// A proxy that sorts puts the new row where its blank values sort, which need not be the row
// asked for, and moves it as its cells are written: the row is the one the model says it
// inserted, and its cells are found through an index that follows the record. A proxy that
// filters may leave the blank row out: its cells are then written in the source the proxies
// stand on, until the record shows.
int ModelAdapter::insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure)
{
    auto* base = const_cast<QAbstractItemModel*>(ProxyMapper::sourceChain(model_).back());
    const ProxyMapper mapper(model_, base);
    const QModelIndex baseRoot = base == model_ ? QModelIndex(root_) : mapper.mapFirstToSecond(root_);
    int inserted = -1;
    QPersistentModelIndex baseAdded;
    const QMetaObject::Connection watchShown = connect(model_, &QAbstractItemModel::rowsInserted, this,
                                                       [this, &inserted](const QModelIndex& parent, int first) {
                                                           if (inserted < 0 && parent == root_) {
                                                               inserted = first;
                                                           }
                                                       });
    QMetaObject::Connection watchBase;
    if (base != model_) {
        watchBase = connect(base, &QAbstractItemModel::rowsInserted, this,
                            [base, &baseRoot, &baseAdded](const QModelIndex& parent, int first) {
                                if (!baseAdded.isValid() && parent == baseRoot) {
                                    baseAdded = base->index(first, 0, parent);
                                }
                            });
    }
    const bool done = model_->insertRows(row, 1, root_);
    disconnect(watchShown);
    disconnect(watchBase);
    if (!done) {
        failure.kind = ModelFailure::Kind::ReadOnly;
        return -1;
    }
    QPersistentModelIndex added;
    if (inserted >= 0) {
        added = model_->index(inserted, 0, root_);
    } else if (base == model_) {
        added = model_->index(row, 0, root_);
    }
    // The source's column of each of the navigated model's, as the proxies map a row they show.
    const auto sourceColumn = [this, &mapper](int column) {
        const QModelIndex shown = model_->index(0, column, root_);
        const QModelIndex mapped = mapper.mapFirstToSecond(shown);
        return mapped.isValid() ? mapped.column() : column;
    };
    const auto removeAdded = [&] {
        if (added.isValid()) {
            model_->removeRows(added.row(), 1, root_);
        } else if (baseAdded.isValid()) {
            base->removeRows(baseAdded.row(), 1, baseRoot);
        }
    };
    for (int column = 0; column < values.size(); ++column) {
        if (!values[column].isValid()) {
            continue;
        }
        QAbstractItemModel* target = added.isValid() ? model_ : base;
        QModelIndex cell;
        if (added.isValid()) {
            cell = added.sibling(added.row(), column);
        } else if (baseAdded.isValid()) {
            cell = baseAdded.sibling(baseAdded.row(), sourceColumn(column));
        }
        if (!target->setData(cell, values[column])) {
            failure.kind = ModelFailure::Kind::Rejected;
            failure.field = model_->headerData(column, Qt::Horizontal).toString();
            removeAdded();
            return -1;
        }
        if (!added.isValid() && baseAdded.isValid()) {
            if (const QModelIndex shown = mapper.mapSecondToFirst(baseAdded); shown.isValid()) {
                added = shown.siblingAtColumn(0);
            }
        }
    }
    // A filter may leave the new record out: it was added all the same, after the last row.
    return added.isValid() ? added.row() : model_->rowCount(root_) - 1;
}

bool ModelAdapter::updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure)
{
    const QPersistentModelIndex record = model_->index(row, 0, root_);
    QMap<int, QVariant> written; // column to the value it had, to put back
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const QModelIndex cell = record.isValid() ? record.sibling(record.row(), change.key()) : QModelIndex();
        const QVariant before = cell.data(Qt::EditRole);
        if (!model_->setData(cell, change.value())) {
            failure.kind = (model_->flags(cell) & Qt::ItemIsEditable) ? ModelFailure::Kind::Rejected
                                                                      : ModelFailure::Kind::ReadOnly;
            failure.field = model_->headerData(change.key(), Qt::Horizontal).toString();
            for (auto undo = written.begin(); undo != written.end(); ++undo) {
                if (record.isValid()) {
                    model_->setData(record.sibling(record.row(), undo.key()), undo.value());
                }
            }
            return false;
        }
        written.insert(change.key(), before);
    }
    return true;
}

bool ModelAdapter::removeRecord(int row, ModelFailure& failure)
{
    if (!model_->removeRows(row, 1, root_)) {
        // Refused, not necessarily read-only: a model may keep rows of its own rules.
        failure.kind = ModelFailure::Kind::Rejected;
        return false;
    }
    return true;
}

bool ModelAdapter::leaveRow(int /*row*/, ModelFailure& /*failure*/)
{
    return true;
}

bool ModelAdapter::submitAll(ModelFailure& failure)
{
    if (!model_->submit()) {
        failure.kind = ModelFailure::Kind::Rejected;
        return false;
    }
    return true;
}

void ModelAdapter::revertAll()
{
    model_->revert();
}

bool ModelAdapter::reconnect(ModelFailure& failure)
{
    failure.kind = ModelFailure::Kind::ConnectionLost;
    return false;
}

QVariant ModelAdapter::keyOf(int /*row*/) const
{
    return {};
}

int ModelAdapter::rowOf(const QVariant& /*key*/)
{
    return -1;
}

QVariant ModelAdapter::lastInsertedKey() const
{
    return {};
}

QMetaType ModelAdapter::columnType(int column) const
{
    const int rows = model_->rowCount(root_);
    for (int row = 0; row < rows; ++row) {
        const QVariant value = model_->index(row, column, root_).data(Qt::EditRole);
        if (value.isValid() && !value.isNull()) {
            seenTypes_.insert(column, value.metaType());
            return value.metaType();
        }
    }
    // A column emptied of every value keeps the type it had: a number column stays one after its
    // last record is deleted.
    return seenTypes_.value(column);
}

// Refresh and live changes

bool ModelAdapter::refresh(ModelFailure& /*failure*/)
{
    return true;
}

bool ModelAdapter::setLiveChanges(bool /*on*/)
{
    return false;
}

} // namespace kardovia
