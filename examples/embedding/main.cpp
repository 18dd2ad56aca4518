// embedding [TABLE-FILE] [--once]: a form with one record navigator. It opens the table file
// (contacts.txt when none is named) or, when there is none, starts an empty table; adds a
// record; and saves the table into a new file of its own. It never writes over a file it did
// not make. --once closes the form as soon as it is shown.
#include <kardovia/Error.h>
#include <kardovia/KardoWidget.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>
#include <vector>

namespace {

// Qt's strings and the control's texts are both UTF-16; Qt converts both ways.
std::string shown(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool once = args.removeAll(QStringLiteral("--once")) > 0;
    const QString source = args.value(0, QStringLiteral("contacts.txt"));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* contacts = new kardovia::KardoWidget(&form); // a control placed on the form
    contacts->initNew();                               // position 1, "Запись № 1"
    auto* showField = new QPushButton(QStringLiteral("Поле 1 текущей записи"), &form);
    layout->addWidget(contacts);
    layout->addWidget(showField);

    QObject::connect(contacts, &kardovia::KardoWidget::ChangePosition, &form,
                     [contacts] { std::cout << "ChangePosition: record " << contacts->CurrentPosition() << '\n'; });
    // A slot has no caller to hand an error to: it catches what the members raise.
    QObject::connect(showField, &QPushButton::clicked, &form, [&form, contacts] {
        try {
            const std::u16string text = kardovia::toText(contacts->Fields(1));
            QMessageBox::information(&form, QStringLiteral("Поле 1"), QString::fromStdU16String(text));
        } catch (const kardovia::Error& error) { // 9 when the position names no record
            QMessageBox::warning(&form, QStringLiteral("Ошибка!"), QString::fromStdU16String(error.description()));
        }
    });

    try {
        contacts->OpenDB(source.toStdU16String());
        std::cout << "opened " << contacts->Count() << " records of " << contacts->CountFields() << " fields\n";
    } catch (const kardovia::Error& error) {
        if (error.number() != static_cast<int>(kardovia::ErrorNumber::FileNotFound)) {
            std::cerr << "cannot open " << source.toStdString() << ": " << error.what() << '\n';
            return 1;
        }
        contacts->NewDB(3);
        std::cout << "no " << source.toStdString() << ": a new table of 3 fields\n";
    }

    // One text per field, whatever the table has; a wrong count would be refused with a message.
    std::vector<kardovia::Variant> record;
    for (int field = 1; field <= contacts->CountFields(); ++field) {
        record.emplace_back(u"Новая запись, поле " + QString::number(field).toStdU16String());
    }
    contacts->AddEntries(record);
    contacts->MoveLast();
    std::cout << "added record " << contacts->Count() << ": " << shown(kardovia::toText(contacts->Fields(1))) << '\n';

    // A file of its own, made here, so that no file of anyone else's is replaced.
    QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("kardovia-embedding-XXXXXX.txt")));
    copy.setAutoRemove(false);
    if (!copy.open()) {
        std::cerr << "cannot make a file to save into\n";
        return 1;
    }
    copy.close();
    try {
        contacts->SaveDB(copy.fileName().toStdU16String(), false); // true would confirm with a message
        std::cout << "saved " << contacts->Count() << " records to " << copy.fileName().toStdString() << '\n';
    } catch (const kardovia::Error& error) {
        std::cerr << "cannot save: " << error.what() << '\n';
        return 1;
    }

    form.show();
    if (once) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
