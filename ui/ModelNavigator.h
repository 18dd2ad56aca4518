#pragma once

/// \file
/// kardovia::ModelNavigator, the navigation bar and the entry dialog over any Qt item model.

#include <kardovia/MessageBoxFunction.h>
#include <kardovia/ModelAdapter.h>
#include <kardovia/WidgetsExport.h>

#include <QModelIndex>
#include <QWidget>

#include <memory>

class QAbstractItemModel;
class QItemSelectionModel;

namespace kardovia {

class ModelNavigatorPrivate;

/// The navigation bar over any QAbstractItemModel: the same ten elements as KardoWidget's bar
/// (first, previous, next, last, the record-number label, the jump button and box, add, edit
/// and delete), and the same entry dialog, over the rows of a model under its root index. Row r
/// is record r + 1 on the label.
///
/// The rules a plain model cannot tell (what is pending, how to store it all, the key of a
/// record) come from a ModelAdapter: setModel() takes the default one, setAdapter() one of the
/// host's own or the Sql component's SqlTableAdapter.
///
/// Moves fetch as far as they need from a model that fetches on demand. The label reads
/// "Запись № n из N" once the model's size is known, and says the count is a lower bound while
/// the model can fetch more. A move off a record whose changes the adapter must store first
/// stores them; when that fails the cursor stays. Every failure is told to the user in a
/// message box and announced with failed(); nothing the user typed is lost.
///
/// The label reads "Запись № n из N", "Запись № n из N+" while the model can fetch more
/// (canFetchMore() under the root index), "Нет записей" without a row; " (удалена)" follows when
/// the adapter reports the record removed but not yet stored, and " *" while an adapter that
/// holds changes has some pending. Enter in the jump box jumps, as the jump button does; while
/// the bar has the focus, Page Up and Page Down move by pageStep rows, Ctrl+Home and Ctrl+End to
/// the first and the last record.
///
/// Over a proxy that may order or leave out rows (any QAbstractProxyModel but a
/// QIdentityProxyModel) of a model that fetches on demand, the navigator fetches the source to
/// its end when the model is set and after every reset, since such a proxy sorts and filters
/// only the rows fetched so far; the progress window shows while that takes long.
///
/// The entry dialog's labels are the model's horizontal headers; a column whose flags lack
/// Qt::ItemIsEditable shows its value disabled, and the first column that takes typing has the
/// focus. ОК converts each typed text to the adapter's columnType(); a text that does not
/// convert, or a change the adapter refuses, is told to the user and the dialog stays open with
/// everything typed. The delete button asks "Вы хотите удалить текущую запись?" (Да, Нет, Нет the
/// default), as a KardoWidget does.
///
/// A QSqlTableModel (or a chain of proxies over one) given with setModel() cannot be stored
/// safely by the default adapter: the navigator warns through qWarning(), moves as usual, and
/// refuses adding, editing, deleting and submit() with a message naming the Sql component's
/// kardovia::SqlTableAdapter, with nothing changed.
///
/// The widget's buttons, label and jump box carry the object names of KardoWidget's bar; with
/// no model every element but the label is disabled.
class KARDOVIA_WIDGETS_EXPORT ModelNavigator : public QWidget {
    Q_OBJECT
    /// The row of the current record, 0-based; -1 when there is none.
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)
    /// The rows Page Up and Page Down move by; 10 unless set, at least 1.
    Q_PROPERTY(int pageStep READ pageStep WRITE setPageStep)

  public:
    /// A navigator with no model: every element disabled but the label.
    explicit ModelNavigator(QWidget* parent = nullptr);
    ~ModelNavigator() override;

