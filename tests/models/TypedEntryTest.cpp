// The model navigator's entry dialog made for typed data, over SQLite and PostgreSQL tables
// through a QSqlRelationalTableModel: an editor per type, the values typed stored exactly (read
// through a second connection), a generated key never typed into, the host's own editors, and
// messages that name a field by its header and a record by its name.
#include "SqliteFile.h"
#include "WidgetTestSupport.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/SqlTableAdapter.h"
#include "ui/ModelNavigator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QItemEditorFactory>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRelationalTableModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTranslator>

using namespace kardovia;
using namespace kardovia::testing;

using Engine = TestDatabase::Engine;
// Lets a QVariant hold an Engine, which the "engine" column of the data-driven tests needs for
// addColumn<Engine>() and QFETCH. It stands outside any namespace and ahead of the first use, as
// Qt requires.
Q_DECLARE_METATYPE(TestDatabase::Engine)

namespace {

// kinds, and items whose columns are of every type an editor is made for. Column order:
// 0 id, 1 name, 2 done, 3 due, 4 stamp, 5 qty, 6 price, 7 big, 8 note, 9 kind, 10 email.
QStringList schemaFor(Engine engine)
{
    // kinds comes first because items refers to it, and its two rows must exist before an item can
    // name one: SqliteFile turns foreign keys on. An INTEGER PRIMARY KEY is SQLite's rowid, so an
    // insert that gives no id gets one. The declared types are what a model can learn a column's
    // kind from, as SQLite itself would store other values too.
    if (engine == Engine::SQLite) {
        return {QStringLiteral("CREATE TABLE kinds (id INTEGER PRIMARY KEY, title TEXT NOT NULL)"),
                QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, done BOOLEAN, due DATE, "
                               "stamp TIMESTAMP, qty INTEGER, price NUMERIC(10,2), big NUMERIC(20,2), note CLOB, "
                               "kind INTEGER REFERENCES kinds(id), email TEXT UNIQUE)"),
                QStringLiteral("INSERT INTO kinds VALUES (1, 'Книги'), (2, 'Журналы')")};
    }
    // GENERATED ALWAYS makes the server refuse an insert that gives an id of its own, so a dialog
    // that sent the key field along would fail here, where SQLite would accept it.
    return {QStringLiteral("CREATE TABLE kinds (id integer PRIMARY KEY, title text NOT NULL)"),
            QStringLiteral("CREATE TABLE items (id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                           "name varchar(80), done boolean, due date, stamp timestamp, qty integer, "
                           "price numeric(10,2), big numeric(20,2), note text, kind integer REFERENCES kinds(id), "
                           "email varchar(80) UNIQUE)"),
            QStringLiteral("INSERT INTO kinds VALUES (1, 'Книги'), (2, 'Журналы')")};
}

// What the reader reads of items' typed columns, in one text per column.
QString storedSelect(Engine engine)
{
    // PostgreSQL casts to text on its side, so the comparison is with the database's own writing:
    // a numeric keeps its scale (300000.00) and its digits don't pass through a double. SQLite
    // needs no casts. kind is read as the stored number, not as the title the model shows for it.
    return engine == Engine::SQLite
               ? QStringLiteral(
                     "SELECT name, done, due, stamp, qty, price, big, note, kind, email FROM items ORDER BY id")
               : QStringLiteral("SELECT name, done::text, due::text, stamp::text, qty, price::text, big::text, note, "
                                "kind, email FROM items ORDER BY id");
}

// The lookup asks for both name and type: editorOf<QLineEdit>(window, 3) wants a QLineEdit called
// "field_3". A base class matches its subclasses, so QAbstractSpinBox finds any spin box. A miss
// ends the program, since a reference must be returned and QVERIFY works only in functions
// returning void.
template <class Editor> Editor& editorOf(QWidget& window, int column)
{
    auto* editor = window.findChild<Editor*>(QStringLiteral("field_%1").arg(column));
    if (editor == nullptr) {
        qFatal("no editor of the expected kind for column %d", column);
    }
    return *editor;
}

// Types `text` key by key, a letter beyond ASCII as the key event of its text.
void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            // toLatin1() gives 0 for a Cyrillic letter, so the letter travels as the event's text,
            // which is what an editor inserts.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Replaces what the editor holds by keystrokes, so that its validation and change signals act as
// they do for a user. Suits a line edit and also a widget with one inside, such as a spin box. It
// does not suit QPlainTextEdit, which has no line edit: for that, call typeKeys() directly.
void typeInto(QWidget& editor, const QString& text)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(&editor);
    if (line == nullptr) {
        line = editor.findChild<QLineEdit*>();
    }
    // On failure this leaves typeInto() alone: the test is marked failed, yet the caller goes on
    // to its next line.
    QVERIFY(line != nullptr);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    typeKeys(line, text);
}

