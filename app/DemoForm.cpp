/*
 * Builds the main window: two navigator bars, a live grid, a record card, an export grid and an
 * event log over one shared table, with a database tab beside them. Moves arrive as ChangePosition
 * signals and edits as tableChanged() calls; both refresh the card from the first control's
 * position. The window's modified flag stands for unsaved work in the shared table: tableChanged()
 * sets it, a successful new, open or save clears it, and mayLeaveTable() reads it before the table
 * is replaced or the form closes. Work that can throw runs inside runGuarded(), whose result
 * decides whether the path and the flag change.
 */
#include "app/DemoForm.h"

#include "app/DatabaseTab.h"
#include "app/SettingsPropertyBag.h"

#include <kardovia/Error.h>
#include <kardovia/RecordTableModel.h>
#include <kardovia/TableWidgetGridTarget.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kardovia {

namespace {
// The settings groups the two controls are stored under. restoreControl() looks for these exact
// names, so renaming one makes its control start as new instead of with its saved properties.
const QString kFirstGroup = QStringLiteral("FirstControl");
const QString kSecondGroup = QStringLiteral("SecondControl");

// The form's texts, in the language installed when they are asked for.
QString tableFilter()
{
    return QCoreApplication::translate("Kardovia", "Таблицы (*.txt);;Все файлы (*)");
}
} // namespace

