#pragma once

#include <kardovia/KardoWidget.h>
#include <kardovia/TableObserver.h>

#include <QMainWindow>
#include <QSettings>

#include <vector>

class QDataWidgetMapper;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTableWidget;
class QTabWidget;
class QWidget;

namespace kardovia {

class DatabaseTab;
class RecordTableModel;

// The demo host: a form with two controls over the shared table, a live grid of the table
// that follows the first control, a card of the first control's record, a copy of the table
// that the export fills, an event log and a file menu, the way a customer's form would use
// the control; and a tab with a navigator over a table of an SQLite database. It knows
// whether the table or the database changed since it was opened or saved, and asks before a
// change would be lost.
class DemoForm : public QMainWindow, private TableObserver {
    Q_OBJECT

  public:
    // A card shows at most this many fields; a wider table is edited in the grid.
    static constexpr int kCardFields = 200;

    // settings: the form's saved data, where each control keeps its persisted properties.
    explicit DemoForm(QSettings& settings, QWidget* parent = nullptr);
    ~DemoForm() override;

    // What the menu commands do once the file or the number of fields is chosen. New and open
    // ask first when the table has unsaved changes, and do nothing when the user cancels.
    void newTable(int fields);
    void openTable(const QString& path);
    void saveTable(const QString& path);
    // Asks for a file name, starting at the table's own file, and saves there.
    void saveAs();
    void exportToGrid();

    // Brings the "База данных" tab to the front.
    void showDatabase();
    // Imports the table file `tableFile` into the new table `table` of the database tab's
    // database and shows it there, a progress window with "Отмена" open while a long import
    // runs. Returns whether it was imported; a failure is shown in the form's error box, a
    // cancel leaves the database as it was.
    bool importIntoDatabase(const QString& tableFile, const QString& table);
    // How long an import runs before its progress window shows: 300 ms unless set.
    void setImportProgressDelay(int milliseconds) { importProgressDelay_ = milliseconds; }
    // Writes the database tab's table into the table file `tableFile`; a failure is shown in the
    // form's error box, the file untouched.
    bool exportDatabaseTable(const QString& tableFile);

    // Message boxes of the form, of both controls and of the database's navigator go through
    // this; tests answer them.
    void setMessageBoxFunction(const KardoWidget::MessageBoxFunction& function);

    [[nodiscard]] KardoWidget& firstControl() const { return *first_; }
    [[nodiscard]] KardoWidget& secondControl() const { return *second_; }
    [[nodiscard]] QTableView& tableView() const { return *view_; }
    [[nodiscard]] QTableWidget& grid() const { return *grid_; }
    [[nodiscard]] QPlainTextEdit& eventLog() const { return *log_; }
    // The "База данных" tab, which opens a database.
    [[nodiscard]] DatabaseTab& databaseTab() const { return *database_; }
    // The card's box for field `field` (from 1), or null when the card shows no such field.
    [[nodiscard]] QLineEdit* cardField(int field) const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenu();
    QWidget* buildCard();
    void restoreControl(KardoWidget& control, const QString& group, const QString& designedCaption);
    void saveControls();
    void logPosition(const KardoWidget& control, const QString& name);
    void writeFieldCaptions();
    // One box per field of the table, mapped onto the model.
    void rebuildCard();
    // The card shows the first control's record, or stands disabled when there is none.
    void showCurrentRecord();
    void tableChanged(const TableChange& change) override;
    // With unsaved changes: asks whether to save them first. False when the user cancels, or
    // chose to save and the save did not happen.
    [[nodiscard]] bool mayLeaveTable();
    // The same for the database's changes that wait for "Сохранить".
    [[nodiscard]] bool mayLeaveDatabase();

    QSettings& settings_;
    KardoWidget* first_ = nullptr;
    KardoWidget* second_ = nullptr;
    RecordTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    DatabaseTab* database_ = nullptr;
    int importProgressDelay_ = 300; // ms: a shorter import shows no progress window
    QWidget* cardFields_ = nullptr;
    QFormLayout* cardLayout_ = nullptr;
    QLabel* cardNote_ = nullptr;
    QDataWidgetMapper* mapper_ = nullptr;
    std::vector<QLineEdit*> cardEdits_;
    QString path_; // the file the table was last opened from or saved to
};

} // namespace kardovia