// Goes through the real button, so the dialog does its own checking and storing. The window may
// still be open afterwards, when a value was refused.
void clickOk(QWidget& window)
{
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdOKCancel_0")), Qt::LeftButton);
}

// A host's editor for a column: a spin box of its own, counted as it is used.
class StarsDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Mutable because setModelData() is const in the base class. Tells a test that the value went
    // through the delegate and not around it.
    mutable int written = 0;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QSpinBox(parent);
        // hostEditorsTakeTheirColumns() looks this box up as "field_5", so it expects the dialog
        // to put its own name over the one given here.
        box->setObjectName(QStringLiteral("stars"));
        box->setRange(0, 5);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The column holds ten times the stars shown: 40 is shown as 4. The division drops a
        // remainder, so 45 would show as 4 too, and NULL reads as 0.
        static_cast<QSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toInt() / 10);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        ++written;
        // The way back, 4 becoming 40. The factor is what makes the delegate visible in the table:
        // an editor that wrote its number directly would leave 4.
        model->setData(index, static_cast<QSpinBox*>(editor)->value() * 10, Qt::EditRole);
    }
};

} // namespace

// QTest runs init() before and cleanup() after each test and each data row, so the members below
// start empty every time. A test calls open() first, which fills database_ and then has reopen()
// build the model and form over it; from then on it works through navigator_ and checks log_ and
// the reader connection. The helpers are plain private methods, not slots, or QTest would run them
// as tests.
class TypedEntryTest : public QObject {
    Q_OBJECT

  private:
    // Declared before the model and the form because members are destroyed in reverse: the form
    // goes first, then the model, then the database, which must outlive any model over it.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<QSqlRelationalTableModel> table_;
    std::unique_ptr<QWidget> form_;
    // Created with form_ as its parent and replaced on each reopen(), so a pointer kept from
    // before a reopen() must not be used.
    ModelNavigator* navigator_ = nullptr;
    // What the navigator has told since the last reopen(), or since a test cleared it. Tests count
    // the entries as well as read them, so an extra message fails them.
    MessageLog log_;

    // Can end before reopen() when there is no server to use or a check fails, and such a return
    // leaves open() only. Callers that may run on PostgreSQL therefore look at currentTestFailed()
    // and form_ before they touch navigator_.
    void open(Engine engine)
    {
        if (engine == Engine::SQLite) {
            database_ = std::make_unique<SqliteFile>(schemaFor(engine));
        } else {
            // Made without statements, so the tables are created only past the check for a server.
            // Until the move below the database belongs to this local, and an early return leaves
            // database_ null.
            auto server = std::make_unique<PostgresDatabase>(QStringList());
            KARDOVIA_QTEST_REQUIRE_POSTGRES(server->schema());
            for (const QString& statement : schemaFor(engine)) {
                server->run(statement);
            }
            database_ = std::move(server);
        }
        reopen();
    }

    // The form over items, read anew.
    void reopen()
    {
        // The form goes before the model because its navigator's adapter points into table_.
        // Resetting both here also means that a failure further down leaves form_ null, which the
        // tests check for.
        form_.reset();
        table_.reset();
        QSqlDatabase db = database_->db();
        // Set before the model exists, since a query takes the policy its connection has when it
        // is created. Read as a double, 12345678901234567.89 would lose its last digits.
        db.setNumericalPrecisionPolicy(QSql::HighPrecision); // a numeric as its text, every digit
        table_ = std::make_unique<QSqlRelationalTableModel>(nullptr, db);
        table_->setTable(QStringLiteral("items"));
        // Has to follow setTable(), which names the table whose column 9 (kind) this is. The model
        // then shows the title, such as Журналы, while the column goes on storing the id, 2.
        table_->setRelation(9, QSqlRelation(QStringLiteral("kinds"), QStringLiteral("id"), QStringLiteral("title")));
        table_->setJoinMode(QSqlRelationalTableModel::LeftJoin); // a record without a kind is shown too
        // Edits gather in the row and are written together when it is submitted, so a record's
        // fields reach the database as one statement and not one by one.
        table_->setEditStrategy(QSqlTableModel::OnRowChange);
        // Takes effect with the select() below. Ordered by id, record No. 1 is the first one
        // added, which the message tests count on.
        table_->setSort(0, Qt::AscendingOrder);
        // In column order, one for each column of items. These are the names the messages are
        // expected to use in place of the database's own.
        const QStringList headers{QStringLiteral("Код"),  QStringLiteral("Имя"),     QStringLiteral("Готово"),
                                  QStringLiteral("Срок"), QStringLiteral("Отметка"), QStringLiteral("Количество"),
                                  QStringLiteral("Цена"), QStringLiteral("Сумма"),   QStringLiteral("Заметка"),
                                  QStringLiteral("Вид"),  QStringLiteral("E-mail")};
        for (int c = 0; c < headers.size(); ++c) {
            table_->setHeaderData(c, Qt::Horizontal, headers[c]);
        }
        QVERIFY2(table_->select(), qPrintable(table_->lastError().text()));
        form_ = std::make_unique<QWidget>();
        navigator_ = new ModelNavigator(form_.get());
        log_ = MessageLog();
        log_.attach(*navigator_);
        navigator_->setAdapter(new SqlTableAdapter(table_.get(), nullptr, navigator_));
        navigator_->setTypedEntry(true);
        form_->show();
    }