// The order of building matters: the model comes before the card's mapper, the tabs before the
// menu that reads them, and the observer is added last, when every widget tableChanged() touches
// exists. The form keeps a reference to `settings`, which must outlive it.
DemoForm::DemoForm(QSettings& settings, QWidget* parent) : QMainWindow(parent), settings_(settings)
{
    // Qt shows its modified mark in place of [*] while setWindowModified(true) holds.
    setWindowTitle(QCoreApplication::translate("Kardovia", "Kardovia — демонстрационная форма[*]"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    first_ = new KardoWidget(central);
    first_->setObjectName(QStringLiteral("firstKardo"));
    second_ = new KardoWidget(central);
    second_->setObjectName(QStringLiteral("secondKardo"));
    layout->addWidget(first_);
    layout->addWidget(second_);

    auto* exportButton = new QPushButton(QCoreApplication::translate("Kardovia", "Экспорт в таблицу"), central);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(exportButton);

    // The live grid: the model over the shared table, its current row on the first control.
    model_ = new RecordTableModel(this);
    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("tableView"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setWordWrap(false);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    bindCursor(first_, view_->selectionModel());

    // The copy the export fills: row 0 and column 0 serve as its fixed captions.
    grid_ = new QTableWidget(1, 1);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(view_, QCoreApplication::translate("Kardovia", "Таблица"));
    tabs_->addTab(grid_, QCoreApplication::translate("Kardovia", "Экспорт"));
    database_ = new DatabaseTab;
    tabs_->addTab(database_, QCoreApplication::translate("Kardovia", "База данных"));

    log_ = new QPlainTextEdit;
    log_->setObjectName(QStringLiteral("eventLog"));
    log_->setReadOnly(true);
    log_->setPlaceholderText(QCoreApplication::translate("Kardovia", "Журнал событий ChangePosition"));

    auto* panes = new QSplitter(central);
    panes->addWidget(buildCard());
    panes->addWidget(tabs_);
    panes->addWidget(log_);
    // Starting widths of card, tabs and log; 300 + 540 + 260 make the 1100 pixels the form is
    // resized to below.
    panes->setSizes({300, 540, 260});
    layout->addWidget(panes, 1);
    setCentralWidget(central);
    // Needs tabs_ and database_ already made: the menu works out at once which of its actions to
    // enable.
    buildMenu();

    // Both controls are restored before their signals are connected, so a ChangePosition sent
    // while loading writes nothing to the log.
    restoreControl(*first_, kFirstGroup, {});
    // The designed caption is the control's data, saved with the form as it is; the bar shows it
    // in the user's language.
    restoreControl(*second_, kSecondGroup, QString::fromUtf8(QT_TRANSLATE_NOOP("Kardovia", "Контакты")));
    connect(first_, &KardoWidget::ChangePosition, this, [this] {
        logPosition(*first_, QCoreApplication::translate("Kardovia", "Навигатор 1"));
        showCurrentRecord();
    });
    connect(second_, &KardoWidget::ChangePosition, this,
            [this] { logPosition(*second_, QCoreApplication::translate("Kardovia", "Навигатор 2")); });
    connect(exportButton, &QPushButton::clicked, this, &DemoForm::exportToGrid);
    // tableChanged() rebuilds the card only on a later reset, so the fields the model already has
    // are laid out here.
    rebuildCard();
    addTableObserver(*this);
    resize(1100, 640);
}

DemoForm::~DemoForm()
{
    // Must happen before the child widgets are destroyed, or a later change to the shared table
    // would call tableChanged() on a form that is gone.
    removeTableObserver(*this);
}

// Makes the card without any fields; rebuildCard() fills cardLayout_ once the number of fields is
// known. The card has no parent yet: the splitter it is added to takes it over.
QWidget* DemoForm::buildCard()
{
    auto* card = new QGroupBox(QCoreApplication::translate("Kardovia", "Запись"));
    card->setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    cardFields_ = new QWidget;
    cardLayout_ = new QFormLayout(cardFields_);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(cardFields_);
    cardNote_ = new QLabel;
    cardNote_->setWordWrap(true);
    cardNote_->hide();
    layout->addWidget(scroll, 1);
    layout->addWidget(cardNote_);

    mapper_ = new QDataWidgetMapper(this);
    // Setting a mapper's model drops its mappings, so this is done once, before rebuildCard() adds
    // any.
    mapper_->setModel(model_);
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit); // a field is written when it is left
    return card;
}

void DemoForm::buildMenu()
{
    QMenu* file = menuBar()->addMenu(QCoreApplication::translate("Kardovia", "&Файл"));
    file->addAction(QCoreApplication::translate("Kardovia", "&Новая таблица…"), this, [this] {
        bool ok = false;
        // A cancelled dialog still returns a number, the initial 3, so only `ok` tells it from a
        // choice. The limits keep zero and negative counts from being entered.
        const int fields =
            QInputDialog::getInt(this, QCoreApplication::translate("Kardovia", "Новая таблица"),
                                 QCoreApplication::translate("Kardovia", "Число полей:"), 3, 1, kIntegerMax, 1, &ok);
        if (ok) {
            newTable(fields);
        }
    });
    QAction* open = file->addAction(QCoreApplication::translate("Kardovia", "&Открыть…"), this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QCoreApplication::translate("Kardovia", "Открыть таблицу"), {}, tableFilter());
        if (!path.isEmpty()) {
            openTable(path);
        }
    });
    open->setObjectName(QStringLiteral("openAction"));
    file->addAction(QCoreApplication::translate("Kardovia", "&Сохранить…"), this, &DemoForm::saveAs);
    file->addAction(QCoreApplication::translate("Kardovia", "&Экспорт в таблицу"), this, &DemoForm::exportToGrid);
    file->addSeparator();
    // The database tab's table file in and out, offered while that tab is in front.
    QAction* importFile =
        file->addAction(QCoreApplication::translate("Kardovia", "&Импорт из файла таблицы…"), this, [this] {
            const QString path = QFileDialog::getOpenFileName(
                this, QCoreApplication::translate("Kardovia", "Импорт из файла таблицы"), {}, tableFilter());
            if (path.isEmpty()) {
                return;
            }
            bool ok = false;
            // Suggests the file's name less its last suffix: "a.b.txt" gives "a.b". A name of
            // spaces alone counts as none, and spaces around a name are dropped.
            const QString table =
                QInputDialog::getText(this, QCoreApplication::translate("Kardovia", "Импорт из файла таблицы"),
                                      QCoreApplication::translate("Kardovia", "Имя новой таблицы:"), QLineEdit::Normal,
                                      QFileInfo(path).completeBaseName(), &ok);
            if (ok && !table.trimmed().isEmpty()) {
                importIntoDatabase(path, table.trimmed());
            }
        });
    importFile->setObjectName(QStringLiteral("importTableFileAction"));
    QAction* exportFile =
        file->addAction(QCoreApplication::translate("Kardovia", "Э&кспорт в файл таблицы…"), this, [this] {
            const QString path =
                QFileDialog::getSaveFileName(this, QCoreApplication::translate("Kardovia", "Экспорт в файл таблицы"),
                                             database_->tableName() + QStringLiteral(".txt"), tableFilter());
            if (!path.isEmpty()) {
                exportDatabaseTable(path);
            }
        });
    exportFile->setObjectName(QStringLiteral("exportTableFileAction"));
    // Import needs only an open connection, export also a table to write. The check runs on a
    // change of tab and again before the menu shows, because the database may open or close while
    // its tab stays in front. Captures are by value, since the connected copies outlive this
    // method.
    const auto offer = [this, importFile, exportFile] {
        const bool front = tabs_->currentWidget() == database_;
        importFile->setEnabled(front && database_->database().isOpen());
        exportFile->setEnabled(front && !database_->tableName().isEmpty());
    };
    connect(tabs_, &QTabWidget::currentChanged, this, offer);
    connect(file, &QMenu::aboutToShow, this, offer);
    offer();
    file->addSeparator();
    file->addAction(QCoreApplication::translate("Kardovia", "В&ыход"), this, &QWidget::close);
}

