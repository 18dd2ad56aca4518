<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>Kardovia</name>
    <message>
        <source>Навигатор по записям таблицы: переход, добавление, правка и удаление записей</source>
        <translation>Record navigator over a table: moving, adding, editing and deleting records</translation>
    </message>
    <message>
        <source>Навигатор по записям таблицы</source>
        <translation>Record navigator over a table</translation>
    </message>
    <message>
        <source>Панель навигации по таблице текстовых записей, общей для всех навигаторов потока: первая, предыдущая, следующая и последняя запись, номер текущей записи, переход к записи по номеру, добавление, правка и удаление записей. Таблица хранится в текстовом файле в кодировке 1251.</source>
        <translation>A navigation bar over a table of text records shared by every navigator of the thread: first, previous, next and last record, the current record&apos;s number, moving to a record by its number, adding, editing and deleting records. The table is stored in a text file in code page 1251.</translation>
    </message>
    <message>
        <source>Добавить запись</source>
        <translation>Add record</translation>
    </message>
    <message>
        <source>Редактировать запись</source>
        <translation>Edit record</translation>
    </message>
    <message>
        <source>Добавление записи</source>
        <translation>Adding a record</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Поле %1</source>
        <translation>Field %1</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>К первой записи</source>
        <translation>To the first record</translation>
    </message>
    <message>
        <source>Переходит к первой записи таблицы</source>
        <translation>Moves to the table&apos;s first record</translation>
    </message>
    <message>
        <source>К предыдущей записи</source>
        <translation>To the previous record</translation>
    </message>
    <message>
        <source>Переходит на одну запись назад</source>
        <translation>Moves one record back</translation>
    </message>
    <message>
        <source>К следующей записи</source>
        <translation>To the next record</translation>
    </message>
    <message>
        <source>Переходит на одну запись вперёд</source>
        <translation>Moves one record forward</translation>
    </message>
    <message>
        <source>К последней записи</source>
        <translation>To the last record</translation>
    </message>
    <message>
        <source>Переходит к последней записи таблицы</source>
        <translation>Moves to the table&apos;s last record</translation>
    </message>
    <message>
        <source>К записи № ...</source>
        <translation>To record No. ...</translation>
    </message>
    <message>
        <source>Переходит к записи, номер которой набран в поле справа</source>
        <translation>Moves to the record whose number is typed in the box on the right</translation>
    </message>
    <message>
        <source>Открывает окно ввода новой записи в конец таблицы</source>
        <translation>Opens the window to enter a new record at the end of the table</translation>
    </message>
    <message>
        <source>Открывает окно с полями текущей записи для правки</source>
        <translation>Opens a window with the current record&apos;s fields for editing</translation>
    </message>
    <message>
        <source>Удалить запись</source>
        <translation>Delete record</translation>
    </message>
    <message>
        <source>Удаляет текущую запись, спросив подтверждения</source>
        <translation>Deletes the current record after asking for confirmation</translation>
    </message>
    <message>
        <source>Текущая запись</source>
        <translation>Current record</translation>
    </message>
    <message>
        <source>Номер записи, на которой стоит навигатор</source>
        <translation>The number of the record the navigator is on</translation>
    </message>
    <message>
        <source>Номер записи для перехода</source>
        <translation>Number of the record to move to</translation>
    </message>
    <message>
        <source>Только цифры; переход к записи — кнопкой «К записи № ...» слева, Enter не переходит</source>
        <translation>Digits only; the “To record No. ...” button on the left moves to the record, Enter does not</translation>
    </message>
    <message>
        <source>Ошибка!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>Указаны не все поля!</source>
        <translation>Not all fields are given!</translation>
    </message>
    <message>
        <source>Запись не добавлена!</source>
        <translation>The record was not added!</translation>
    </message>
    <message>
        <source>Запись не редактирована!</source>
        <translation>The record was not edited!</translation>
    </message>
    <message>
        <source>Число полей таблицы изменилось!</source>
        <translation>The table&apos;s number of fields has changed!</translation>
    </message>
    <message>
        <source>Редактируемая запись удалена!</source>
        <translation>The record being edited has been deleted!</translation>
    </message>
    <message>
        <source>Вы хотите удалить текущую запись?</source>
        <translation>Do you want to delete the current record?</translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Deleting</translation>
    </message>
    <message>
        <source>База данных не открыта!</source>
        <translation>The database is not open!</translation>
    </message>
    <message>
        <source>Ошибка сохранения БД</source>
        <translation>Database save error</translation>
    </message>
    <message>
        <source>База данных сохранена в текстовом файле:</source>
        <translation>The database was saved in the text file:</translation>
    </message>
    <message>
        <source>Сохранение базы</source>
        <translation>Saving the database</translation>
    </message>
    <message>
        <source>База данных не создана</source>
        <translation>The database was not created</translation>
    </message>
    <message>
        <source>Нельзя удалить единственную запись!</source>
        <translation>The only record cannot be deleted!</translation>
    </message>
    <message>
        <source>В таблице уже 32767 записей!</source>
        <translation>The table already has 32767 records!</translation>
    </message>
    <message>
        <source>Неизвестная ошибка</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Недопустимый вызов процедуры или аргумент</source>
        <translation>Invalid procedure call or argument</translation>
    </message>
    <message>
        <source>Переполнение</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>Недостаточно памяти</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Индекс вне допустимого диапазона</source>
        <translation>Subscript out of range</translation>
    </message>
    <message>
        <source>Несоответствие типов</source>
        <translation>Type mismatch</translation>
    </message>
    <message>
        <source>Недопустимое использование Null</source>
        <translation>Invalid use of Null</translation>
    </message>
    <message>
        <source>Недопустимое имя или номер файла</source>
        <translation>Bad file name or number</translation>
    </message>
    <message>
        <source>Файл не найден</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Ошибка ввода-вывода устройства</source>
        <translation>Device I/O error</translation>
    </message>
    <message>
        <source>Диск заполнен</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>Чтение за концом файла</source>
        <translation>Input past end of file</translation>
    </message>
    <message>
        <source>Отказано в доступе</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Ошибка доступа к пути или файлу</source>
        <translation>Path/File access error</translation>
    </message>
    <message>
        <source>Путь не найден</source>
        <translation>Path not found</translation>
    </message>
    <message>
        <source>Требуется объект</source>
        <translation>Object required</translation>
    </message>
    <message>
        <source>Объект не поддерживает это свойство или метод</source>
        <translation>Object doesn&apos;t support this property or method</translation>
    </message>
    <message>
        <source>Ошибка автоматизации</source>
        <translation>Automation error</translation>
    </message>
    <message>
        <source>Неверное число аргументов или недопустимое присваивание свойству</source>
        <translation>Wrong number of arguments or invalid property assignment</translation>
    </message>
    <message>
        <source>Ошибка, определяемая приложением или объектом</source>
        <translation>Application-defined or object-defined error</translation>
    </message>
    <message>
        <source>Ошибка %1: %2</source>
        <translation>Error %1: %2</translation>
    </message>
    <message>
        <source>Ошибка: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Нет записи № %1!</source>
        <translation>There is no record No. %1!</translation>
    </message>
    <message>
        <source>Запись № %1</source>
        <translation>Record No. %1</translation>
    </message>
    <message>
        <source>Таблицы (*.txt);;Все файлы (*)</source>
        <translation>Tables (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>Kardovia — демонстрационная форма[*]</source>
        <translation>Kardovia — demo form[*]</translation>
    </message>
    <message>
        <source>Экспорт в таблицу</source>
        <translation>Export to grid</translation>
    </message>
    <message>
        <source>Таблица</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Журнал событий ChangePosition</source>
        <translation>Log of ChangePosition events</translation>
    </message>
    <message>
        <source>Контакты</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Навигатор 1</source>
        <translation>Navigator 1</translation>
    </message>
    <message>
        <source>Навигатор 2</source>
        <translation>Navigator 2</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Новая таблица…</source>
        <translation>&amp;New table…</translation>
    </message>
    <message>
        <source>Новая таблица</source>
        <translation>New table</translation>
    </message>
    <message>
        <source>Число полей:</source>
        <translation>Number of fields:</translation>
    </message>
    <message>
        <source>&amp;Открыть…</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>Открыть таблицу</source>
        <translation>Open table</translation>
    </message>
    <message>
        <source>&amp;Сохранить…</source>
        <translation>&amp;Save…</translation>
    </message>
    <message>
        <source>&amp;Экспорт в таблицу</source>
        <translation>&amp;Export to grid</translation>
    </message>
    <message>
        <source>В&amp;ыход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Сохранить таблицу</source>
        <translation>Save table</translation>
    </message>
    <message>
        <source>(нет записи)</source>
        <translation>(no record)</translation>
    </message>
    <message>
        <source>%1: ChangePosition, запись %2: %3</source>
        <translation>%1: ChangePosition, record %2: %3</translation>
    </message>
    <message>
        <source>Поля с %1 по %2 — в таблице.</source>
        <translation>Fields %1 to %2 are in the table.</translation>
    </message>
    <message>
        <source>Сохранить изменения в таблице?</source>
        <translation>Save the changes to the table?</translation>
    </message>
    <message>
        <source>Несохранённые изменения</source>
        <translation>Unsaved changes</translation>
    </message>
    <message>
        <source>Таблица %1: полей %2, а нужно 3.</source>
        <translation>Table %1 has %2 fields instead of 3.</translation>
    </message>
    <message>
        <source>Ошибка базы данных: %1</source>
        <translation>Database error: %1</translation>
    </message>
    <message>
        <source>Нельзя создать папку %1.</source>
        <translation>Cannot create the folder %1.</translation>
    </message>
    <message>
        <source>Нельзя записать %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>Карточка записи</source>
        <translation>Record card</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Revert</translation>
    </message>
    <message>
        <source>Файл %1 не найден.</source>
        <translation>File %1 not found.</translation>
    </message>
    <message>
        <source>Базу данных %1 нельзя открыть: %2</source>
        <translation>Cannot open the database %1: %2</translation>
    </message>
    <message>
        <source>В файле %1 нет таблиц.</source>
        <translation>The file %1 holds no tables.</translation>
    </message>
    <message>
        <source>В файле %1 нет таблицы «%2».</source>
        <translation>The file %1 has no table “%2”.</translation>
    </message>
    <message>
        <source>Таблицу «%1» нельзя прочитать: %2</source>
        <translation>Cannot read the table “%1”: %2</translation>
    </message>
    <message>
        <source>№</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>База данных</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>Сохранить изменения в базе данных?</source>
        <translation>Save the changes to the database?</translation>
    </message>
    <message>
        <source>Запись № %1 не сохранена, переход не выполнен!</source>
        <translation>Record No. %1 was not saved; the move was not made!</translation>
    </message>
    <message>
        <source>Запись № %1 не добавлена!</source>
        <translation>Record No. %1 was not added!</translation>
    </message>
    <message>
        <source>Запись № %1 не изменена!</source>
        <translation>Record No. %1 was not changed!</translation>
    </message>
    <message>
        <source>Запись № %1 не удалена!</source>
        <translation>Record No. %1 was not deleted!</translation>
    </message>
    <message>
        <source>Изменения не сохранены: ошибка в записи № %1!</source>
        <translation>The changes were not saved: record No. %1 failed!</translation>
    </message>
    <message>
        <source>Изменения не сохранены!</source>
        <translation>The changes were not saved!</translation>
    </message>
    <message>
        <source>Изменения не отменены!</source>
        <translation>The changes were not dropped!</translation>
    </message>
    <message>
        <source>Чтение записей прервано.</source>
        <translation>Reading the records was cancelled.</translation>
    </message>
    <message>
        <source>Записи не прочитаны!</source>
        <translation>The records were not read!</translation>
    </message>
    <message>
        <source>Модель не приняла значение поля «%1».</source>
        <translation>The model did not accept the value of field “%1”.</translation>
    </message>
    <message>
        <source>Модель отказала, не назвав причины.</source>
        <translation>The model refused without giving a reason.</translation>
    </message>
    <message>
        <source>Поле «%1» только для чтения.</source>
        <translation>Field “%1” is read-only.</translation>
    </message>
    <message>
        <source>Модель только для чтения.</source>
        <translation>The model is read-only.</translation>
    </message>
    <message>
        <source>Нарушено ограничение: %1.</source>
        <translation>A constraint is violated: %1.</translation>
    </message>
    <message>
        <source>Нарушено ограничение данных.</source>
        <translation>A rule of the data is violated.</translation>
    </message>
    <message>
        <source>Соединение с базой данных потеряно.</source>
        <translation>The connection to the database was lost.</translation>
    </message>
    <message>
        <source>Соединение с базой данных потеряно.
Переподключиться?</source>
        <translation>The connection to the database was lost.
Reconnect?</translation>
    </message>
    <message>
        <source>Соединение с базой данных не восстановлено.</source>
        <translation>The connection to the database could not be restored.</translation>
    </message>
    <message>
        <source>Запись изменена или заблокирована другим пользователем.</source>
        <translation>The record was changed or locked by another user.</translation>
    </message>
    <message>
        <source>Ошибка в поле «%1».</source>
        <translation>Error in field “%1”.</translation>
    </message>
    <message>
        <source>Нет записей</source>
        <translation>No records</translation>
    </message>
    <message>
        <source>Запись № %1 из %2+</source>
        <translation>Record No. %1 of %2+</translation>
    </message>
    <message>
        <source>Запись № %1 из %2</source>
        <translation>Record No. %1 of %2</translation>
    </message>
    <message>
        <source>%1 (удалена)</source>
        <translation>%1 (deleted)</translation>
    </message>
    <message>
        <source>%1 *</source>
        <translation>%1 *</translation>
    </message>
    <message>
        <source>Чтение записей</source>
        <translation>Reading records</translation>
    </message>
    <message>
        <source>Прочитано записей: %1</source>
        <translation>Records read: %1</translation>
    </message>
    <message>
        <source>Модель QSqlTableModel правится только через адаптер компонента Sql, kardovia::SqlTableAdapter.</source>
        <translation>A QSqlTableModel is edited only through the Sql component&apos;s adapter, kardovia::SqlTableAdapter.</translation>
    </message>
    <message>
        <source>Только цифры; переход к записи — клавишей Enter или кнопкой «К записи № ...» слева</source>
        <translation>Digits only; Enter or the “To record No. ...” button on the left moves to the record</translation>
    </message>
    <message>
        <source>№ %1 из %2+</source>
        <translation>No. %1 of %2+</translation>
    </message>
    <message>
        <source>№ %1 из %2</source>
        <translation>No. %1 of %2</translation>
    </message>
    <message>
        <source>%1 (удал.)</source>
        <translation>%1 (del.)</translation>
    </message>
    <message>
        <source>Базу данных %1 нельзя открыть: нет драйвера PostgreSQL (пакет libqt6sql6-psql).</source>
        <translation>The database %1 cannot be opened: there is no PostgreSQL driver (package libqt6sql6-psql).</translation>
    </message>
    <message>
        <source>В базе данных %1 нет таблиц.</source>
        <translation>The database %1 holds no tables.</translation>
    </message>
    <message>
        <source>В базе данных %1 нет таблицы «%2».</source>
        <translation>The database %1 has no table “%2”.</translation>
    </message>
    <message>
        <source>Нет открытой базы данных.</source>
        <translation>No database is open.</translation>
    </message>
    <message>
        <source>В базе данных уже есть таблица «%1».</source>
        <translation>The database already has a table “%1”.</translation>
    </message>
    <message>
        <source>Нет открытой таблицы.</source>
        <translation>No table is open.</translation>
    </message>
    <message>
        <source>&amp;Импорт из файла таблицы…</source>
        <translation>&amp;Import from table file…</translation>
    </message>
    <message>
        <source>Импорт из файла таблицы</source>
        <translation>Import from table file</translation>
    </message>
    <message>
        <source>Имя новой таблицы:</source>
        <translation>Name of the new table:</translation>
    </message>
    <message>
        <source>Э&amp;кспорт в файл таблицы…</source>
        <translation>E&amp;xport to table file…</translation>
    </message>
    <message>
        <source>Экспорт в файл таблицы</source>
        <translation>Export to table file</translation>
    </message>
    <message>
        <source>Импорт записей из %1…</source>
        <translation>Importing the records of %1…</translation>
    </message>
    <message>
        <source>Таблицу «%1» нельзя прочитать: её нет в базе данных.</source>
        <translation>Cannot read the table “%1”: the database has no such table.</translation>
    </message>
    <message>
        <source>Таблицу «%1» нельзя создать здесь: знаки %2 в имени таблицы не поддерживаются.</source>
        <translation>Cannot create the table “%1” here: the characters %2 are not supported in a table name.</translation>
    </message>
    <message>
        <source>Сервер базы данных %1 не ответил за %2 с. Время ожидания задаёт параметр connect_timeout в URL.</source>
        <translation>The database server %1 did not answer within %2 s. The URL&apos;s connect_timeout parameter sets how long to wait.</translation>
    </message>
    <message>
        <source>%1: файл таблицы вмещает не больше 32 767 записей и 32 767 полей, а в таблице «%2» записей %3, полей %4. Экспортируйте часть таблицы или используйте другой формат.</source>
        <translation>%1: a table file holds at most 32,767 records and 32,767 fields, and the table “%2” has %3 records and %4 fields. Export a part of the table or use another format.</translation>
    </message>
    <message>
        <source>Экспортировано записей: %1 в файл %2.</source>
        <translation>Records exported: %1 to the file %2.</translation>
    </message>
    <message>
        <source>Таблица не задана</source>
        <translation>No table is set</translation>
    </message>
    <message>
        <source>Нет столбца %1</source>
        <translation>No column %1</translation>
    </message>
    <message>
        <source>Ключ новой записи неизвестен</source>
        <translation>The new record&apos;s key is unknown</translation>
    </message>
    <message>
        <source>Столбец ключа «%1» нельзя изменить</source>
        <translation>The key column “%1” cannot be changed</translation>
    </message>
    <message>
        <source>Нет строки %1</source>
        <translation>No row %1</translation>
    </message>
    <message>
        <source>Записи больше нет в таблице: её удалили после того, как она была прочитана</source>
        <translation>The record is no longer stored: it was deleted after it was read</translation>
    </message>
    <message>
        <source>Запись изменена другим пользователем после того, как была прочитана: %1</source>
        <translation>Another user changed the record after it was read: %1</translation>
    </message>
    <message>
        <source>В базе данных нет таблицы «%1»</source>
        <translation>The database has no table “%1”</translation>
    </message>
    <message>
        <source>У таблицы «%1» нет первичного ключа из одного столбца</source>
        <translation>The table “%1” has no primary key of one column</translation>
    </message>
    <message>
        <source>В таблице «%1» нет столбца «%2»</source>
        <translation>The table “%1” has no column “%2”</translation>
    </message>
    <message>
        <source>Нет полей для сохранения</source>
        <translation>No fields to store</translation>
    </message>
    <message>
        <source>Запись нельзя отличить от других таких же: изменение затронуло бы %1 записи</source>
        <translation>The record cannot be told apart from others like it: the change would touch %1 records</translation>
    </message>
    <message>
        <source>Не удалось прочитать описание таблиц базы данных</source>
        <translation>Unable to read the database&apos;s description of its tables</translation>
    </message>
    <message>
        <source>Имя таблицы или столбца не может быть пустым</source>
        <translation>A table or column name cannot be empty</translation>
    </message>
    <message>
        <source>Имя «%1» нельзя использовать: в нём есть нулевой символ</source>
        <translation>The name “%1” cannot be used: it holds a null character</translation>
    </message>
    <message>
        <source>Имя «%1» нельзя использовать: в нём есть недопустимый символ</source>
        <translation>The name “%1” cannot be used: it holds an invalid character</translation>
    </message>
    <message>
        <source>Имя «%1» нельзя использовать: оно длиннее %2 байт, которые хранит PostgreSQL</source>
        <translation>The name “%1” cannot be used: it is longer than the %2 bytes PostgreSQL keeps</translation>
    </message>
    <message>
        <source>Не удалось прочитать таблицу «%1»</source>
        <translation>Unable to read the table “%1”</translation>
    </message>
    <message>
        <source>Таблицу «%1» нельзя открыть здесь: знаки %2 в имени таблицы не поддерживаются. Переименуйте таблицу.</source>
        <translation>The table “%1” cannot be opened here: the signs %2 are not supported in a table name. Rename the table.</translation>
    </message>
    <message>
        <source>Таблицу «%1» нельзя открыть здесь: знаки %2 в имени столбца «%3» не поддерживаются. Переименуйте столбец.</source>
        <translation>The table “%1” cannot be opened here: the signs %2 are not supported in the column name “%3”. Rename the column.</translation>
    </message>
    <message>
        <source>Запись изменена или удалена после того, как была прочитана</source>
        <translation>The record was changed or deleted after it was read</translation>
    </message>
    <message>
        <source>В таблице без ключа есть такие же записи: изменение затронуло бы их все, поэтому запись нельзя изменить или удалить</source>
        <translation>The table has no key and holds records equal to this one: a change would touch them all, so the record cannot be changed or deleted</translation>
    </message>
    <message>
        <source>База данных не открыта</source>
        <translation>The database is not open</translation>
    </message>
    <message>
        <source>Нет соединения с базой данных</source>
        <translation>No connection to the database</translation>
    </message>
    <message>
        <source>Не удалось начать транзакцию</source>
        <translation>Unable to begin a transaction</translation>
    </message>
    <message>
        <source>Не удалось сохранить записи в базе данных</source>
        <translation>Unable to store the records in the database</translation>
    </message>
    <message>
        <source>Не удалось создать таблицу «%1»</source>
        <translation>Unable to create the table “%1”</translation>
    </message>
    <message>
        <source>Таблица «%1» не пуста: записи из файла добавляются только в новую или пустую таблицу</source>
        <translation>The table “%1” is not empty: a file&apos;s records are added only to a new or empty table</translation>
    </message>
    <message>
        <source>Не удалось подготовить запись в базу данных</source>
        <translation>Unable to prepare the write to the database</translation>
    </message>
    <message>
        <source>Не удалось записать в таблицу «%1» записи %2–%3</source>
        <translation>Unable to write records %2–%3 to the table “%1”</translation>
    </message>
    <message>
        <source>Запись нельзя отличить от других: её время хранится точнее миллисекунды, до которой оно прочитано</source>
        <translation>The record cannot be told apart from others: its time is stored more precisely than the millisecond it is read to</translation>
    </message>
    <message>
        <source>Сохранить изменения</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>Отменить изменения</source>
        <translation>Discard changes</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Refresh</translation>
    </message>
    <message>
    </message>
    <message>
        <source>Найти</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Найти далее</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>Найти назад</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>Сохраняет все изменения, ожидающие записи</source>
        <translation>Stores every change waiting to be saved</translation>
    </message>
    <message>
        <source>Отбрасывает все изменения, ещё не сохранённые</source>
        <translation>Drops every change not saved yet</translation>
    </message>
    <message>
        <source>Читает данные заново</source>
        <translation>Reads the data again</translation>
    </message>
    <message>
        <source>Навигатор по записям модели</source>
        <translation>Navigator over the records of a model</translation>
    </message>
    <message>
        <source>Панель навигации по строкам любой модели Qt: первая, предыдущая, следующая и последняя запись, номер текущей записи, переход к записи по номеру, добавление, правка, удаление, сохранение и отмена изменений. Модель задаётся в программе.</source>
        <translation>A navigation bar over the rows of any Qt model: the first, previous, next and last record, the current record&apos;s number, a jump to a record by its number, adding, editing, deleting, saving and discarding changes. The model is set in the program.</translation>
    </message>
    <message>
        <source>Д</source>
        <translation>D</translation>
    </message>
    <message>
        <source>М</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Г</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Ч</source>
        <translation>h</translation>
    </message>
    <message>
        <source>м</source>
        <translation>m</translation>
    </message>
    <message>
        <source>С</source>
        <translation>s</translation>
    </message>
    <message>
        <source>нужна дата в виде %1</source>
        <translation>takes a date as %1</translation>
    </message>
    <message>
        <source>нужно время в виде %1</source>
        <translation>takes a time as %1</translation>
    </message>
    <message>
        <source>нужны дата и время в виде %1</source>
        <translation>takes a date and time as %1</translation>
    </message>
    <message>
        <source>Нарушено ограничение поля «%1».</source>
        <translation>A constraint on field “%1” was violated.</translation>
    </message>
    <message>
        <source>В поле «%1» %2, а набрано «%3».</source>
        <translation>Field “%1” %2, and “%3” was typed.</translation>
    </message>
    <message>
        <source>Удалить запись № %1?</source>
        <translation>Delete record No. %1?</translation>
    </message>
    <message>
        <source>Удалить запись № %1 (%2)?</source>
        <translation>Delete record No. %1 (%2)?</translation>
    </message>
    <message>
        <source>нужно целое число</source>
        <translation>takes a whole number</translation>
    </message>
    <message>
        <source>нужно число</source>
        <translation>takes a number</translation>
    </message>
    <message>
        <source>нужно true или false, да или нет, 1 или 0</source>
        <translation>takes true or false, yes or no, 1 or 0</translation>
    </message>
    <message>
        <source>нужна дата в виде ГГГГ-ММ-ДД</source>
        <translation>takes a date as YYYY-MM-DD</translation>
    </message>
    <message>
        <source>нужно время в виде ЧЧ:ММ:СС</source>
        <translation>takes a time as HH:MM:SS</translation>
    </message>
    <message>
        <source>нужны дата и время в виде ГГГГ-ММ-ДДTЧЧ:ММ:СС</source>
        <translation>takes a date and time as YYYY-MM-DDTHH:MM:SS</translation>
    </message>
    <message>
        <source>нужно значение типа %1</source>
        <translation>takes a value of type %1</translation>
    </message>
    <message>
        <source>Текст для поиска</source>
        <translation>Text to find</translation>
    </message>
    <message>
        <source>Поле для поиска</source>
        <translation>Field to search</translation>
    </message>
    <message>
        <source>Ё как Е</source>
        <translation>Yo as Ye</translation>
    </message>
    <message>
        <source>Найти предыдущее</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>Найти следующее</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>Во всех полях</source>
        <translation>In every field</translation>
    </message>
    <message>
        <source>Не найдено</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>Поиск продолжен с конца</source>
        <translation>Search continued from the end</translation>
    </message>
    <message>
        <source>Поиск продолжен с начала</source>
        <translation>Search continued from the start</translation>
    </message>
    <message>
        <source>Снять фильтр</source>
        <translation>Remove filter</translation>
    </message>
    <message>
        <source>%1 (фильтр)</source>
        <translation>%1 (filtered)</translation>
    </message>
    <message>
        <source>Текущая запись удалена другим пользователем. Показана соседняя.</source>
        <translation>The current record was deleted by another user. The next one is shown.</translation>
    </message>
    <message>
        <source>Запись удалена</source>
        <translation>Record deleted</translation>
    </message>
    <message>
        <source>Изменения других рабочих мест видны после F5: триггер изменений не установлен (%1).</source>
        <translation>Changes made at other desks show after F5: the change trigger is not installed (%1).</translation>
    </message>
    <message>
        <source>Запись удалена другим пользователем.</source>
        <translation>The record was deleted by another user.</translation>
    </message>
    <message>
        <source>(пусто)</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>Запись № %1, которую вы удаляете, уже изменил другой пользователь:</source>
        <translation>Record No. %1, which you are deleting, has been changed by another user:</translation>
    </message>
    <message>
        <source>Запись № %1 уже изменил другой пользователь, пока вы её правили:</source>
        <translation>Record No. %1 was changed by another user while you were editing it:</translation>
    </message>
    <message>
        <source>«%1»: было %2, теперь в базе %3</source>
        <translation>“%1”: was %2, now stored %3</translation>
    </message>
    <message>
        <source>, у вас %1</source>
        <translation>, yours %1</translation>
    </message>
    <message>
        <source>Удалить запись всё равно?
Да — удалить, Нет — оставить запись как есть, Отмена — вернуться.</source>
        <translation>Delete the record anyway?
Yes deletes it, No keeps the record as it is, Cancel goes back.</translation>
    </message>
    <message>
        <source>Сохранить ваши значения поверх чужих?
Да — сохранить ваши, Нет — оставить чужие и отменить ваши изменения этой записи, Отмена — вернуться к правке.</source>
        <translation>Store your values over theirs?
Yes stores yours, No keeps theirs and drops your changes to this record, Cancel goes back to editing.</translation>
    </message>
    <message>
        <source>Конфликт изменений</source>
        <translation>Conflicting changes</translation>
    </message>
    <message>
        <source>«%1»</source>
        <translation>“%1”</translation>
    </message>
</context>
</TS>
