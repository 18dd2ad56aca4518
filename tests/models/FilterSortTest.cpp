// Filter and sort from the navigator: over the large-table model on SQLite and PostgreSQL, by
// the current field's value and by typed conditions, every value bound; the cursor staying on
// its record; the label's mark and the control that removes the filter. Sorting a plain model,
// and a QSqlTableModel whose pending change is stored, not dropped, before it reads anew.
#include "SqliteFile.h"

#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "sql/SqlTableAdapter.h"
#include "support/PostgresServer.h"
#include "ui/ModelNavigator.h"

#include <QLabel>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

// QTest::addColumn and QFETCH find a column's type through the metatype system, so the lists of
// conditions that typedConditions_data() hands on need this. It stands outside every namespace,
// hence the full name.
Q_DECLARE_METATYPE(QList<kardovia::FieldCondition>)

namespace {

using Comparison = FieldCondition::Comparison;

// The window owns the navigator as its Qt parent, so the plain pointer needs no delete. `window`
// has to stay declared first, because the navigator's initializer reads it. The cases declare a
// Form after the model and the adapter, so it is destroyed before them and the navigator does not
// outlive what it shows.
struct Form {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ModelNavigator* navigator = new ModelNavigator(window.get());

    // The form is really shown because isVisible() is false for a child of a hidden window, and
    // filterByCurrentValue() checks the visibility of a button. qFatal() ends the run here: a
    // QVERIFY in a constructor would only leave the constructor, and the case would go on with a
    // form that is not exposed.
    Form()
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(navigator);
        window->resize(640, 120);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qFatal("the form did not show");
        }
    }
    [[nodiscard]] QString current(int column = 0) const
    {
        // With no current row the index is invalid and its data() is an empty QVariant, so the
        // answer is an empty string and not a crash.
        return navigator->model()->index(navigator->currentRow(), column).data().toString();
    }
    // Reads through the navigator's model, not the table a case made, so a proxy put between them
    // is seen as the user sees it. A NULL comes back as an empty string.
    [[nodiscard]] QStringList column(int column = 0) const
    {
        QStringList values;
        for (int row = 0; row < navigator->model()->rowCount(); ++row) {
            values << navigator->model()->index(row, column).data().toString();
        }
        return values;
    }
    [[nodiscard]] QString label() const { return navigator->findChild<QLabel*>(QStringLiteral("lblNum"))->text(); }
};

// Surname, city (one NULL, one with a quote and a semicolon), id: the key, last.
QStringList peopleTable()
{
    // Both engines run these same two statements, so they keep to SQL that both understand.
    // Columns are 0 surname, 1 city, 2 id, and in id order row n holds id n + 1. The doubled quote
    // is SQL's way to write one: the city stored for id 4 is Д'Арк; DROP TABLE people.
    return {QStringLiteral("CREATE TABLE people (surname TEXT, city TEXT, id INTEGER PRIMARY KEY)"),
            QStringLiteral("INSERT INTO people VALUES ('Иванов', 'Москва', 1), ('Петров', 'Тверь', 2), "
                           "('Сидоров', 'Москва', 3), ('Орлов', 'Д''Арк; DROP TABLE people', 4), "
                           "('Ершов', 'Москва', 5), ('Пустов', NULL, 6)")};
}

// The database a case runs over.
enum class Engine { SQLite, PostgreSQL };

} // namespace

// Helpers stand in the plain private section and cases under Q_SLOTS, because QtTest runs each
// private slot as a test, apart from its reserved names and the _data functions. A case with a
// _data function runs once for each row of it.
class FilterSortTest : public QObject {
    Q_OBJECT

  private:
    // The database lives in a member, not in the case's locals, so it outlasts the table, adapter
    // and queries that use it: those go when the case returns, and cleanup() drops the database
    // afterwards.
    std::unique_ptr<SqliteFile> sqlite_;
    std::unique_ptr<test::PostgresTestSchema> postgres_;