    // Reads through the second connection, so a value that sits only in the model's cache, or in a
    // transaction not yet committed, does not count as stored.
    [[nodiscard]] QStringList stored() const { return database_->read(storedSelect(database_->engine())); }

    // Opens the dialog with `open` and runs `inside` in it; fails when no dialog opened.
    void inDialog(const std::function<void()>& open, const std::function<void(QWidget&)>& inside)
    {
        // A check that fails within `inside` returns from that lambda, and one here returns from
        // inDialog(); in both cases the test's following lines still run.
        QVERIFY(driveModal(open, inside));
    }

  private Q_SLOTS:
    // Must come before any widget is made, as widgets take the default locale when created. The
    // expected texts rest on it: 05.01.2027 for a date, a comma in 300000,00.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void cleanup()
    {
        // The same order as in reopen(), with the database last: closing its connections while a
        // model still has a query on them would break the rule TestDatabase sets.
        form_.reset();
        table_.reset();
        database_.reset();
        // One test switches the default to US English; init() puts Russian back before the next
        // one.
        QLocale::setDefault(QLocale::c());
    }

    void eachEditorStoresItsValueExactly_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("big");
        // One row as read() joins it, in the order of storedSelect(): name, done, due, stamp, qty,
        // price, big, note, kind, email. The note's line break lies within the value, so the row
        // is still one entry of the list. The engines differ in done (1 or true) and price (300000
        // or 300000.00).
        QTest::addColumn<QString>("expected");
        // SQLite's NUMERIC affinity keeps 15 significant digits: a value of 15 digits comes back
        // whole; PostgreSQL keeps all 20.
        QTest::addRow("SQLite") << Engine::SQLite << QStringLiteral("1234567890123,45")
                                << QStringLiteral("Иванов И. И.|1|2027-01-05|2027-01-05 10:30:00|42|300000|"
                                                  "1234567890123.45|строка 1\nстрока 2|2|a@example.org");
        QTest::addRow("PostgreSQL") << Engine::PostgreSQL << QStringLiteral("12345678901234567,89")
                                    << QStringLiteral("Иванов И. И.|true|2027-01-05|2027-01-05 10:30:00|42|300000.00|"
                                                      "12345678901234567.89|строка 1\nстрока 2|2|a@example.org");
    }
    void eachEditorStoresItsValueExactly()
    {
        QFETCH(Engine, engine);
        QFETCH(QString, big);
        QFETCH(QString, expected);
        open(engine);
        // open() may have returned early, and then there is no navigator to drive.
        if (QTest::currentTestFailed() || form_ == nullptr) {
            return;
        }
        inDialog([this] { navigator_->addRecord(); },
                 [&](QWidget& window) {
                     // The generated key is shown, and takes no typing.
                     QVERIFY(!editorOf<QAbstractSpinBox>(window, 0).isEnabled() ||
                             editorOf<QAbstractSpinBox>(window, 0).isReadOnly());
                     typeInto(editorOf<QLineEdit>(window, 1), QStringLiteral("Иванов И. И."));
                     // Clicked near the left edge, where the box is drawn. A check box reacts on
                     // its box and label only, and the default click in the middle of a wide one
                     // without text could miss.
                     QTest::mouseClick(&editorOf<QCheckBox>(window, 2), Qt::LeftButton, {}, QPoint(4, 4));
                     typeInto(editorOf<QLineEdit>(window, 3), QStringLiteral("05.01.2027")); // the locale's form
                     // Typed in another form than the locale's. The second dialog shows 05.01.2027
                     // 10:30:00, so the text was read as a moment and not just carried along.
                     typeInto(editorOf<QLineEdit>(window, 4), QStringLiteral("2027-01-05 10:30:00")); // ISO
                     typeInto(editorOf<QAbstractSpinBox>(window, 5), QStringLiteral("41"));
                     // Steps the number just typed, which shows that the box took 41 as its value
                     // and did not merely display it.
                     QTest::keyClick(&editorOf<QAbstractSpinBox>(window, 5), Qt::Key_Up); // 42
                     typeInto(editorOf<QLineEdit>(window, 6), QStringLiteral("300000"));
                     typeInto(editorOf<QLineEdit>(window, 7), big);
                     auto& note = editorOf<QPlainTextEdit>(window, 8);
                     note.setFocus();
                     typeKeys(&note, QStringLiteral("строка 1"));
                     // Return has to start a new line in the note. Were it to press the default
                     // button, the dialog would close with half the fields empty.
                     QTest::keyClick(&note, Qt::Key_Return);
                     typeKeys(&note, QStringLiteral("строка 2"));
                     auto& kind = editorOf<QComboBox>(window, 9);
                     QCOMPARE(kind.count(), 3); // no reference, Книги, Журналы
                     kind.setCurrentIndex(kind.findText(QStringLiteral("Журналы")));
                     typeInto(editorOf<QLineEdit>(window, 10), QStringLiteral("a@example.org"));
                     clickOk(window);
                     // A refusal would keep the window open and modal, so this tells a stored
                     // record from a refused one before the table is read.
                     QVERIFY(QApplication::activeModalWidget() != &window);
                 });
        // The cast-like size_t{0} matches the type of size(), as QCOMPARE wants both sides of one
        // type.
        QCOMPARE(log_.messages.size(), std::size_t{0});
        QCOMPARE(stored(), QStringList{expected});
        // The table was empty, so the first key the database gives is 1; the dialog had none to
        // send.
        QCOMPARE(database_->read(QStringLiteral("SELECT id FROM items")), QStringList{QStringLiteral("1")});

        // Opened again on the record, every editor shows what is stored: numerics with every digit.
        reopen();
        // The model is a new one after reopen(), so what the editors show was read from the
        // database and is not left over from typing.
        inDialog([this] { navigator_->editRecord(); },
                 [&](QWidget& window) {
                     QCOMPARE(editorOf<QAbstractSpinBox>(window, 0).text(), QStringLiteral("1"));
                     QVERIFY(editorOf<QCheckBox>(window, 2).isChecked());
                     QCOMPARE(editorOf<QLineEdit>(window, 3).text(), QStringLiteral("05.01.2027"));
                     QCOMPARE(editorOf<QLineEdit>(window, 4).text(), QStringLiteral("05.01.2027 10:30:00"));
                     QCOMPARE(editorOf<QAbstractSpinBox>(window, 5).text(), QStringLiteral("42"));
                     // Two decimals on both engines, although SQLite stores a bare 300000: they
                     // come from the scale in the declared NUMERIC(10,2).
                     QCOMPARE(editorOf<QLineEdit>(window, 6).text(), QStringLiteral("300000,00"));
                     QCOMPARE(editorOf<QLineEdit>(window, 7).text(), engine == Engine::SQLite ? big : big);
                     QCOMPARE(editorOf<QPlainTextEdit>(window, 8).toPlainText(), QStringLiteral("строка 1\nстрока 2"));
                     QCOMPARE(editorOf<QComboBox>(window, 9).currentText(), QStringLiteral("Журналы"));
                     // A change of one field writes that field alone.
                     QTest::mouseClick(&editorOf<QCheckBox>(window, 2), Qt::LeftButton, {}, QPoint(4, 4));
                     clickOk(window);
                 });
        QCOMPARE(log_.messages.size(), std::size_t{0});
        // The expected row with done alone turned over. The "И." in front ties the replacement to
        // the field after the name. The rest must match to the last digit, so a number or moment
        // that changed by being read and written back would show here.
        QString unchecked = expected;
        unchecked.replace(engine == Engine::SQLite ? QStringLiteral("И.|1|") : QStringLiteral("И.|true|"),
                          engine == Engine::SQLite ? QStringLiteral("И.|0|") : QStringLiteral("И.|false|"));
        QCOMPARE(stored(), QStringList{unchecked});
    }

    // Also supplies the rows of two later tests, which run on both engines; a column added here
    // reaches them as well.
    void generatedColumnsAreKnownToBothAdapters_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addRow("SQLite") << Engine::SQLite;
        QTest::addRow("PostgreSQL") << Engine::PostgreSQL;
    }
    void generatedColumnsAreKnownToBothAdapters()
    {
        QFETCH(Engine, engine);
        open(engine);
        if (QTest::currentTestFailed() || form_ == nullptr) {
            return;
        }
        // One table with the three cases side by side: a key the database counts up, a column with
        // a mere default, and a computed one. PostgreSQL needs the word STORED; without it SQLite
        // computes the value on reading.
        if (engine == Engine::PostgreSQL) {
            database_->run(QStringLiteral("CREATE TABLE serials (id serial PRIMARY KEY, made timestamp DEFAULT now(), "
                                          "total integer GENERATED ALWAYS AS (1 + 1) STORED)"));
        } else {
            database_->run(QStringLiteral("CREATE TABLE serials (id INTEGER PRIMARY KEY AUTOINCREMENT, made TEXT "
                                          "DEFAULT CURRENT_TIMESTAMP, total INTEGER GENERATED ALWAYS AS (1 + 1))"));
        }
        // Both kinds of model are opened on the same table, so that the two adapters can be held
        // to the same answers. Each adapter is declared after its model and is thus destroyed
        // before it, and all of them go before cleanup() closes the database.
        QSqlTableModel serials(nullptr, database_->db());
        serials.setTable(QStringLiteral("serials"));
        QVERIFY(serials.select());
        SqlTableAdapter tableAdapter(&serials);
        KeyedTableModel keyed(nullptr, database_->db());
        QVERIFY(keyed.setTable(QStringLiteral("serials")));
        QVERIFY(keyed.select());
        KeyedTableAdapter keyedAdapter(&keyed);
        // The casts give the braced list a single element type, without which the loop could not
        // deduce one from two adapter classes.
        for (const ModelAdapter* adapter :
             {static_cast<const ModelAdapter*>(&tableAdapter), static_cast<const ModelAdapter*>(&keyedAdapter)}) {
            QVERIFY(adapter->columnTraits(0).generated);  // the key
            QVERIFY(!adapter->columnTraits(1).generated); // a default is typed over when given
            QCOMPARE(adapter->columnTraits(1).name, QStringLiteral("made"));
        }
        // A computed column: QSQLITE's table model leaves it out; where a model has it, it is generated.
        QCOMPARE(serials.columnCount() == 3, engine == Engine::PostgreSQL);
        if (serials.columnCount() == 3) {
            QVERIFY(tableAdapter.columnTraits(2).generated);
        }
        QCOMPARE(keyed.columnCount() == 3, engine == Engine::PostgreSQL);
        if (keyed.columnCount() == 3) {
            QVERIFY(keyedAdapter.columnTraits(2).generated);
        }
        // The table from schemaFor(), for the other traits: price has scale 2 from NUMERIC(10,2),
        // and kind has the relation set in reopen(). note (CLOB or text) is long, while name is
        // not, be it TEXT on SQLite or varchar(80) on PostgreSQL.
        const SqlTableAdapter items(table_.get());
        QVERIFY(items.columnTraits(0).generated);
        QVERIFY(items.columnTraits(6).decimal);
        QCOMPARE(items.columnTraits(6).scale, 2);
        QVERIFY(items.columnTraits(8).longText);
        QVERIFY(!items.columnTraits(1).longText);
        QVERIFY(items.columnTraits(9).relation != nullptr);
    }

    // The key is never typed into: disabled when adding and editing, and left out when the host
    // asks; a record added takes the key the database gives.
    void generatedKeyIsNeverTypedInto_data() { generatedColumnsAreKnownToBothAdapters_data(); }
    void generatedKeyIsNeverTypedInto()
    {
        QFETCH(Engine, engine);
        open(engine);
        if (QTest::currentTestFailed() || form_ == nullptr) {
            return;
        }
        inDialog([this] { navigator_->addRecord(); },
                 [&](QWidget& window) {
                     auto& key = editorOf<QAbstractSpinBox>(window, 0);
                     QVERIFY(key.isReadOnly());
                     // Typing goes nowhere, and the focus starts in the first field that takes it.
                     QTest::keyClicks(&key, QStringLiteral("77"));
                     // The field is blank while adding, since the key is not known until the
                     // database has stored the record.
                     QCOMPARE(key.text(), QString());
                     QCOMPARE(window.focusWidget(), &editorOf<QLineEdit>(window, 1));
                     typeInto(editorOf<QLineEdit>(window, 1), QStringLiteral("Первый"));
                     clickOk(window);
                 });
        // Holds for the dialogs opened from here on, both the adding and the editing one.
        navigator_->setGeneratedFieldsShown(false);
        inDialog([this] { navigator_->addRecord(); },
                 [&](QWidget& window) {
                     // Editor and label both go. The remaining editors keep their numbers, which
                     // follow the column and not the place in the dialog: the name is still
                     // field_1.
                     QVERIFY(window.findChild<QWidget*>(QStringLiteral("field_0")) == nullptr);
                     QVERIFY(window.findChild<QLabel*>(QStringLiteral("label_0")) == nullptr);
                     typeInto(editorOf<QLineEdit>(window, 1), QStringLiteral("Второй"));
                     clickOk(window);
                 });
        inDialog([this] { navigator_->editRecord(); },
                 [&](QWidget& window) {
                     QVERIFY(window.findChild<QWidget*>(QStringLiteral("field_0")) == nullptr);
                     // Confirmed with nothing changed: that must bring no message, and the rows
                     // read below must be as they were added.
                     clickOk(window);
                 });
        // The description is an argument and may be evaluated even when the check holds, hence the
        // test for an empty list before messages[0].
        QVERIFY2(log_.messages.empty(), qPrintable(log_.messages.empty() ? QString() : log_.messages[0].text));
        QCOMPARE(database_->read(QStringLiteral("SELECT id, name FROM items ORDER BY id")),
                 (QStringList{QStringLiteral("1|Первый"), QStringLiteral("2|Второй")}));
    }

    // What is typed that reads as no value of its field is told naming the field's header, the
    // verb agreeing with what the field takes, and the dialog stays open with it.
    void refusedValuesAreToldByHeader_data()
    {
        // One row for each form of the Russian verb: нужна with a date, нужны with date and time,
        // нужно with a number. The table is empty, so the record being added is No. 1.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addRow("date") << 3 << QStringLiteral("32.13.2027")
                              << QStringLiteral("Запись № 1 не добавлена!\nВ поле «Срок» нужна дата в виде ДД.ММ.ГГГГ, "
                                                "а набрано «32.13.2027».");
        QTest::addRow("moment") << 4 << QStringLiteral("завтра")
                                << QStringLiteral(
                                       "Запись № 1 не добавлена!\nВ поле «Отметка» нужны дата и время в виде "
                                       "ДД.ММ.ГГГГ ЧЧ:мм:СС, а набрано «завтра».");
        // A lone decimal separator belongs in a number but has no digit, so it can pass as typing
        // and still has to be refused on OK.
        QTest::addRow("decimal") << 6 << QStringLiteral(",")
                                 << QStringLiteral(
                                        "Запись № 1 не добавлена!\nВ поле «Цена» нужно число, а набрано «,».");
    }
    void refusedValuesAreToldByHeader()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        open(Engine::SQLite);
        inDialog([this] { navigator_->addRecord(); },
                 [&](QWidget& window) {
                     typeInto(editorOf<QLineEdit>(window, column), typed);
                     clickOk(window);
                     QCOMPARE(QApplication::activeModalWidget(), &window); // kept open, with what was typed
                     QCOMPARE(editorOf<QLineEdit>(window, column).text(), typed);
                 });
        // Exactly one message: the refusal is told once, and the count below shows that no part of
        // the record was written.
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(log_.messages[0].text, message);
        QCOMPARE(database_->read(QStringLiteral("SELECT count(*) FROM items")), QStringList{QStringLiteral("0")});
    }

    // Each message of a refused value, in Russian (the verb agreeing with what the field takes)
    // and in English; a truth value in a text box (the typed dialog off) is asked for in the
    // words the box shows it in.
    void refusedValuesReadRightInBothLanguages_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("column");
        // What an edit dialog shows for the stored value, given for the truth rows only; left
        // empty, the second dialog of the test is skipped.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // Number 2, because the model already holds one record when the dialog adds another.
        const QString added = QStringLiteral("Запись № 2 не добавлена!\n");
        const QString addedEn = QStringLiteral("Record No. 2 was not added!\n");
        QTest::addRow("ru date") << false << true << 1 << QString()
                                 << added +
                                        QStringLiteral("В поле «Дата» нужна дата в виде ДД.ММ.ГГГГ, а набрано «x».");
        QTest::addRow("ru time") << false << true << 2 << QString()
                                 << added +
                                        QStringLiteral("В поле «Время» нужно время в виде ЧЧ:мм:СС, а набрано «x».");
        QTest::addRow("ru moment") << false << true << 3 << QString()
                                   << added + QStringLiteral("В поле «Момент» нужны дата и время в виде ДД.ММ.ГГГГ "
                                                             "ЧЧ:мм:СС, а набрано «x».");
        // Here typed is false, so the dialog has plain text boxes. The message offers true or
        // false first, the words such a box shows the value in.
        QTest::addRow("ru truth as text") << false << false << 0 << QStringLiteral("true")
                                          << added + QStringLiteral("В поле «Флаг» нужно true или false, да или нет, "
                                                                    "1 или 0, а набрано «x».");
        QTest::addRow("en date") << true << true << 1 << QString()
                                 << addedEn +
                                        QStringLiteral("Field “Дата” takes a date as M/D/YYYY, and “x” was typed.");
        QTest::addRow("en moment") << true << true << 3 << QString()
                                   << addedEn + QStringLiteral("Field “Момент” takes a date and time as M/D/YYYY "
                                                               "h:mm:ss AP, and “x” was typed.");
        QTest::addRow("en truth as text") << true << false << 0 << QStringLiteral("true")
                                          << addedEn + QStringLiteral("Field “Флаг” takes true or false, yes or no, 1 "
                                                                      "or 0, and “x” was typed.");
    }
    void refusedValuesReadRightInBothLanguages()
    {
        QFETCH(bool, english);
        QFETCH(bool, typed);
        QFETCH(int, column);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QTranslator translator;
        // The messages are written in Russian, so only the English rows load a translation. The
        // locale changes along with it, as the date pattern in the message comes from there:
        // ДД.ММ.ГГГГ against M/D/YYYY.
        if (english) {
            QVERIFY(translator.load(QStringLiteral("kardovia_en"), QStringLiteral(KARDOVIA_TRANSLATIONS_DIR)));
            QVERIFY(QCoreApplication::installTranslator(&translator));
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        }
        // No database this time. A QStandardItemModel declares no column types, so the values of
        // the one record are the only sign of what a column takes.
        QStandardItemModel model(0, 4);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Флаг"), QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Момент")});
        QList<QStandardItem*> row;
        for (const QVariant& value : {QVariant(true), QVariant(QDate(2027, 1, 5)), QVariant(QTime(10, 30)),
                                      QVariant(QDateTime(QDate(2027, 1, 5), QTime(10, 30)))}) {
            auto* item = new QStandardItem;
            // Stored as a QDate, QTime, QDateTime or bool under the edit role. Items made from
            // text would turn all four columns into text, and "x" would be a good value for them.
            item->setData(value, Qt::EditRole);
            row << item;
        }
        model.appendRow(row);
        QWidget form;
        auto* navigator = new ModelNavigator(&form);
        MessageLog log;
        log.attach(*navigator);
        navigator->setModel(&model);
        navigator->setTypedEntry(typed);
        form.show();
        QVERIFY(driveModal([navigator] { navigator->addRecord(); },
                           [&](QWidget& window) {
                               // The two dialogs name their boxes differently: field_1 in the
                               // typed one, txtField_1 in the plain one.
                               QLineEdit* box =
                                   typed ? window.findChild<QLineEdit*>(QStringLiteral("field_%1").arg(column))
                                         : window.findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(column));
                               QVERIFY(box != nullptr);
                               // Set and not typed, as a validator can hold back a key but not
                               // setText(). The value thus reaches the check that OK makes.
                               box->setText(QStringLiteral("x"));
                               clickOk(window);
                           }));
        if (!shown.isEmpty()) { // what the edit shows the value as is what the message asks for
            QVERIFY(driveModal(
                [navigator] { navigator->editRecord(); },
                [&](QWidget& window) {
                    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(column))->text(), shown);
                }));
        }
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(!log.messages.empty());
        QCOMPARE(log.messages[0].text, message);
        // The refused record must not stay behind as an empty row.
        QCOMPARE(model.rowCount(), 1);
    }

    // The database's refusal names the column by its header, and the delete question names the record.
    void databaseMessagesNameHeadersAndRecords_data() { generatedColumnsAreKnownToBothAdapters_data(); }
    void databaseMessagesNameHeadersAndRecords()
    {
        QFETCH(Engine, engine);
        open(engine);
        if (QTest::currentTestFailed() || form_ == nullptr) {
            return;
        }
        // Both records get the same address, which the UNIQUE email column allows once. The first
        // is stored, the second is refused.
        for (const QString& name : {QStringLiteral("Иванов И. И."), QStringLiteral("Петров П. П.")}) {
            inDialog([this] { navigator_->addRecord(); },
                     [&](QWidget& window) {
                         typeInto(editorOf<QLineEdit>(window, 1), name);
                         typeInto(editorOf<QLineEdit>(window, 10), QStringLiteral("same@example.org"));
                         clickOk(window);
                     });
        }
        // Exactly one message, so the first record went in without a word and the one read below
        // belongs to the second.
        QVERIFY2(log_.messages.size() == 1, qPrintable(log_.messages.empty() ? QString() : log_.messages[0].text));
        const QString told = log_.messages[0].text;
        // Compared by its beginning, since what follows these two lines differs between the
        // databases.
        QVERIFY2(told.startsWith(QStringLiteral("Запись № 2 не добавлена!\nНарушено ограничение поля «E-mail».\n")),
                 qPrintable(told));
        // Looks at the first two lines only. The comparison heeds case and the hyphen, so the
        // header "E-mail" does not count as the column name "email".
        QVERIFY2(!told.section(u'\n', 0, 1).contains(QStringLiteral("email")), qPrintable(told));

        log_.messages.clear();
        // Back to the stored record, so that the question is about No. 1.
        navigator_->toFirst();
        navigator_->deleteRecord(); // answered No
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(log_.messages[0].text, QStringLiteral("Удалить запись № 1 (Иванов И. И.)?"));
        // With no title column set, the question took the name; from here on it takes the email,
        // column 10.
        navigator_->setRecordTitleColumn(10);
        log_.messages.clear();
        navigator_->deleteRecord();
        QCOMPARE(log_.messages[0].text, QStringLiteral("Удалить запись № 1 (same@example.org)?"));
        QCOMPARE(database_->read(QStringLiteral("SELECT count(*) FROM items")), QStringList{QStringLiteral("1")});
    }

    // A host's delegate makes the column's editor and reads its value; a factory gives the
    // editors of a type to every column without a delegate.
    void hostEditorsTakeTheirColumns()
    {
        open(Engine::SQLite);
        // Lives on the stack while the navigator is handed a plain pointer, so it has to outlast
        // the dialogs that use it. Declared here, it does so to the end of the test.
        StarsDelegate stars;
        navigator_->setItemDelegateForColumn(5, &stars);
        QCOMPARE(navigator_->itemDelegateForColumn(5), &stars);
        inDialog([this] { navigator_->addRecord(); },
                 [&](QWidget& window) {
                     auto* box = window.findChild<QSpinBox*>(QStringLiteral("field_5"));
                     QVERIFY(box != nullptr);
                     box->setValue(4);
                     typeInto(editorOf<QLineEdit>(window, 1), QStringLiteral("Звёзды"));
                     clickOk(window);
                 });
        QVERIFY2(log_.messages.empty(), qPrintable(log_.messages.empty() ? QString() : log_.messages[0].text));
        // More than none is all that is asked, so a dialog that writes the value more than once
        // would pass as well.
        QVERIFY(stars.written > 0);
        // The 4 set in the box, multiplied by ten in StarsDelegate::setModelData().
        QCOMPARE(database_->read(QStringLiteral("SELECT qty FROM items")), QStringList{QStringLiteral("40")});

        // A factory's editor for text columns: every text column but the one with a delegate.
        QItemEditorFactory factory;
        // The factory takes ownership of the creator. The creator works with QPlainTextEdit
        // because that class marks plainText as its user property, through which the value is set
        // and read.
        factory.registerEditor(QMetaType::QString, new QStandardItemEditorCreator<QPlainTextEdit>());
        navigator_->setItemEditorFactory(&factory);
        inDialog([this] { navigator_->editRecord(); },
                 [&](QWidget& window) {
                     QCOMPARE(editorOf<QPlainTextEdit>(window, 1).toPlainText(), QStringLiteral("Звёзды"));
                     // The delegate goes before the factory for its own column, and the box shows
                     // 4 again because setEditorData() divides the stored 40.
                     QVERIFY(window.findChild<QSpinBox*>(QStringLiteral("field_5")) != nullptr);
                     QCOMPARE(window.findChild<QSpinBox*>(QStringLiteral("field_5"))->value(), 4);
                 });
    }

    // The dialog as a user sees it, left in the build folder.
    void screenshot()
    {
        open(Engine::SQLite);
        // Written by SQL and not through a dialog, so the picture does not depend on typing. The
        // model had already read the empty table, hence the reopen() that follows.
        database_->run(QStringLiteral("INSERT INTO items (name, done, due, stamp, qty, price, big, note, kind, email) "
                                      "VALUES ('Иванов И. И.', 1, '2027-01-05', '2027-01-05 10:30:00', 42, 300000, "
                                      "1234567890123.45, 'строка 1' || char(10) || 'строка 2', 1, 'a@example.org')"));
        reopen();
        inDialog([this] { navigator_->editRecord(); },
                 [&](QWidget& window) {
                     // save() does not create folders and would fail on a fresh build.
                     QDir().mkpath(QStringLiteral(KARDOVIA_SCREENSHOT_DIR));
                     const QString path = QStringLiteral(KARDOVIA_SCREENSHOT_DIR "/typed-entry-dialog.png");
                     QVERIFY(window.grab().save(path));
                 });
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in a source and not in a header.
QTEST_MAIN(TypedEntryTest)
#include "TypedEntryTest.moc"
