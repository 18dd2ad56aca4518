#pragma once

/// \file
/// kardovia::RecordTableModel, the thread's table as a Qt item model, and bindCursor(), which
/// ties a view's current row to a control.

#include <kardovia/WidgetsExport.h>

#include <QAbstractTableModel>

#include <memory>

class QItemSelectionModel;

namespace kardovia {

class KardoWidget;
class RecordTableModelPrivate;

/// The calling thread's shared table as a Qt item model: row r is record r + 1, column c is
/// field c + 1, and every cell's text is its display and edit value. It follows every change
/// of the table, whichever control, dialog or model makes it, with the matching model signals;
/// a write through setData is a change like any other.
///
/// A TableChange becomes the model's signals: TableChange::Kind::RecordsInserted rowsInserted,
/// TableChange::Kind::RecordsRemoved rowsRemoved, TableChange::Kind::CellsChanged dataChanged
/// and TableChange::Kind::Reset modelReset. The model lives on the thread whose table it
/// shows, the thread that made it. Records are added at the end and removed with
/// insertRows() and removeRows(), within the table's limits, so that a ModelNavigator over
/// the model adds and deletes records as a control does.
class KARDOVIA_WIDGETS_EXPORT RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    /// A model of the calling thread's table, as it stands now and after every change.
    explicit RecordTableModel(QObject* parent = nullptr);
    ~RecordTableModel() override;

    /// The number of records; 0 under a valid parent, as a table has no children.
    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The number of fields; 0 under a valid parent.
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The cell's text for Qt::DisplayRole and Qt::EditRole; nothing for other roles or an
    /// index outside the table.
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Horizontal: "Поле 1", "Поле 2", ...; vertical: the record numbers.
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    /// Every cell is selectable, enabled and editable.
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Writes the cell; false for an index outside the table, a role other than the edit role,
    /// or a value without a text form.
    ///
    /// A write announces TableChange::Kind::CellsChanged for that one cell, which every
    /// observer of the thread hears and this model passes on as dataChanged; it raises no
    /// ChangePosition and leaves every control's cursor where it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    /// Adds `count` empty records after the last, as many TableChange::Kind::RecordsInserted as
    /// records, which this model passes on as rowsInserted. A table grows only at its end, so
    /// `row` must be rowCount(); false, with nothing added, for any other row, a valid parent,
    /// a table without fields, or more than 32767 records.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    /// Removes the `count` records from row `row` on, each announced as a
    /// TableChange::Kind::RecordsRemoved and passed on as rowsRemoved; false, with nothing
    /// removed, for rows outside the table, a valid parent, or every record of the table (a
    /// table keeps at least one record once it has had one).
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

  private:
    friend class RecordTableModelPrivate;

    std::unique_ptr<RecordTableModelPrivate> const d;
};

/// Keeps the current row of `selection` on the record of `control` until the returned object,
/// a child of the selection model, is deleted: after every ChangePosition the row of record
/// CurrentPosition becomes current (none when the position names no record), and when the user
/// makes another row current the control moves to that row's record with MoveTo, as a jump
/// does. Rows that move because the table changed are not the user's.
///
/// The selection's model is a RecordTableModel or a chain of QAbstractProxyModel over one (a
/// QSortFilterProxyModel that sorts or filters the view, say): a row stands for the record its
/// index maps to through every proxy down to the RecordTableModel, whatever its place in the
/// view; while the control stands on a record a proxy leaves out, no row is current.
///
/// A move the user asks for in the view goes through KardoInterface::MoveTo(), raising
/// ChangePosition; an error it raises is told to the user in a message box, as a click on the
/// bar tells it, and does not reach the view. Returns nullptr, and binds nothing, when either
/// argument is null, or, with a warning through qWarning(), when the selection has no model or
/// its model does not lead to a RecordTableModel.
KARDOVIA_WIDGETS_EXPORT QObject* bindCursor(KardoWidget* control, QItemSelectionModel* selection);

} // namespace kardovia