// Each control keeps its own flags, so the form opens or creates the table through both.
void DemoForm::newTable(int fields)
{
    if (!mayLeaveTable()) {
        return;
    }
    // An error at any step ends the whole block, so the path and the flag change only after both
    // controls have the new table. The export grid goes back to its single caption cell, as its
    // copy belonged to the old table.
    const bool made = first_->runGuarded([&] {
        const Integer count = checkedInteger(fields);
        first_->NewDB(count);
        second_->NewDB(count);
        grid_->setRowCount(1);
        grid_->setColumnCount(1);
        grid_->clearContents();
    });
    if (made) {
        // With no path, answering "yes" in mayLeaveTable() asks for a file name instead of writing
        // over the previous table's file.
        path_.clear();
        setWindowModified(false);
    }
}

void DemoForm::openTable(const QString& path)
{
    if (!mayLeaveTable()) {
        return;
    }
    const bool opened = first_->runGuarded([&] {
        first_->OpenDB(path.toStdU16String());
        second_->OpenDB(path.toStdU16String());
    });
    if (opened) {
        path_ = path;
        setWindowModified(false);
    }
}

// Saved through a control that has the table open: a table filled through the second bar
// opens only that control. With neither open, the first one says so.
void DemoForm::saveTable(const QString& path)
{
    KardoWidget& saver = !first_->isTableOpen() && second_->isTableOpen() ? *second_ : *first_;
    // Errors are reported through the first control even when the second one saves. The extra
    // isTableOpen() keeps the path and the flag as they were when neither control had a table to
    // save.
    if (first_->runGuarded([&] { saver.SaveDB(path.toStdU16String(), true); }) && saver.isTableOpen()) {
        path_ = path;
        setWindowModified(false);
    }
}

void DemoForm::saveAs()
{
    // Cancelling gives an empty path and leaves the modified flag set, which is how
    // mayLeaveTable() learns that nothing was saved.
    const QString path = QFileDialog::getSaveFileName(
        this, QCoreApplication::translate("Kardovia", "Сохранить таблицу"), path_, tableFilter());
    if (!path.isEmpty()) {
        saveTable(path);
    }
}

void DemoForm::exportToGrid()
{
    // Captions go first because they size the columns; widths are measured after the cells are
    // filled. The tab is switched last, so a failed export leaves the user where they were.
    first_->runGuarded([&] {
        writeFieldCaptions();
        TableWidgetGridTarget target(*grid_);
        first_->OperationWithFlexGrid(&target);
        grid_->resizeColumnsToContents();
        tabs_->setCurrentWidget(grid_);
    });
}

void DemoForm::showDatabase()
{
    tabs_->setCurrentWidget(database_);
}

void DemoForm::setMessageBoxFunction(const KardoWidget::MessageBoxFunction& function)
{
    // The form's own questions are asked through first_, so this also redirects those of
    // mayLeaveTable() and mayLeaveDatabase().
    first_->setMessageBoxFunction(function);
    second_->setMessageBoxFunction(function);
    database_->setMessageBoxFunction(function);
}

