#include "app/DatabaseTab.h"

#include <kardovia/ChangeTrigger.h>
#include <kardovia/DatabaseError.h>
#include <kardovia/Error.h>
#include <kardovia/KeyedTableAdapter.h>
#include <kardovia/KeyedTableModel.h>
#include <kardovia/ModelNavigator.h>
#include <kardovia/SqlTableAdapter.h>
#include <kardovia/StandaloneTable.h>
#include <kardovia/TableFileTransfer.h>
#include <kardovia/TableNames.h>

#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace kardovia {

namespace {

constexpr int kCardHeight = 220; // pixels: six or seven fields

bool isKey(const QSqlTableModel& model, int column)
{
    return column >= 0 && column < model.columnCount() && model.primaryKey().contains(model.record().fieldName(column));
}

// Whether `column` of `model` is the key the database gives, which the tab shows and leaves alone.
bool isKey(const QAbstractItemModel* model, int column)
{
    if (const auto* sql = qobject_cast<const QSqlTableModel*>(model)) {
        return isKey(*sql, column);
    }
    if (const auto* keyed = qobject_cast<const KeyedTableModel*>(model)) {
        return column == keyed->keyColumn();
    }
    return false;
}

// A table whose primary key the database gives: the grid, the card and the entry dialog show
// it and leave it alone.
class KeyProtectingTableModel final : public QSqlTableModel {
  public:
    using QSqlTableModel::QSqlTableModel;

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QSqlTableModel::flags(index);
        if (isKey(*this, index.column())) {
            flags &= ~Qt::ItemIsEditable;
        }
        return flags;
    }
};

bool isServer(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// The tables a name alone reaches: on a server those of the connection's first schema (the
// driver would list every schema's, others' by their qualified names), in a file all but the
// engine's own bookkeeping.
QStringList tablesOf(const QSqlDatabase& db)
{
    QStringList tables;
    if (isServer(db)) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                  "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"));
        while (query.next()) {
            tables << query.value(0).toString();
        }
        return tables;
    }
    for (const QString& table : db.tables(QSql::Tables)) {
        if (!table.startsWith(QLatin1String("sqlite_"))) {
            tables << table;
        }
    }
    return tables;
}

} // namespace

DatabaseTab::DatabaseTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("databaseTab"));
    auto* layout = new QVBoxLayout(this);
    navigator_ = new ModelNavigator(this);
    navigator_->setObjectName(QStringLiteral("databaseNavigator"));
    layout->addWidget(navigator_);

    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("databaseView"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setWordWrap(false);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);

    card_ = new QGroupBox(QCoreApplication::translate("Kardovia", "Карточка записи"));
    card_->setObjectName(QStringLiteral("databaseCard"));
    auto* cardLayout = new QVBoxLayout(card_);
    cardFields_ = new QWidget;
    cardLayout_ = new QFormLayout(cardFields_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardScroll_ = new QScrollArea;
    cardScroll_->setWidgetResizable(true);
    cardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardScroll_->setFrameShape(QFrame::NoFrame);
    cardScroll_->setWidget(cardFields_);
    cardLayout->addWidget(cardScroll_, 1);
    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QCoreApplication::translate("Kardovia", "Сохранить"));
    save_->setObjectName(QStringLiteral("databaseSave"));
    revert_ = new QPushButton(QCoreApplication::translate("Kardovia", "Отменить"));
    revert_->setObjectName(QStringLiteral("databaseRevert"));
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(revert_);
    cardLayout->addLayout(buttons);

    auto* panes = new QSplitter(Qt::Vertical);
    panes->addWidget(view_);
    panes->addWidget(card_);
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 2);
    panes->setChildrenCollapsible(false);
    layout->addWidget(panes, 1);

    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("databaseNote"));
    note_->setWordWrap(true);
    note_->hide();
    layout->addWidget(note_);

    // A field of the card is written into the model when it is left; the save stores it.
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);

    connect(save_, &QPushButton::clicked, this, &DatabaseTab::submit);
    connect(revert_, &QPushButton::clicked, navigator_, &ModelNavigator::revert);
    connect(navigator_, &ModelNavigator::currentRowChanged, this, &DatabaseTab::showRecord);
    connect(navigator_, &ModelNavigator::dirtyChanged, this, &DatabaseTab::updateButtons);
    rebuildCard();
    updateButtons();
}

DatabaseTab::~DatabaseTab()
{
    close();
    // The navigator, a child, outlives this tab's own members: nothing it says may reach them.
    disconnect(navigator_, nullptr, this, nullptr);
}

QString DatabaseTab::open(const QString& path, const QString& table)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) { // SQLite would make an empty database of a missing file
        return QCoreApplication::translate("Kardovia", "Файл %1 не найден.").arg(shown);
    }
    const QString connection = newConnectionName();
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection).setDatabaseName(path);
    return openOn(connection, table, path, shown);
}

