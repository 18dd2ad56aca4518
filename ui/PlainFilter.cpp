/*
 * Filters and sorts a plain model by slipping a proxy, with an adapter of its own, between the
 * model and the cursor. setFilter() and sort() call install() when they first need the proxy, and
 * release() puts the former adapter back when neither conditions nor a sort remain. Both swaps
 * carry the current record over as a persistent index of the source model, then call swapped_.
 * held() depends on the cursor still following the proxy's adapter.
 */
#include "ui/PlainFilter_p.h"

#include "models/ModelCursor.h"
#include "models/RowFilterModel.h"

#include <QAbstractItemModel>

#include <typeinfo>
#include <utility>

namespace kardovia {

namespace {

// Whether `model` sorted itself: a model that sorts tells its views by a layout change (or, a
// database model reading its rows anew, by a reset); one that cannot sort says nothing.
bool sortsItself(QAbstractItemModel& model, int column, Qt::SortOrder order)
{
    // The lambdas write to this local, so both connections must be cut before returning. Only a
    // signal sent during sort() counts.
    bool told = false;
    const QMetaObject::Connection layout =
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&told] { told = true; });
    const QMetaObject::Connection reset =
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&told] { told = true; });
    model.sort(column, order);
    QObject::disconnect(layout);
    QObject::disconnect(reset);
    return told;
}

// Stands the cursor on `record`'s row, or on the first row where the record is not there.
void standOn(ModelCursor& cursor, const QModelIndex& record)
{
    cursor.standOn(record.isValid() ? record.row() : 0);
    cursor.settle();
}

} // namespace

PlainFilter::PlainFilter(ModelCursor& cursor, QObject& owner, std::function<void()> swapped)
    : cursor_(cursor), owner_(owner), swapped_(std::move(swapped))
{
}

PlainFilter::~PlainFilter() = default;

bool PlainFilter::serves(const ModelAdapter* adapter)
{
    // Compares the exact type: a class derived from ModelAdapter is not served.
    return adapter != nullptr && typeid(*adapter) == typeid(ModelAdapter);
}

bool PlainFilter::held() const
{
    return proxy_ != nullptr && cursor_.adapter() == proxyRules_;
}

bool PlainFilter::columnExists(int column) const
{
    return cursor_.model() != nullptr && column >= 0 && column < cursor_.model()->columnCount(cursor_.rootIndex());
}

bool PlainFilter::setFilter(const QList<FieldCondition>& conditions, ModelFailure& failure)
{
    // All columns are checked before anything changes, so a rejected call leaves the present
    // filter as it was.
    for (const FieldCondition& condition : conditions) {
        if (!columnExists(condition.column)) {
            failure.kind = ModelFailure::Kind::Rejected;
            return false;
        }
    }
    if (!held()) {
        if (conditions.isEmpty()) {
            return true;
        }
        install();
    }
    proxy_->setConditions(conditions);
    if (conditions.isEmpty() && proxy_->sortColumn() < 0) {
        release();
    }
    return true;
}

bool PlainFilter::sort(int column, Qt::SortOrder order, ModelFailure& failure)
{
    if (!columnExists(column)) {
        failure.kind = ModelFailure::Kind::Rejected;
        return false;
    }
    QAbstractItemModel* model = held() ? proxy_->sourceModel() : cursor_.model();
    // Once the proxy sorts, it goes on doing so; otherwise the source is tried first, even under a
    // filter.
    const bool proxySorts = held() && proxy_->sortColumn() >= 0;
    if (!proxySorts && sortsItself(*model, column, order)) {
        return true;
    }
    if (!held()) {
        install();
    }
    proxy_->sort(column, order);
    return true;
}

void PlainFilter::install()
{
    under_ = cursor_.adapter();
    QAbstractItemModel* source = cursor_.model();
    const QModelIndex root = cursor_.rootIndex();
    // Taken before the cursor changes adapter, since its row number means nothing in the other
    // model.
    const QPersistentModelIndex record = source->index(cursor_.currentRow(), 0, root);

    auto* proxy = new RowFilterModel(&owner_);
    proxy->setSourceModel(source);
    proxy->setSourceRoot(root);
    auto* rules = new ModelAdapter(proxy, &owner_);
    rules->setRootIndex(proxy->mapFromSource(root));
    // Set before the cursor switches, so held() is already true for whatever the switch calls.
    proxy_ = proxy;
    proxyRules_ = rules;
    cursor_.setAdapter(rules);
    standOn(cursor_, proxy->mapFromSource(record));
    swapped_();
}

bool PlainFilter::release()
{
    if (!held()) {
        return false;
    }
    // Mapped to the source while the proxy is still the cursor's model; persistent, it outlasts
    // the switch.
    const QPersistentModelIndex record =
        proxy_->mapToSource(proxy_->index(cursor_.currentRow(), 0, cursor_.rootIndex()));
    if (under_ == nullptr) { // the host's plain adapter went meanwhile: the same rules, made anew
        under_ = new ModelAdapter(proxy_->sourceModel(), &owner_);
        under_->setRootIndex(proxy_->sourceRoot());
    }
    cursor_.setAdapter(under_);
    standOn(cursor_, record);
    swapped_();
    drop();
    return true;
}

// Tests proxy_ rather than held(), so it also clears up after the cursor has gone to another
// adapter.
bool PlainFilter::drop()
{
    if (proxy_ == nullptr) {
        return false;
    }
    // Deleted once whatever asked for the change is done with them.
    proxyRules_->deleteLater();
    proxy_->deleteLater();
    // Cleared at once, as deleteLater() leaves the objects alive until the event loop runs.
    proxyRules_ = nullptr;
    proxy_ = nullptr;
    under_ = nullptr;
    return true;
}

} // namespace kardovia