QLineEdit* DemoForm::cardField(int field) const
{
    // Fields count from 1 and the vector from 0: field 1 is cardEdits_[0], while 0 or one past the
    // last gives null.
    return field >= 1 && field <= static_cast<int>(cardEdits_.size()) ? cardEdits_[field - 1] : nullptr;
}

void DemoForm::closeEvent(QCloseEvent* event)
{
    // Refusing the first question skips the second. The controls' settings are written only after
    // both agree, so a cancelled close stores none of them.
    if (!mayLeaveTable() || !mayLeaveDatabase()) {
        event->ignore();
        return;
    }
    saveControls();
    event->accept();
}

// The designed caption applies only while the settings have no group for the control; after the
// first save the properties come from the group.
void DemoForm::restoreControl(KardoWidget& control, const QString& group, const QString& designedCaption)
{
    if (settings_.childGroups().contains(group)) {
        SettingsPropertyBag bag(settings_, group);
        control.runGuarded([&] { control.loadProperties(bag); });
        return;
    }
    control.initNew();
    if (!designedCaption.isEmpty()) {
        control.setCaptionText(designedCaption);
    }
}

void DemoForm::saveControls()
{
    for (const auto& [control, group] : {std::pair{first_, kFirstGroup}, std::pair{second_, kSecondGroup}}) {
        // A control whose properties all equal their defaults stores none; the group marks it as saved.
        settings_.setValue(group + QStringLiteral("/Saved"), true);
        SettingsPropertyBag bag(settings_, group);
        control->saveProperties(bag);
    }
    settings_.sync();
}

void DemoForm::logPosition(const KardoWidget& control, const QString& name)
{
    QString field = QCoreApplication::translate("Kardovia", "(нет записи)");
    try {
        field = QString::fromStdU16String(toText(control.Fields(1)));
    } catch (const Error&) {
        // The position may name no record (an empty table, or one left beyond a smaller table).
    }
    // Each arg() replaces the lowest marker left, so the field's text goes in last: a "%1" inside
    // it is then kept as plain text.
    log_->appendPlainText(QCoreApplication::translate("Kardovia", "%1: ChangePosition, запись %2: %3")
                              .arg(name)
                              .arg(control.CurrentPosition())
                              .arg(field));
}

// Row 0 holds the field captions; the export leaves it as the form wrote it.
void DemoForm::writeFieldCaptions()
{
    const int fields = first_->CountFields();
    // One column more than the fields, for the fixed column 0: three fields make four columns,
    // with captions in 1 to 3.
    grid_->setColumnCount(fields + 1);
    grid_->setRowCount(std::max(grid_->rowCount(), 1));
    for (int f = 1; f <= fields; ++f) {
        auto* caption = new QTableWidgetItem(QCoreApplication::translate("Kardovia", "Поле %1").arg(f));
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
        grid_->setItem(0, f, caption);
    }
}

void DemoForm::rebuildCard()
{
    const int fields = model_->columnCount();
    const int shown = std::min(fields, kCardFields);
    if (shown == static_cast<int>(cardEdits_.size())) {
        return;
    }
    // The mapper lets go of the boxes before removeRow() deletes them, and cardEdits_ is emptied
    // so that no pointer to a deleted box remains.
    mapper_->clearMapping();
    while (cardLayout_->rowCount() > 0) {
        cardLayout_->removeRow(0);
    }
    cardEdits_.clear();
    for (int f = 1; f <= shown; ++f) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("cardField_%1").arg(f));
        cardLayout_->addRow(QCoreApplication::translate("Kardovia", "Поле %1").arg(f), edit);
        // Field f is the model's column f - 1.
        mapper_->addMapping(edit, f - 1);
        cardEdits_.push_back(edit);
    }
    cardNote_->setText(
        QCoreApplication::translate("Kardovia", "Поля с %1 по %2 — в таблице.").arg(shown + 1).arg(fields));
    cardNote_->setVisible(shown < fields);
}

