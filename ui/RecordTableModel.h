#pragma once

#include <kardovia/WidgetsExport.h>

#include <QAbstractTableModel>

#include <memory>

class QItemSelectionModel;

namespace kardovia {

class KardoWidget;
class RecordTableModelPrivate;

// The calling thread's shared table as a Qt item model: row r is record r + 1, column c is
// field c + 1, and every cell's text is its display and edit value. It follows every change
// of the table, whichever control, dialog or model makes it, with the matching model signals;
// a write through setData is a change like any other.
class KARDOVIA_WIDGETS_EXPORT RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit RecordTableModel(QObject* parent = nullptr);
    ~RecordTableModel() override;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Horizontal: "Поле 1", "Поле 2", ...; vertical: the record numbers.
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the cell; false for an index outside the table, a role other than the edit role,
    // or a value without a text form.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    friend class RecordTableModelPrivate;
    friend class CursorBinding;
    // Whether a change of the table is being passed on as model signals right now.
    [[nodiscard]] bool passingOnChange() const noexcept;

    std::unique_ptr<RecordTableModelPrivate> const d;
};

// Keeps the current row of `selection`, whose model is a RecordTableModel, on the record of
// `control` until the returned object, a child of the selection model, is deleted: after
// every ChangePosition the current row becomes CurrentPosition - 1 (none when the position
// names no record), and when the user makes another row current the control moves there with
// MoveTo, as a jump does. Rows that move because the table changed are not the user's.
KARDOVIA_WIDGETS_EXPORT QObject* bindCursor(KardoWidget* control, QItemSelectionModel* selection);

} // namespace kardovia