QString DatabaseTab::open(const PostgresUrl& url)
{
    const QString shown =
        QStringLiteral("%1/%2").arg(url.host.isEmpty() ? QStringLiteral("localhost") : url.host, url.database);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        return QCoreApplication::translate("Kardovia", "Базу данных %1 нельзя открыть: нет драйвера PostgreSQL "
                                                       "(пакет libqt6sql6-psql).")
            .arg(shown);
    }
    const QString connection = newConnectionName();
    addPostgresDatabase(url, connection);
    return openOn(connection, url.table, shown, shown, postgresConnectTimeout(url));
}

QString DatabaseTab::newConnectionName()
{
    static std::atomic<int> connections = 0;
    return QStringLiteral("kardovia-demo-database-%1").arg(++connections);
}

QString DatabaseTab::openOn(const QString& connection, const QString& table, const QString& path, const QString& shown,
                            int timeout)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QString error;
    if (!db.open()) {
        error = QCoreApplication::translate("Kardovia", "Базу данных %1 нельзя открыть: %2")
                    .arg(shown, db.lastError().text());
        // libpq's words for a server that did not answer in time.
        if (timeout > 0 && db.lastError().text().contains(QLatin1String("timeout expired"))) {
            error = QCoreApplication::translate("Kardovia", "Сервер базы данных %1 не ответил за %2 с. Время "
                                                            "ожидания задаёт параметр connect_timeout в URL.")
                        .arg(shown)
                        .arg(timeout);
        }
    } else if (const QStringList tables = tablesOf(db); tables.isEmpty()) {
        error = isServer(db) ? QCoreApplication::translate("Kardovia", "В базе данных %1 нет таблиц.").arg(shown)
                             : QCoreApplication::translate("Kardovia", "В файле %1 нет таблиц.").arg(shown);
    } else if (const QString name = table.isEmpty() ? tables.front() : table; !tables.contains(name)) {
        error = isServer(db)
                    ? QCoreApplication::translate("Kardovia", "В базе данных %1 нет таблицы «%2».").arg(shown, name)
                    : QCoreApplication::translate("Kardovia", "В файле %1 нет таблицы «%2».").arg(shown, name);
    } else {
        error = show(db, name);
    }
    db = QSqlDatabase();
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(connection);
        return error;
    }
    path_ = path;
    return {};
}

QString DatabaseTab::show(const QSqlDatabase& db, const QString& table)
{
    std::unique_ptr<QAbstractItemModel> model;
    std::unique_ptr<ModelAdapter> adapter;
    // The table's catalog is read through bound values: nothing of its name runs as SQL.
    std::vector<TableColumn> columns;
    try {
        const std::optional<std::vector<TableColumn>> described = describeTable(db, table);
        if (!described) {
            return QCoreApplication::translate("Kardovia", "Таблицу «%1» нельзя прочитать: её нет в базе данных.")
                .arg(table);
        }
        columns = *described;
    } catch (const DatabaseError& error) {
        return QCoreApplication::translate("Kardovia", "Таблицу «%1» нельзя прочитать: %2")
            .arg(table, QString::fromStdU16String(error.description()));
    }
    const auto keyParts =
        std::count_if(columns.begin(), columns.end(), [](const TableColumn& c) { return c.keyPart > 0; });
    // A server's table with a key may be far larger than its rows in memory: a window of rows
    // at a time is read by key, and every change is stored at once. Anything else is read
    // whole and its changes wait for "Сохранить".
    const bool keyed = isServer(db) && keyParts == 1;
    if (keyed) {
        auto opened = std::make_unique<KeyedTableModel>(nullptr, db);
        opened->setCountInBackground(true);
        if (!opened->setTable(table) || !opened->select()) {
            return QCoreApplication::translate("Kardovia", "Таблицу «%1» нельзя прочитать: %2")
                .arg(table, opened->lastError().text());
        }
        adapter = std::make_unique<KeyedTableAdapter>(opened.get());
        model = std::move(opened);
    } else {
        // QSqlTableModel, and Qt's catalog lookups under it, read the name quoted, and never
        // see one those lookups would put into a statement as it is. The large-table model
        // quotes every name itself and takes any.
        QString quoted;
        try {
            quoted = tableNameForModel(db, table);
        } catch (const DatabaseError& error) {
            return QString::fromStdU16String(error.description());
        }
        auto opened = std::make_unique<KeyProtectingTableModel>(nullptr, db);
        opened->setTable(quoted);
        opened->setEditStrategy(QSqlTableModel::OnManualSubmit);
        if (!opened->select()) {
            return QCoreApplication::translate("Kardovia", "Таблицу «%1» нельзя прочитать: %2")
                .arg(table, opened->lastError().text());
        }
        adapter = std::make_unique<SqlTableAdapter>(opened.get());
        model = std::move(opened);
    }

    const QString connection = db.connectionName();
    const QString path = path_;
    close(connection != connection_);
    connection_ = connection;
    path_ = path;
    model_ = std::move(model);
    adapter_ = std::move(adapter);
    table_ = table;
    columns_ = std::move(columns);
    // A key column named id reads as the record's number.
    const auto id = std::find_if(columns_.begin(), columns_.end(),
                                 [](const TableColumn& c) { return c.name == QLatin1String("id"); }) -
                    columns_.begin();
    if (id < static_cast<qsizetype>(columns_.size()) && id < model_->columnCount()) {
        model_->setHeaderData(id, Qt::Horizontal, QCoreApplication::translate("Kardovia", "№"));
    }

    QItemSelectionModel* unused = view_->selectionModel();
    view_->setModel(model_.get());
    delete unused;
    view_->resizeColumnsToContents();
    mapper_->setModel(model_.get());
    rebuildCard();
    save_->setVisible(!keyed);
    revert_->setVisible(!keyed);

    navigator_->setAdapter(adapter_.get());
    navigator_->setSelectionModel(view_->selectionModel());
    // The card follows the selection, whoever moves it: the bar, a click in the grid, a save
    // that brings the record back after the model read its rows again.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showRecord(current.row()); });
    // Whatever changes the model, the grid's editor, the card or the bar, may leave changes
    // waiting or none (a deleted row is marked through its header).
    const auto update = [this] { updateButtons(); };
    connect(model_.get(), &QAbstractItemModel::dataChanged, this, update);
    connect(model_.get(), &QAbstractItemModel::headerDataChanged, this, update);
    connect(model_.get(), &QAbstractItemModel::rowsInserted, this, update);
    connect(model_.get(), &QAbstractItemModel::rowsRemoved, this, update);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, update);
    showRecord(navigator_->currentRow());
    note_->hide();
    updateButtons();
    followOtherDesks(db, table);
    return {};
}