    /// Navigates `model` with the default adapter, standing on its first row. The model is not
    /// owned.
    void setModel(QAbstractItemModel* model);
    /// Navigates the adapter's model with `adapter`'s rules, under the adapter's root index,
    /// standing on its first row. Neither is owned.
    void setAdapter(ModelAdapter* adapter);
    /// The model navigated; null for none.
    [[nodiscard]] QAbstractItemModel* model() const;
    /// The adapter whose rules the navigator follows: the host's, or the one setModel() made.
    [[nodiscard]] ModelAdapter* adapter() const;
    /// The parent of the rows navigated; the model's root by default.
    void setRootIndex(const QModelIndex& root);
    /// The parent of the rows navigated.
    [[nodiscard]] QModelIndex rootIndex() const;

    /// Keeps the navigator and every view of `selection` on one current record, both ways,
    /// through any chain of proxy models between the selection's model and the navigator's.
    /// Not owned; nullptr unties it. A selection whose model shares no source model with the
    /// navigator's is refused with a warning through qWarning(). A row the user (or the host)
    /// makes current moves the navigator as setCurrentRow() does once control returns to the
    /// event loop, and when that move is refused the selection goes back to the navigator's
    /// record. Rows that move because a model changed are not the user's: a selection model
    /// moves its current row while rows are removed before anyone else hears of the removal,
    /// which is why the navigator waits. The tie is made again over each new model.
    void setSelectionModel(QItemSelectionModel* selection);
    /// The selection model tied to the cursor; null for none.
    [[nodiscard]] QItemSelectionModel* selectionModel() const;

    /// The row of the current record, 0-based; -1 when there is none.
    [[nodiscard]] int currentRow() const;
    /// Whether any change waits to be stored.
    [[nodiscard]] bool isDirty() const;

    /// The rows Page Up and Page Down move by.
    [[nodiscard]] int pageStep() const;
    /// Sets the rows Page Up and Page Down move by; a value below 1 is taken as 1.
    void setPageStep(int rows);

    /// Replaces the message boxes the navigator shows; an empty function puts Qt's own back.
    void setMessageBoxFunction(MessageBoxFunction function);

    /// The height every sizing ends with: cmdMove_0's height plus 30 twips, as a KardoWidget's.
    [[nodiscard]] int ruledHeight() const;
    /// The designed width, 390 px, and ruledHeight().
    [[nodiscard]] QSize sizeHint() const override;
    /// The same as sizeHint().
    [[nodiscard]] QSize minimumSizeHint() const override;

  public Q_SLOTS:
    /// Moves to the first row.
    void toFirst();
    /// Moves to the row before the current one; at the first row it stays.
    void toPrevious();
    /// Moves to the row after the current one, fetching it when the model can; at the last row
    /// it stays.
    void toNext();
    /// Fetches to the end, with a progress window after about 300 ms that Esc cancels, the
    /// cursor staying where it was.
    void toLast();
    /// Moves to `row`, fetching as far as it needs; a row beyond the last goes to the last, a
    /// negative one to the first.
    void setCurrentRow(int row);
    /// Opens the entry dialog to add a record after the last row fetched; once it is added the
    /// cursor stands on it.
    void addRecord();
    /// Opens the entry dialog over the current record.
    void editRecord();
    /// Asks, then deletes the current record.
    void deleteRecord();
    /// Stores every pending change, all or nothing; false when it failed (told to the user).
    bool submit();
    /// Drops every pending change.
    void revert();

  Q_SIGNALS:
    /// The current row changed to `row`; also after every reset of the model, whether the
    /// number changed or not, so that a QDataWidgetMapper, which forgets its row on a reset,
    /// takes it again.
    void currentRowChanged(int row);
    /// Whether any change waits to be stored changed to `dirty`.
    void dirtyChanged(bool dirty);
    /// An operation failed; the user has been told (a fetch the user cancelled, with
    /// ModelFailure::Kind::Cancelled, is told to no one). `failure`'s message is what the box said.
    void failed(const kardovia::ModelFailure& failure);

  protected:
    /// Page Up, Page Down, Ctrl+Home and Ctrl+End, which reach the widget from the bar's elements.
    void keyPressEvent(QKeyEvent* event) override;
    /// Keeps the height at ruledHeight() whatever height the widget is given.
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::unique_ptr<ModelNavigatorPrivate> d;
};

} // namespace kardovia
