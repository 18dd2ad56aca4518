// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>

class QAbstractItemModel;
class QItemSelectionModel;
class QModelIndex;

namespace kardovia {

class ModelRecords;

// The two-way tie between a model navigator's cursor and a selection model's current row,
// whose models are proxies over one source (or the same model): a row stands for the record its
// index maps to in the nearest model both chains share. Once the cursor settles the selection's
// current row is the cursor's record (none when a proxy leaves it out); when the user makes
// another row current the navigator moves there once control is back in the event loop, and the
// selection goes back to the cursor's record when that move is refused. What the selection model
// does while a model in either chain is changing is the change's doing, not the user's, and
// moves nothing.
class ModelSelectionBinding : public QObject {
  public:
    // The tie, or null, with a warning, when the selection's model and the navigator's share no
    // source.
    [[nodiscard]] static std::unique_ptr<ModelSelectionBinding> bind(ModelRecords& records,
                                                                     QItemSelectionModel* selection);

    ModelSelectionBinding(ModelRecords& records, QItemSelectionModel* selection, const QAbstractItemModel* common);

    [[nodiscard]] QItemSelectionModel* selection() const { return selection_; }
    // Makes the row of the cursor's record current in the selection.
    void follow();

  private:
    void watch(const QAbstractItemModel* model);
    void currentRowChanged();
    // Moves the navigator to the record of the selection's current row, if that is another.
    void takeSelection();
    // Whether the selection's current row is another than the one the binding last showed
    // there, with that one's record still in its model: the user's (or the host's) move, not
    // yet taken.
    [[nodiscard]] bool selectionMovedElsewhere() const;

    ModelRecords& records_;
    QPointer<QItemSelectionModel> selection_;
    const QAbstractItemModel* common_;
    int changing_ = 0; // changes of the models under way
    bool moving_ = false;
    bool pending_ = false;        // a current row of the selection waits to be taken
    QPersistentModelIndex shown_; // the selection's current index as the binding last left it
    bool shownSome_ = false;      // whether that was an index, not none
};

} // namespace kardovia