// Several desks: the changes others store show without any action. PostgreSQL tells them
// through the change trigger, installed here where the user may make it; where not, the tab
// says how.
void DatabaseTab::followOtherDesks(const QSqlDatabase& db, const QString& table)
{
    if (navigator_->setLiveChanges(true)) {
        return;
    }
    QSqlError error;
    if (installChangeTrigger(db, table, &error) && navigator_->setLiveChanges(true)) {
        return;
    }
    navigator_->setLiveChanges(false);
    note_->setText(QCoreApplication::translate("Kardovia", "Изменения других рабочих мест видны после F5: "
                                                           "триггер изменений не установлен (%1).")
                       .arg(error.text()));
    note_->show();
}

bool DatabaseTab::importTableFile(const QString& tableFile, const QString& table, const TableFileProgress& progress)
{
    const QSqlDatabase db = database();
    if (!db.isOpen()) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "Нет открытой базы данных."));
    }
    if (tablesOf(db).contains(table) || describeTable(db, table)) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "В базе данных уже есть таблица «%1».").arg(table));
    }
    // The table is shown once it is there: a name the models' catalog lookups would misread or
    // run is refused before anything is stored.
    static const QString unsafe = QStringLiteral("'\\\".[]`");
    if (std::any_of(table.begin(), table.end(), [](QChar c) { return unsafe.contains(c); })) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "Таблицу «%1» нельзя создать здесь: знаки %2 в "
                                                                    "имени таблицы не поддерживаются.")
                                .arg(table, QStringLiteral("' \" \\ . [ ] `")));
    }
    if (!kardovia::importTableFile(tableFile, db, table, {}, progress)) {
        return false;
    }
    if (const QString why = show(db, table); !why.isEmpty()) {
        throw DatabaseError(why);
    }
    return true;
}

