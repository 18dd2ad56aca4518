// core-table [FOLDER]: the control without Qt. A site of its own prints the message boxes the
// control shows (and answers them); a table is made and filled, saved into a new file
// kardovia-core-example.txt in FOLDER (the temporary folder when none is given) and read back
// by a second control; the file is removed at the end. A file of that name that is already
// there is left alone, and the program ends.
#include <kardovia/Error.h>
#include <kardovia/Kardo.h>
#include <kardovia/Ports.h>
#include <kardovia/Text.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The container's side of the control: a console has no windows, so a message box is a line
// on standard output, and every question is answered yes.
class ConsoleSite : public kardovia::Site {
  public:
    void propertyChanged(std::u16string_view /*name*/) override {} // a form would refresh its property sheet

    kardovia::MessageResult messageBox(std::u16string_view text, kardovia::MessageStyle style,
                                       std::u16string_view title) override
    {
        std::cout << "[" << kardovia::toUtf8(title) << "] " << kardovia::toUtf8(text) << '\n';
        return style == kardovia::MessageStyle::QuestionYesNoDefaultNo ? kardovia::MessageResult::Yes
                                                                       : kardovia::MessageResult::Ok;
    }

    void beep() override { std::cout << "(beep)\n"; }
};

std::string field(const kardovia::Kardo& control, kardovia::Integer index)
{
    return kardovia::toUtf8(kardovia::toText(control.Fields(index)));
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path file = folder / "kardovia-core-example.txt";
    if (fs::exists(file)) {
        std::cerr << file.string() << " is there already; it is not this program's to replace\n";
        return 1;
    }

    ConsoleSite site;
    kardovia::Kardo writer(site);
    try {
        writer.NewDB(3);
        writer.AddEntries(u"Анна", u"Тверь", 1987);
        writer.AddEntries(u"Борис", u"Омск", 1990);
        writer.AddEntries(u"Вера", u"Псков", true); // any value: a text, a number, a boolean
        kardovia::Integer second = 2;
        writer.MoveTo(second); // by reference: it writes the position it reached back
        writer.EditEntries(u"Борис", u"Омск", 1991);
        std::cout << "made " << writer.Count() << " records of " << writer.CountFields() << " fields; record "
                  << writer.CurrentPosition() << ": " << field(writer, 1) << ", " << field(writer, 3) << '\n';

        try {
            (void)writer.Fields(4); // the table has three fields
        } catch (const kardovia::Error& error) {
            std::cout << "Fields(4): error " << error.number() << ", " << kardovia::toUtf8(error.description()) << '\n';
        }

        writer.SaveDB(file.u16string(), true); // true: the control confirms through its site

        // A second control on the same thread shares the table; reading the file back replaces it.
        kardovia::Kardo reader(site);
        writer.NewDB(1);
        reader.OpenDB(file.u16string());
        reader.MoveLast();
        std::cout << "read back " << reader.Count() << " records; the last: " << field(reader, 1) << ", "
                  << field(reader, 2) << ", " << field(reader, 3) << "; caption " << kardovia::toUtf8(reader.Caption())
                  << '\n';

    } catch (const kardovia::Error& error) { // a member that fails changes nothing and says why
        std::cerr << "error " << error.number() << ": " << error.what() << '\n';
        return 1;
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    return 0;
}
