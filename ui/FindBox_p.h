// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The find box of a ModelNavigator: the text looked for, the field looked in, the two ways to
// the next match and the notice of a search that wrapped round or found nothing.

#include <QWidget>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kardovia {

class FindBox final : public QWidget {
    Q_OBJECT

  public:
    explicit FindBox(QWidget* parent = nullptr);

    // The fields offered: "every field", then the model's horizontal headers.
    void showColumns(const QAbstractItemModel* model);
    void setText(const QString& text);
    [[nodiscard]] QString text() const;
    // -1 for every field.
    void setColumn(int column);
    [[nodiscard]] int column() const;
    void setYoAsYe(bool yoAsYe);
    [[nodiscard]] bool yoAsYe() const;
    // The notice under the search: empty, wrapped round, or not found.
    void showNotice(const QString& notice);
    [[nodiscard]] QString notice() const;
    // Shows the button that removes the filter, while one holds.
    void showFilterHeld(bool held);
    // Puts the focus in the text, all of it selected.
    void focusText();

  Q_SIGNALS:
    // The user typed: a find from the current record.
    void typed();
    void nextAsked();
    void previousAsked();
    void settingsChanged();
    void clearFilterAsked();

  private:
    QLineEdit* text_;
    QComboBox* columns_;
    QCheckBox* yo_;
    QToolButton* previous_;
    QToolButton* next_;
    QLabel* notice_;
    QToolButton* clearFilter_;
};

} // namespace kardovia