    // The database of `engine`, with a fresh people table; invalid when there is no server.
    QSqlDatabase people(Engine engine)
    {
        if (engine == Engine::SQLite) {
            sqlite_ = std::make_unique<SqliteFile>(peopleTable());
            return sqlite_->db();
        }
        postgres_ = std::make_unique<test::PostgresTestSchema>();
        // The schema object is kept even without a server, because OPEN_PEOPLE asks it right after
        // this call, before the invalid database is used.
        if (!postgres_->available()) {
            return {};
        }
        for (const QString& statement : peopleTable()) {
            QSqlQuery query(postgres_->database());
            // qFatal() and not QVERIFY: the bare return inside QVERIFY does not compile in a
            // function that returns a value.
            if (!query.exec(statement)) {
                qFatal("%s", qPrintable(query.lastError().text()));
            }
        }
        return postgres_->database();
    }

    // Shared by the _data functions that need nothing but the engine. The column's name has to
    // match the variable that QFETCH declares in OPEN_PEOPLE.
    static void engines()
    {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("SQLite") << Engine::SQLite;
        QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
    }

// A macro and not a function, because `engine` and `db` have to become locals of the case and the
// server has to be required in the case's own body. The check runs for PostgreSQL only: on SQLite
// postgres_ is null and must not be dereferenced.
#define OPEN_PEOPLE(db)                                                                                                \
    QFETCH(Engine, engine);                                                                                            \
    const QSqlDatabase db = people(engine);                                                                            \
    if (engine == Engine::PostgreSQL) {                                                                                \
        KARDOVIA_QTEST_REQUIRE_POSTGRES(*postgres_);                                                                   \
    }

  private Q_SLOTS:
    // QtTest calls this after every data row, also when a failed check left the case early, so
    // each row starts with a fresh database.
    void cleanup()
    {
        sqlite_.reset();
        postgres_.reset();
    }

    // By the current field's value: the cursor stays on its record, the label marks the
    // filter, the value is bound; removed again, every record is back and the cursor stays.
    void filterByCurrentValue_data()
    {
        engines();
    }
    void filterByCurrentValue()
    {
        OPEN_PEOPLE(db);
        KeyedTableModel table(nullptr, db);
        QVERIFY(table.setTable(QStringLiteral("people")));
        QVERIFY(table.select());
        KeyedTableAdapter adapter(&table);
        Form form;
        form.navigator->setAdapter(&adapter);
        form.navigator->setFindBoxVisible(true);
        auto* clear = form.navigator->findChild<QToolButton*>(QStringLiteral("cmdClearFilter"));
        QVERIFY(clear != nullptr);
        // The find box is shown, yet the button stays hidden as long as there is nothing to
        // remove.
        QVERIFY(!clear->isVisible());

        form.navigator->setCurrentRow(2);
        QCOMPARE(form.current(), QStringLiteral("Сидоров"));
        // Field 1 is the city. Row 2 has Москва, as do ids 1 and 5, so three rows remain and
        // Сидоров moves from row 2 to row 1, which the label counts as 2 of 3.
        form.navigator->setCurrentField(1);
        QVERIFY(form.navigator->filterByCurrentValue());
        QVERIFY(form.navigator->isFiltered());
        QCOMPARE(form.column(), QStringList({"Иванов", "Сидоров", "Ершов"}));
        QCOMPARE(form.current(), QStringLiteral("Сидоров"));
        QCOMPARE(form.label(), QStringLiteral("Запись № 2 из 3 (фильтр)"));
        // The filter's text must not hold the value; the next check finds it in the list of bound
        // values instead.
        QVERIFY(!table.filter().contains(QStringLiteral("Москва")));
        QCOMPARE(table.filterValues(), QVariantList({QStringLiteral("Москва")}));
        QVERIFY(clear->isVisible());

        // A second condition narrows the first.
        QVERIFY(form.navigator->addFilterCondition({2, Comparison::Greater, 1}));
        // Conditions are joined by AND: of ids 1, 3 and 5 in Москва, those above 1 are 3 and 5.
        QCOMPARE(form.column(), QStringList({"Сидоров", "Ершов"}));
        QCOMPARE(form.current(), QStringLiteral("Сидоров"));

        // A real click, so the button's connection is tested along with the clearing. One click
        // removes both conditions.
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(!form.navigator->isFiltered());
        QCOMPARE(form.navigator->model()->rowCount(), 6);
        QCOMPARE(form.current(), QStringLiteral("Сидоров"));
        QCOMPARE(form.label(), QStringLiteral("Запись № 3 из 6"));
        QVERIFY(!clear->isVisible());

        // A value a splice would break: a quote and a semicolon, bound.
        form.navigator->setCurrentRow(3);
        // The current field is still the city, set further up, so this filters by the text with
        // the quote.
        QVERIFY(form.navigator->filterByCurrentValue());
        QCOMPARE(form.column(), QStringList({"Орлов"}));
        QCOMPARE(form.current(), QStringLiteral("Орлов"));
        QVERIFY(form.navigator->clearFilter());
        QCOMPARE(form.navigator->model()->rowCount(), 6);
    }

