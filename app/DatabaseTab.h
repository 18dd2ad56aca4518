#pragma once

#include <kardovia/KardoWidget.h>

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QDataWidgetMapper;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSqlTableModel;
class QTableView;

namespace kardovia {

class ModelNavigator;
class SqlTableAdapter;

// The form's "База данных" tab: a table of an SQLite file under a ModelNavigator, a grid of
// its rows and a card of the current one, all three on one current record through one
// selection model. Changes wait (QSqlTableModel::OnManualSubmit) until "Сохранить" stores them
// all in one transaction, or "Отменить" drops them.
class DatabaseTab : public QWidget {
    Q_OBJECT

  public:
    explicit DatabaseTab(QWidget* parent = nullptr);
    ~DatabaseTab() override;

    // Opens `table` of the SQLite file `path`, or the file's first table when `table` is empty,
    // in place of what was open (its pending changes dropped). Returns why it could not, in the
    // user's language, with the tab left as it was; an empty text when it opened.
    [[nodiscard]] QString open(const QString& path, const QString& table = {});
    // Says in the tab why there is no database to show.
    void showUnavailable(const QString& why);

    void setMessageBoxFunction(const KardoWidget::MessageBoxFunction& function);
    // Whether changes wait to be stored, and storing them (told to the user when it fails).
    [[nodiscard]] bool isDirty() const;
    bool submit();

    [[nodiscard]] QString path() const { return path_; }
    [[nodiscard]] QString tableName() const;
    [[nodiscard]] ModelNavigator& navigator() const { return *navigator_; }
    [[nodiscard]] QTableView& view() const { return *view_; }
    // The open table's model, or null when none is open.
    [[nodiscard]] QSqlTableModel* model() const { return model_.get(); }
    // The card's box for `column` of the model, or null when there is no such column.
    [[nodiscard]] QLineEdit* cardField(int column) const;
    [[nodiscard]] QPushButton& saveButton() const { return *save_; }
    [[nodiscard]] QPushButton& revertButton() const { return *revert_; }

  private:
    void close();
    void rebuildCard();
    void showRecord(int row);
    void updateButtons();

    ModelNavigator* navigator_ = nullptr;
    QTableView* view_ = nullptr;
    QGroupBox* card_ = nullptr;
    QScrollArea* cardScroll_ = nullptr;
    QWidget* cardFields_ = nullptr;
    QFormLayout* cardLayout_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* revert_ = nullptr;
    QDataWidgetMapper* mapper_ = nullptr;
    std::vector<QLineEdit*> cardEdits_;
    // The connection, then the model over it, then its rules: each goes before the one it uses.
    QString connection_;
    std::unique_ptr<QSqlTableModel> model_;
    std::unique_ptr<SqlTableAdapter> adapter_;
    QString path_;
};

} // namespace kardovia
