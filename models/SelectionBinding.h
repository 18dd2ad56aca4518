#pragma once

/// \file
/// kardovia::SelectionBinding, the tie between a cursor's record and a selection model's current
/// row.

#include <kardovia/ModelsExport.h>

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

class QAbstractItemModel;
class QItemSelectionModel;

namespace kardovia {

/// The two-way tie between a cursor's record and the current row of a selection model whose
/// model and the cursor's are chains of proxies over one source (or the same model): a row
/// stands for the record it maps to through ProxyMapper.
///
/// Once the cursor settles (follow()) and once every change of a model in either chain has
/// ended, the selection's current row is the cursor's record, in the column the selection had
/// (none when a proxy leaves the record out). When the user (or the host) makes another row
/// current, the cursor moves there, and the selection goes back to the cursor's record when that
/// move is refused.
///
/// One rule for changes: what the selection model does while a model changes is the change's
/// doing, not the user's, and moves nothing. A selection model moves its current row while rows
/// are removed, from its own handler of the removal, before anyone connected later hears of the
/// removal; so a cursor that can tell a change under way before any model announces it (its data
/// announces first, see Cursor::announcesChangesFirst()) has the user's row taken at once, and
/// any other once control is back in the event loop, by when the row is the user's or, after a
/// change, the cursor's own record again.
class KARDOVIA_MODELS_EXPORT SelectionBinding : public QObject {
  public:
    /// What the binding asks of the cursor it ties.
    class KARDOVIA_MODELS_EXPORT Cursor {
      public:
        virtual ~Cursor();
        /// The model whose rows under rootIndex() the cursor stands on.
        [[nodiscard]] virtual QAbstractItemModel* model() const = 0;
        /// The parent of the rows the cursor stands on.
        [[nodiscard]] virtual QModelIndex rootIndex() const = 0;
        /// The row the cursor stands on; -1, or a row past the last, for none.
        [[nodiscard]] virtual int currentRow() const = 0;
        /// Moves the cursor to `row`, as the user asked; it may refuse.
        virtual void moveToRow(int row) = 0;
        /// Whether the data is announcing a change right now.
        [[nodiscard]] virtual bool announcingChange() const = 0;
        /// Whether announcingChange() holds from before any model in the chains hears of a
        /// change until they all have.
        [[nodiscard]] virtual bool announcesChangesFirst() const = 0;

      protected:
        /// An interface only.
        Cursor() = default;
        /// Copied with the class that implements it.
        Cursor(const Cursor&) = default;
        /// Copied with the class that implements it.
        Cursor& operator=(const Cursor&) = default;
    };

    /// Whether `selection` and `cursor` can be tied: the selection has a model, and it shares a
    /// source with the cursor's.
    [[nodiscard]] static bool canBind(const Cursor& cursor, const QItemSelectionModel* selection);

    /// Ties `selection` to `cursor` (see canBind()), and shows the cursor's record in the
    /// selection. Neither is owned; the cursor must outlive the binding.
    SelectionBinding(Cursor& cursor, QItemSelectionModel* selection, QObject* parent = nullptr);
    ~SelectionBinding() override;

    /// The selection model tied; null once it is destroyed.
    [[nodiscard]] QItemSelectionModel* selection() const;
    /// Makes the row of the cursor's record current in the selection, unless a change is under
    /// way (it follows once the change ends) or the selection waits to be taken.
    void follow();

  private:
    void watch(const QAbstractItemModel* model);
    void currentRowChanged();
    // Moves the cursor to the record of the selection's current row, if that is another.
    void takeSelection();
    // Whether the selection's current row is another than the one the binding last showed
    // there, with that one's record still in its model: the user's (or the host's) move, not
    // yet taken.
    [[nodiscard]] bool selectionMovedElsewhere() const;
    [[nodiscard]] bool changing() const;

    Cursor& cursor_;
    QPointer<QItemSelectionModel> selection_;
    int changing_ = 0; // changes of the models under way
    bool moving_ = false;
    bool pending_ = false;        // a current row of the selection waits to be taken
    QPersistentModelIndex shown_; // the selection's current index as the binding last left it
    bool shownSome_ = false;      // whether that was an index, not none
};

} // namespace kardovia