int DatabaseTab::exportTableFile(const QString& tableFile) const
{
    const QSqlDatabase db = database();
    if (model_ == nullptr || !db.isOpen()) {
        throw DatabaseError(QCoreApplication::translate("Kardovia", "Нет открытой таблицы."));
    }
    // The key the database gives is the database's own, not a field of the records; a key the
    // user typed is one.
    QStringList columns;
    for (const TableColumn& column : columns_) {
        if (!column.generated) {
            columns << column.name;
        }
    }
    try {
        kardovia::exportTableFile(db, tableName(), tableFile, columns);
    } catch (const DatabaseError&) {
        throw;
    } catch (const Error& error) {
        if (error.number() != static_cast<int>(ErrorNumber::Overflow)) {
            throw;
        }
        // "Переполнение" alone does not say that the file has a limit the table passed: the
        // library's own word stays, in the user's language, with the limit after it.
        const QString told = QString::fromStdU16String(userMessage(error));
        const QString ownWords = told.mid(told.indexOf(QLatin1String(": ")) + 2);
        QString records = QStringLiteral("?");
        if (KeyedTableModel* keyed = keyedModel()) {
            // Its name may be one QSqlTableModel's statements could not hold: the model counts.
            while (keyed->canFetchMore(QModelIndex())) {
                keyed->fetchMore(QModelIndex());
            }
            records = QString::number(keyed->rowCount());
        } else if (QSqlQuery count(db);
                   count.exec(QStringLiteral("SELECT count(*) FROM ") + tableNameForModel(db, tableName())) &&
                   count.next()) {
            records = count.value(0).toString();
        }
        const QString why =
            QCoreApplication::translate("Kardovia", "%1: файл таблицы вмещает не больше 32 767 записей и 32 767 "
                                                    "полей, а в таблице «%2» записей %3, полей %4. Экспортируйте "
                                                    "часть таблицы или используйте другой формат.")
                .arg(ownWords, tableName(), records)
                .arg(columns.size());
        throw Error(error.number(), why.toStdU16String());
    }
    const int records = StandaloneTable::read(tableFile.toStdU16String()).records();
    note_->setText(QCoreApplication::translate("Kardovia", "Экспортировано записей: %1 в файл %2.")
                       .arg(records)
                       .arg(QDir::toNativeSeparators(tableFile)));
    note_->show();
    return records;
}

QSqlDatabase DatabaseTab::database() const
{
    return connection_.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(connection_, false);
}

void DatabaseTab::showUnavailable(const QString& why)
{
    note_->setText(why);
    note_->show();
}

void DatabaseTab::setMessageBoxFunction(const KardoWidget::MessageBoxFunction& function)
{
    navigator_->setMessageBoxFunction(function);
}

bool DatabaseTab::isDirty() const
{
    return model() != nullptr && model()->isDirty();
}

QSqlTableModel* DatabaseTab::model() const
{
    return qobject_cast<QSqlTableModel*>(model_.get());
}

KeyedTableModel* DatabaseTab::keyedModel() const
{
    return qobject_cast<KeyedTableModel*>(model_.get());
}

bool DatabaseTab::submit()
{
    mapper_->submit(); // what is typed in the card's box that still has the focus
    const bool stored = navigator_->submit();
    updateButtons();
    return stored;
}

QString DatabaseTab::tableName() const
{
    return model_ != nullptr ? table_ : QString();
}

QLineEdit* DatabaseTab::cardField(int column) const
{
    return column >= 0 && column < static_cast<int>(cardEdits_.size()) ? cardEdits_[column] : nullptr;
}

void DatabaseTab::close(bool dropConnection)
{
    navigator_->setSelectionModel(nullptr);
    navigator_->setModel(nullptr);
    mapper_->clearMapping(); // the mapper lets go of the model as it goes
    view_->setModel(nullptr);
    adapter_.reset();
    model_.reset();
    table_.clear();
    columns_.clear();
    if (dropConnection && !connection_.isEmpty()) {
        QSqlDatabase::removeDatabase(connection_);
        connection_.clear();
    }
    path_.clear();
}

// One box for each column, labelled with the model's header.
void DatabaseTab::rebuildCard()
{
    mapper_->clearMapping();
    while (cardLayout_->rowCount() > 0) {
        cardLayout_->removeRow(0);
    }
    cardEdits_.clear();
    const int columns = model_ != nullptr ? model_->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("databaseField_%1").arg(column));
        edit->setReadOnly(isKey(model_.get(), column));
        cardLayout_->addRow(model_->headerData(column, Qt::Horizontal).toString(), edit);
        mapper_->addMapping(edit, column);
        cardEdits_.push_back(edit);
    }
    // The card shows every field of a narrow table without scrolling, and a wide one's first
    // few; the grid takes the rest of the height.
    cardScroll_->setMinimumHeight(std::min(cardFields_->sizeHint().height(), kCardHeight));
}

void DatabaseTab::showRecord(int row)
{
    const bool shown = model_ != nullptr && row >= 0 && row < model_->rowCount();
    if (shown) {
        mapper_->setCurrentIndex(row);
    } else {
        for (QLineEdit* edit : cardEdits_) {
            edit->clear();
        }
    }
    card_->setEnabled(model_ != nullptr);
    for (QLineEdit* edit : cardEdits_) {
        edit->setEnabled(shown);
    }
}

void DatabaseTab::updateButtons()
{
    const bool dirty = isDirty();
    save_->setEnabled(dirty);
    revert_->setEnabled(dirty);
}

} // namespace kardovia