void DemoForm::showCurrentRecord()
{
    // Positions count from 1, rows from 0: position 3 is row 2. Position 0 gives row -1 and, like
    // a position past the last row, empties and disables the card.
    const int row = first_->CurrentPosition() - 1;
    const bool shown = row >= 0 && row < model_->rowCount();
    if (shown) {
        mapper_->setCurrentIndex(row);
    } else {
        for (QLineEdit* edit : cardEdits_) {
            edit->clear();
        }
    }
    cardFields_->setEnabled(shown);
}

void DemoForm::tableChanged(const TableChange& change)
{
    if (change.kind == TableChange::Kind::Reset) {
        rebuildCard();
        view_->resizeColumnsToContents(); // measures the rows in sight, not all of them
    }
    // Runs for every kind of change, since rows may have come or gone under the current position,
    // or its values changed.
    showCurrentRecord();
    setWindowModified(true); // open and new clear it again once they have succeeded
}

bool DemoForm::mayLeaveTable()
{
    if (!isWindowModified()) {
        return true;
    }
    switch (first_->messageBox(QCoreApplication::translate("Kardovia", "Сохранить изменения в таблице?"),
                               MessageStyle::QuestionYesNoCancel,
                               QCoreApplication::translate("Kardovia", "Несохранённые изменения"))) {
    case MessageResult::No: return true;
    case MessageResult::Yes:
        if (path_.isEmpty()) {
            saveAs();
        } else {
            saveTable(path_);
        }
        // The save methods return nothing, so the flag tells the outcome: a cancelled dialog or a
        // failed save leaves it set, and the caller must then stop.
        return !isWindowModified();
    default: return false;
    }
}

bool DemoForm::importIntoDatabase(const QString& tableFile, const QString& table)
{
    // A successful import shows the new table in place of the old one and drops its waiting
    // changes, so the user is asked first.
    if (!mayLeaveDatabase()) {
        return false;
    }
    QProgressDialog progress(QCoreApplication::translate("Kardovia", "Импорт записей из %1…")
                                 .arg(QDir::toNativeSeparators(QFileInfo(tableFile).fileName())),
                             QCoreApplication::translate("Kardovia", "Отмена"), 0, 1, this);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(QCoreApplication::translate("Kardovia", "Импорт из файла таблицы"));
    // Keeps the form's menu and close button out of reach while events are processed in the middle
    // of an import.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(importProgressDelay_);
    // Otherwise the dialog would reset itself on reaching its maximum; here it stays until it goes
    // out of scope.
    progress.setAutoReset(false);
    bool imported = false;
    // The result of runGuarded() is not enough: a cancelled import returns false without throwing.
    // `imported` stays false both then and after an error.
    first_->runGuarded([&] {
        imported = database_->importTableFile(tableFile, table, [&](int stored, int total) {
            // A total of 0 would make the range 0 to 0, which Qt draws as a busy indicator, so the
            // maximum is at least 1.
            progress.setMaximum(std::max(total, 1));
            progress.setValue(stored); // shows the window once the import has run long enough
            if (progress.isVisible()) {
                QCoreApplication::processEvents(); // lets its "Отмена" be pressed
            }
            return !progress.wasCanceled();
        });
    });
    showDatabase();
    return imported;
}

bool DemoForm::exportDatabaseTable(const QString& tableFile)
{
    // Leaves the shown table and its waiting changes alone, so there is no need to ask about them
    // first.
    return first_->runGuarded([&] { database_->exportTableFile(tableFile); });
}

bool DemoForm::mayLeaveDatabase()
{
    // A table read a window at a time is never dirty here, because its changes are stored as they
    // are made; the question comes only for one read whole.
    if (!database_->isDirty()) {
        return true;
    }
    switch (first_->messageBox(QCoreApplication::translate("Kardovia", "Сохранить изменения в базе данных?"),
                               MessageStyle::QuestionYesNoCancel,
                               QCoreApplication::translate("Kardovia", "Несохранённые изменения"))) {
    case MessageResult::No: return true;
    // A failed store returns false, so the import or close that asked does not go on and the
    // changes stay waiting.
    case MessageResult::Yes: return database_->submit();
    default: return false;
    }
}

} // namespace kardovia
