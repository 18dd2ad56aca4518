#pragma once

#include <QString>

namespace kardovia {

// The table the demo's database keeps its contacts in.
inline constexpr char kContactsTable[] = "contacts";

// Makes the SQLite file `database` from the table file `tableFile`, a contact list of three
// fields (name, phone, organisation): a table "contacts" with an INTEGER PRIMARY KEY id and
// the columns ФИО, Телефон and Организация, one row for each record, written in one
// transaction by importTableFile(), which reads the file into a table of its own, so the
// calling thread's table and every control on it stay as they are. The file
// appears whole or not at all: it is written under another name and renamed. Returns what
// went wrong, or an empty text when the file was made.
[[nodiscard]] QString createContactsDatabase(const QString& tableFile, const QString& database);

} // namespace kardovia
