#pragma once

/// \file
/// kardovia::ModelNavigator, the navigation bar and the entry dialog over any Qt item model.

#include <kardovia/KardoWidget.h>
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
/// The widget's buttons, label and jump box carry the object names of KardoWidget's bar.
class KARDOVIA_WIDGETS_EXPORT ModelNavigator : public QWidget {
    Q_OBJECT
    /// The row of the current record, 0-based; -1 when there is none.
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)

  public:
    /// A navigator with no model: every element disabled but the label.
    explicit ModelNavigator(QWidget* parent = nullptr);
    ~ModelNavigator() override;

    /// Navigates `model` with the default adapter, standing on its first row. The model is not
    /// owned.
    void setModel(QAbstractItemModel* model);
    /// Navigates the adapter's model with `adapter`'s rules. Neither is owned.
    void setAdapter(ModelAdapter* adapter);
    [[nodiscard]] QAbstractItemModel* model() const;
    [[nodiscard]] ModelAdapter* adapter() const;
    /// The parent of the rows navigated; the model's root by default.
    void setRootIndex(const QModelIndex& root);
    [[nodiscard]] QModelIndex rootIndex() const;

    /// Keeps the navigator and every view of `selection` on one current record, both ways,
    /// through any chain of proxy models between the selection's model and the navigator's.
    /// Not owned; nullptr unties it.
    void setSelectionModel(QItemSelectionModel* selection);
    [[nodiscard]] QItemSelectionModel* selectionModel() const;

    [[nodiscard]] int currentRow() const;
    /// Whether any change waits to be stored.
    [[nodiscard]] bool isDirty() const;

    /// Replaces the message boxes the navigator shows; an empty function puts Qt's own back.
    void setMessageBoxFunction(KardoWidget::MessageBoxFunction function);

  public Q_SLOTS:
    void toFirst();
    void toPrevious();
    void toNext();
    /// Fetches to the end, with a progress window after about 300 ms that Esc cancels, the
    /// cursor staying where it was.
    void toLast();
    /// Moves to `row`, fetching as far as it needs; a row beyond the last goes to the last.
    void setCurrentRow(int row);
    /// Opens the entry dialog to add a record after the last.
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
    /// The current row changed to `row`.
    void currentRowChanged(int row);
    /// Whether any change waits to be stored changed to `dirty`.
    void dirtyChanged(bool dirty);
    /// An operation failed; the user has been told.
    void failed(const kardovia::ModelFailure& failure);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::unique_ptr<ModelNavigatorPrivate> d;
};

} // namespace kardovia
