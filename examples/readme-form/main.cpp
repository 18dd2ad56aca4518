// readme-form [--lang LANGUAGE] [--once | --screenshot FILE]: the README's database form over a
// plain model. A bar that fits the form (its label as wide as the room it has, its buttons
// showing what can be done), the find box below it, a record card and a grid: the bar filters
// the cities by the current record's region and finds "рже" among them; the card and the grid
// follow the bar through one selection model. --once prints what the bar and the card show and
// ends; --screenshot writes the form as a PNG picture and ends; --lang en speaks English.
#include <QCommandLineParser>
#include <QImage>
#include <QLocale>
#include <QTimer>

#include <cstdio>

#include <kardovia/ModelNavigator.h>
#include <kardovia/Translations.h>

#include <QApplication>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A city: its name and region in Russian and in English, and its people in thousands.
struct City {
    const char* name;
    const char* region;
    const char* englishName;
    const char* englishRegion;
    int people;
};

const City kCities[] = {
    {"Тверь", "Тверская", "Tver", "Tver", 424},
    {"Омск", "Омская", "Omsk", "Omsk", 1126},
    {"Ржев", "Тверская", "Rzhev", "Tver", 58},
    {"Псков", "Псковская", "Pskov", "Pskov", 188},
    {"Торжок", "Тверская", "Torzhok", "Tver", 44},
    {"Самара", "Самарская", "Samara", "Samara", 1136},
    {"Великие Луки", "Псковская", "Velikiye Luki", "Pskov", 98},
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("ru or en"), QStringLiteral("LANGUAGE"));
    const QCommandLineOption onceOption(QStringLiteral("once"), QStringLiteral("Prints what the form shows and ends."));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Writes the form to FILE."),
                                              QStringLiteral("FILE"));
    parser.addOptions({langOption, onceOption, screenshotOption});
    parser.process(app);
    const QString language = parser.value(langOption);
    kardovia::installTranslations(language); // the system's language unless one is given
    const bool english = QLocale(language.isEmpty() ? QLocale().name() : language).language() == QLocale::English;

    QStandardItemModel cities(0, 3);
    cities.setHorizontalHeaderLabels(english ? QStringList{"City", "Region", "People, thousands"}
                                             : QStringList{"Город", "Область", "Население, тыс."});
    for (const City& city : kCities) {
        auto* people = new QStandardItem;
        people->setData(city.people, Qt::EditRole); // a number: the entry dialog keeps it one
        cities.appendRow({new QStandardItem(QString::fromUtf8(english ? city.englishName : city.name)),
                          new QStandardItem(QString::fromUtf8(english ? city.englishRegion : city.region)), people});
    }

    const QString findText = english ? QStringLiteral("rzh") : QStringLiteral("рже");

    //! [form]
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* navigator = new kardovia::ModelNavigator(&form);
    navigator->setFitsForm(true);       // as wide as the form, the buttons showing the state
    navigator->setFindBoxVisible(true); // find as you type, "Снять фильтр" while a filter holds
    navigator->addActionsTo(&form);     // Ctrl+F, F3, Shift+F3 anywhere in the form
    navigator->setModel(&cities);

    // The card and the grid follow the bar through one selection over the model: while the
    // bar filters, its rows are those of its own proxy, and the selection maps them back.
    auto* grid = new QTableView(&form);
    grid->setModel(&cities);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    navigator->setSelectionModel(grid->selectionModel());
    auto* mapper = new QDataWidgetMapper(&form);
    mapper->setModel(&cities);
    auto* card = new QFormLayout;
    for (int column = 0; column < cities.columnCount(); ++column) {
        QWidget* field = column == 2 ? static_cast<QWidget*>(new QSpinBox(&form)) : new QLineEdit(&form);
        if (auto* number = qobject_cast<QSpinBox*>(field)) {
            number->setRange(0, 100000);
        }
        card->addRow(cities.headerData(column, Qt::Horizontal).toString(), field);
        mapper->addMapping(field, column);
    }
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, mapper,
                     &QDataWidgetMapper::setCurrentModelIndex);
    layout->addWidget(navigator);
    layout->addLayout(card);
    layout->addWidget(grid, 1);

    navigator->setCurrentRow(0);
    navigator->setCurrentField(1);     // the region
    navigator->filterByCurrentValue(); // only the cities of Тверская: "Запись № 1 из 3 (фильтр)"
    navigator->setFindText(findText);  // "рже": find as you type would move there as well
    navigator->findNext();             // Ржев, "Запись № 2 из 3 (фильтр)"
    form.show();
    //! [form]
    form.setWindowTitle(english ? QStringLiteral("Cities") : QStringLiteral("Города"));
    grid->horizontalHeader()->setStretchLastSection(true);
    form.resize(620, 440);
    mapper->setCurrentModelIndex(grid->currentIndex());

    if (parser.isSet(onceOption)) {
        const auto* label = navigator->findChild<QWidget*>(QStringLiteral("lblNum"));
        const auto* name = qobject_cast<QLineEdit*>(mapper->mappedWidgetAt(0));
        std::printf("%s: %s, the grid on row %d\n", qPrintable(label->property("text").toString()),
                    qPrintable(name->text()), grid->currentIndex().row());
        return 0;
    }
    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        QTimer::singleShot(0, &app, [&] {
            const bool written = form.grab().save(file, "PNG");
            if (!written) {
                std::fprintf(stderr, "readme-form: cannot write %s\n", qPrintable(file));
            }
            QCoreApplication::exit(written ? 0 : 1);
        });
    }
    return app.exec();
}