    // Typed conditions, each comparison, a NULL among the values.
    void typedConditions_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QList<FieldCondition>>("conditions");
        QTest::addColumn<QStringList>("expected");
        const QList<std::pair<Engine, const char*>> engines{{Engine::SQLite, "SQLite"},
                                                            {Engine::PostgreSQL, "PostgreSQL"}};
        for (const auto& [engine, name] : engines) {
            // Starts a row named like "SQLite: equal" and fills its first column. It returns the
            // QTestData so the caller can stream the other two, in the order of the addColumn
            // calls: conditions, then expected.
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::addRow("%s: %s", name, what) << engine;
            };
            row("equal") << QList<FieldCondition>{{1, Comparison::Equal, QStringLiteral("Тверь")}}
                         << QStringList{"Петров"};
            // An invalid QVariant stands for NULL. In SQL `city = NULL` is true for no row, so
            // finding Пустов requires a test for NULL instead of a comparison.
            row("equal NULL") << QList<FieldCondition>{{1, Comparison::Equal, QVariant()}} << QStringList{"Пустов"};
            // Ids 2 and 4 have another city and lie below 6. Пустов, whose city is NULL, has id 6
            // and is ruled out by the second condition, so this row holds however NotEqual treats
            // a NULL.
            row("not Москва, less than 6")
                << QList<FieldCondition>{{1, Comparison::NotEqual, QStringLiteral("Москва")}, {2, Comparison::Less, 6}}
                << QStringList{"Петров", "Орлов"};
            row("not NULL") << QList<FieldCondition>{{1, Comparison::NotEqual, QVariant()}}
                            << QStringList{"Иванов", "Петров", "Сидоров", "Орлов", "Ершов"};
            row("less") << QList<FieldCondition>{{2, Comparison::Less, 3}} << QStringList{"Иванов", "Петров"};
            // The same rows as "less than 3", but here the bound itself, id 2, has to be included.
            row("at most") << QList<FieldCondition>{{2, Comparison::LessOrEqual, 2}} << QStringList{"Иванов", "Петров"};
            row("greater") << QList<FieldCondition>{{2, Comparison::Greater, 4}} << QStringList{"Ершов", "Пустов"};
            row("at least") << QList<FieldCondition>{{2, Comparison::GreaterOrEqual, 5}}
                            << QStringList{"Ершов", "Пустов"};
            // "РОВ" has to match the lower-case "ров" in Петров and Сидоров; Орлов lacks it.
            // SQLite's built-in LIKE folds case for ASCII letters only, so a plain LIKE would not
            // find Cyrillic this way.
            row("contains, any case") << QList<FieldCondition>{{0, Comparison::Contains, QStringLiteral("РОВ")}}
                                      << QStringList{"Петров", "Сидоров"};
            // In a LIKE pattern a bare % matches every text. No surname contains the sign, so an
            // empty result shows it was taken literally.
            row("contains a wildcard as itself")
                << QList<FieldCondition>{{0, Comparison::Contains, QStringLiteral("%")}} << QStringList{};
        }
    }
    void typedConditions()
    {
        OPEN_PEOPLE(db);
        QFETCH(QList<FieldCondition>, conditions);
        QFETCH(QStringList, expected);
        KeyedTableModel table(nullptr, db);
        QVERIFY(table.setTable(QStringLiteral("people")));
        QVERIFY(table.select());
        KeyedTableAdapter adapter(&table);
        Form form;
        form.navigator->setAdapter(&adapter);
        // Added one at a time, as a user would, so every condition after the first narrows a
        // filter already in force.
        for (const FieldCondition& condition : conditions) {
            QVERIFY(form.navigator->addFilterCondition(condition));
        }
        QCOMPARE(form.navigator->filterConditions(), conditions);
        QCOMPARE(form.column(), expected);
        // No row is chosen beforehand. The cursor ends on row 0 whether the first record passes
        // the filter or drops out of it, and on -1 when no row is left.
        QCOMPARE(form.navigator->currentRow(), expected.isEmpty() ? -1 : 0);
    }

    // Sorted both ways by a field, the cursor staying on its record.
    void sortKeyedTable_data()
    {
        engines();
    }
    void sortKeyedTable()
    {
        OPEN_PEOPLE(db);
        KeyedTableModel table(nullptr, db);
        QVERIFY(table.setTable(QStringLiteral("people")));
        QVERIFY(table.select());
        KeyedTableAdapter adapter(&table);
        Form form;
        form.navigator->setAdapter(&adapter);
        form.navigator->setCurrentRow(2);
        QVERIFY(form.navigator->sortByField(0, Qt::DescendingOrder));
        // These surnames fall in the same order by code point and by the Russian alphabet, so the
        // expected lists do not hang on either engine's collation.
        QCOMPARE(form.column(), QStringList({"Сидоров", "Пустов", "Петров", "Орлов", "Иванов", "Ершов"}));
        QCOMPARE(form.current(), QStringLiteral("Сидоров"));
        QCOMPARE(form.navigator->currentRow(), 0);
        QVERIFY(form.navigator->sortByField(0, Qt::AscendingOrder));
        QCOMPARE(form.navigator->currentRow(), 5);
        QCOMPARE(form.current(), QStringLiteral("Сидоров"));
        QCOMPARE(form.label(), QStringLiteral("Запись № 6 из 6"));
    }

    // A plain model sorts itself; the cursor follows its record through the new order.
    void sortPlainModel()
    {
        // The cursor is not set in this case: it starts on row 0, Сидоров, and has to end on row
        // 2, where the sort puts that record.
        QStandardItemModel model;
        for (const char* surname : {"Сидоров", "Антонов", "Петров"}) {
            model.appendRow(new QStandardItem(QString::fromUtf8(surname)));
        }
        Form form;
        form.navigator->setModel(&model);
        QVERIFY(form.navigator->sortByField(0, Qt::AscendingOrder));
        QCOMPARE(form.column(), QStringList({"Антонов", "Петров", "Сидоров"}));
        QCOMPARE(form.current(), QStringLiteral("Сидоров"));
        QCOMPARE(form.navigator->currentRow(), 2);
        // A plain model has no filter of its own: the navigator's proxy filters it, telling
        // nothing and leaving the model's rows as they were.
        QStringList told;
        // Stands in for the message box, which would wait for a user, and collects the texts so
        // that silence can be checked.
        form.navigator->setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle, const QString&) {
            told << text;
            return MessageResult::Ok;
        });
        QVERIFY(form.navigator->filterByCurrentValue());
        QVERIFY(told.isEmpty());
        QVERIFY(form.navigator->isFiltered());
        QCOMPARE(form.column(), QStringList({"Сидоров"}));
        // The navigator shows one row while the model still has three, so the filtering happened
        // above the model.
        QCOMPARE(model.rowCount(), 3);
    }

    // QSqlTableModel's filter is a text: the value goes through the driver's formatValue(), a
    // quote and a semicolon among it; a value not of its column's type is refused; the pending
    // change is stored first, not dropped by the select().
    void filterSqlTableModel_data()
    {
        engines();
    }
    void filterSqlTableModel()
    {
        OPEN_PEOPLE(db);
        QStringList told;
        QSqlTableModel table(nullptr, db);
        table.setTable(QStringLiteral("people"));
        // Under OnManualSubmit an edit stays in the model's cache until it is submitted, and
        // select() discards that cache. This makes the pending change that the case is about.
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        // Row numbers below stand for ids: row 3 is id 4. Without an ORDER BY, PostgreSQL promises
        // no order, and an updated row may come back in another place.
        table.setSort(2, Qt::AscendingOrder);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form;
        form.navigator->setAdapter(&adapter);
        form.navigator->setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle, const QString&) {
            told << text;
            return MessageResult::Ok;
        });
        form.navigator->setCurrentRow(3);
        ModelFailure failure;
        // Edits through the adapter, past the navigator, which still has to notice that the record
        // is dirty. The surname changes while the filter goes by city, so the edit does not affect
        // which record matches.
        QVERIFY(adapter.updateRecord(3, {{0, QStringLiteral("Орлова")}}, failure));
        QVERIFY(form.navigator->isDirty());

        form.navigator->setCurrentField(1);
        QVERIFY(form.navigator->filterByCurrentValue());
        QVERIFY(!form.navigator->isDirty());
        QCOMPARE(form.column(), QStringList({"Орлова"}));
        QCOMPARE(form.current(), QStringLiteral("Орлова"));
        QCOMPARE(form.label(), QStringLiteral("Запись № 1 из 1 (фильтр)"));
        // A query of its own looks in the database, since the model would show the new surname
        // even if it were only cached.
        QSqlQuery stored(db);
        QVERIFY(stored.exec(QStringLiteral("SELECT surname FROM people WHERE id = 4")) && stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("Орлова"));
        // Ends the SELECT so that no open statement remains on the connection that the model goes
        // on using.
        stored.finish();

        // A text where a number goes is refused, the filter as it was.
        QVERIFY(!form.navigator->addFilterCondition({2, Comparison::Greater, QStringLiteral("0; DELETE FROM people")}));
        // Exactly one message, so storing the change and filtering before it told nothing.
        QCOMPARE(told.size(), 1);
        QCOMPARE(form.column(), QStringList({"Орлова"}));

        QVERIFY(form.navigator->clearFilter());
        QCOMPARE(form.current(), QStringLiteral("Орлова"));
        QCOMPARE(form.navigator->currentRow(), 3);
        // Орлова lacks "ров", so the record under the cursor drops out of this filter.
        QVERIFY(form.navigator->addFilterCondition({0, Comparison::Contains, QStringLiteral("РОВ")}));
        QCOMPARE(form.column(), QStringList({"Петров", "Сидоров"}));
        QVERIFY(form.navigator->addFilterCondition({2, Comparison::Less, 3}));
        QCOMPARE(form.column(), QStringList({"Петров"}));
        QVERIFY(form.navigator->clearFilter());
        QCOMPARE(form.navigator->model()->rowCount(), 6);
        // Орлова was filtered out above, so the cursor passed to a record that remained; it stays
        // on that one when all six return.
        QCOMPARE(form.current(), QStringLiteral("Петров"));
    }

    // A value another desk stored, with a backslash before its quote, filtered by on a
    // PostgreSQL session that reads backslashes in strings as escapes
    // (standard_conforming_strings off) as on one that does not: the value stays a value.
    void filterSqlTableModelWhateverTheStringRule_data()
    {
        QTest::addColumn<bool>("conforming");
        QTest::newRow("standard_conforming_strings on") << true;
        QTest::newRow("standard_conforming_strings off") << false;
    }
    void filterSqlTableModelWhateverTheStringRule()
    {
        QFETCH(bool, conforming);
        postgres_ = std::make_unique<test::PostgresTestSchema>();
        KARDOVIA_QTEST_REQUIRE_POSTGRES(*postgres_);
        const QSqlDatabase db = postgres_->database();
        // In C++ the two backslashes are one, so the value reads x\'; DROP TABLE victim; --.
        // Doubling only the quote gives 'x\''; DROP TABLE victim; --'. Where backslashes are plain
        // characters, that is one literal. Where they are escapes, \' is a quote, the next quote
        // ends the literal, and the DROP becomes a statement.
        const QString planted = QStringLiteral("x\\'; DROP TABLE victim; --");
        QSqlQuery make(db);
        QVERIFY(make.exec(QStringLiteral("CREATE TABLE victim (id INTEGER)")));
        QVERIFY(make.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, note TEXT)")));
        // Has to run before the SET below: once backslashes are read as escapes, the literal 'x\y'
        // would be stored as xy. The planted value is bound, so it arrives unchanged.
        QVERIFY(make.prepare(QStringLiteral("INSERT INTO notes VALUES (1, 'plain'), (2, ?), (3, 'x\\y')")));
        make.addBindValue(planted);
        QVERIFY2(make.exec(), qPrintable(make.lastError().text()));
        // The setting belongs to the session, and the table below uses the same connection, so the
        // filter's text is read under this rule.
        QVERIFY(make.exec(QStringLiteral("SET standard_conforming_strings = %1")
                              .arg(conforming ? QStringLiteral("on") : QStringLiteral("off"))));
        QSqlTableModel table(nullptr, db);
        table.setTable(QStringLiteral("notes"));
        // Sorting by id makes row 1 the record with the planted note.
        table.setSort(0, Qt::AscendingOrder);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form;
        form.navigator->setAdapter(&adapter);
        QStringList told;
        form.navigator->setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle, const QString&) {
            told << text;
            return MessageResult::Ok;
        });
        form.navigator->setCurrentRow(1);
        form.navigator->setCurrentField(1);
        QVERIFY2(form.navigator->filterByCurrentValue(), qPrintable(told.join(u'\n')));
        // The count fails if the table is gone, so it shows that nothing in the value ran as SQL.
        QVERIFY2(make.exec(QStringLiteral("SELECT count(*) FROM victim")), qPrintable(make.lastError().text()));
        QCOMPARE(form.column(1), QStringList{planted});
        QVERIFY(form.navigator->clearFilter());
        // A single backslash, which is also LIKE's default escape character in PostgreSQL, so it
        // has to be escaped to match itself. It is in notes 2 and 3, not in 'plain'.
        QVERIFY(form.navigator->addFilterCondition({1, Comparison::Contains, QStringLiteral("\\")}));
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // comma inside the braces.
        QCOMPARE(form.column(1), (QStringList{planted, QStringLiteral("x\\y")}));
        QVERIFY(form.navigator->clearFilter());
        // Checked again because Contains puts a different text into the filter than Equal does.
        QVERIFY2(make.exec(QStringLiteral("SELECT count(*) FROM victim")), qPrintable(make.lastError().text()));
    }

    // QSqlTableModel reads its rows anew to sort, which would drop a pending change: it is
    // stored first, and the cursor stays on its record.
    void sortStoresPendingChanges()
    {
        // Declared first so that it is destroyed last, after the table, adapter and form that read
        // from it.
        SqliteFile file(peopleTable());
        QSqlTableModel table(nullptr, file.db());
        table.setTable(QStringLiteral("people"));
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        // No setSort() is needed before this: SQLite scans the table by its rowid, which an
        // INTEGER PRIMARY KEY is, so row 1 is id 2, Петров.
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form;
        form.navigator->setAdapter(&adapter);
        form.navigator->setCurrentRow(1);
        ModelFailure failure;
        QVERIFY(adapter.updateRecord(1, {{0, QStringLiteral("Яковлев")}}, failure));
        QVERIFY(form.navigator->isDirty());
        QVERIFY(form.navigator->sortByField(0, Qt::AscendingOrder));
        QVERIFY(!form.navigator->isDirty());
        QCOMPARE(file.read(QStringLiteral("SELECT surname FROM people WHERE id = 2")), QStringList{"Яковлев"});
        QCOMPARE(form.current(), QStringLiteral("Яковлев"));
        // Яковлев sorts last, at row 5, while the old Петров would have come to row 3, so the
        // order was made from the stored surname.
        QCOMPARE(form.navigator->currentRow(), 5);
    }
};

// Qt Widgets are in use here, so QTEST_MAIN creates a QApplication, which the form's widgets need.
// The .moc file is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(FilterSortTest)
#include "FilterSortTest.moc"
