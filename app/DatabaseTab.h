#pragma once

#include <kardovia/KardoWidget.h>
#include <kardovia/PostgresUrl.h>
#include <kardovia/TableFileTransfer.h>
#include <kardovia/TableNames.h>

#include <QSqlDatabase>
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

class KeyedTableModel;
class ModelAdapter;
class ModelNavigator;

// The form's "База данных" tab: a table of an SQLite file or of a PostgreSQL server under a
// ModelNavigator, a grid of its rows and a card of the current one, all three on one current
// record through one selection model. A table of SQLite, or one without a key of one column,
// is read whole and its changes wait (QSqlTableModel::OnManualSubmit) until "Сохранить"
// stores them all in one transaction, or "Отменить" drops them. A server's table with such a
// key is read a window of rows at a time (KeyedTableModel), so that a million rows open at
// once; each change to it is stored as it is made.
class DatabaseTab : public QWidget {
    Q_OBJECT

  public:
    explicit DatabaseTab(QWidget* parent = nullptr);
    ~DatabaseTab() override;

    // Opens `table` of the SQLite file `path`, or the file's first table when `table` is empty,
    // in place of what was open (its pending changes dropped). Returns why it could not, in the
    // user's language, with the tab left as it was; an empty text when it opened.
    [[nodiscard]] QString open(const QString& path, const QString& table = {});
    // The same for the PostgreSQL table `url` names, or the database's first table; a server
    // that does not answer within the URL's connect_timeout (10 s by default) is told as such.
    [[nodiscard]] QString open(const PostgresUrl& url);

    // Imports the table file `tableFile` into a new table `table` of the open database, all or
    // nothing, telling `progress` how far it came, and shows that table. Returns false, with the
    // database as it was, where `progress` stopped it.
    // Throws the import's Error (the file's numbers), or DatabaseError where there is no
    // database open, the table exists or the database refuses.
    bool importTableFile(const QString& tableFile, const QString& table, const TableFileProgress& progress = {});
    // Writes the shown table's stored rows, less the key the database gives, into the table file
    // `tableFile`, and says in the tab how many records went there; returns that number.
    // Throws exportTableFile()'s Error (6 for too many records or fields, told with the file's
    // limit and the table's size; 5 for a cell the file cannot hold), the file then untouched.
    int exportTableFile(const QString& tableFile) const;
    // The open database's connection; invalid when none is open.
    [[nodiscard]] QSqlDatabase database() const;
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
    // The open table's model when it is read whole, or null.
    [[nodiscard]] QSqlTableModel* model() const;
    // The open table's model when it is read a window at a time, or null.
    [[nodiscard]] KeyedTableModel* keyedModel() const;
    // The card's box for `column` of the model, or null when there is no such column.
    [[nodiscard]] QLineEdit* cardField(int column) const;
    [[nodiscard]] QPushButton& saveButton() const { return *save_; }
    [[nodiscard]] QPushButton& revertButton() const { return *revert_; }

  private:
    static QString newConnectionName();
    // Opens the database of `connection` and shows its `table`; the connection is removed
    // where that fails. `timeout`, the seconds a server has to answer, is told when it passed.
    QString openOn(const QString& connection, const QString& table, const QString& path, const QString& shown,
                   int timeout = 0);
    // Shows `table` of the open connection `db` in place of what was shown.
    QString show(const QSqlDatabase& db, const QString& table);
    void close(bool dropConnection = true);
    // Shows the changes other desks store in `table` of `db` as they come (live changes).
    void followOtherDesks(const QSqlDatabase& db, const QString& table);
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
    std::unique_ptr<QAbstractItemModel> model_;
    std::unique_ptr<ModelAdapter> adapter_;
    QString path_;
    // The shown table's name as the user gave it, and its columns as the catalog describes them.
    QString table_;
    std::vector<TableColumn> columns_;
};

} // namespace kardovia
