#pragma once

/// \file
/// kardovia::ModelNavigator, the navigation bar and the entry dialog over any Qt item model.

#include <kardovia/MessageBoxFunction.h>
#include <kardovia/ModelAdapter.h>
#include <kardovia/WidgetsExport.h>

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QAction;
class QItemEditorFactory;
class QItemSelectionModel;

namespace kardovia {

class ModelNavigatorPrivate;

/// The navigation bar over any QAbstractItemModel: the same ten elements as KardoWidget's bar
/// (first, previous, next, last, the record-number label, the jump button and box, add, edit
/// and delete), and the same entry dialog, over the rows of a model under its root index. Row r
/// is record r + 1 on the label.
///
/// The rules a plain model cannot tell (what is pending, how to store it all, the key of a
/// record) come from a ModelAdapter: setModel() takes the default one, setAdapter() one of the
/// host's own or the Sql component's SqlTableAdapter.
///
/// Moves fetch as far as they need from a model that fetches on demand. The label reads
/// "Запись № n из N" once the model's size is known, and says the count is a lower bound while
/// the model can fetch more. A move off a record whose changes the adapter must store first
/// stores them; when that fails the cursor stays. Every failure is told to the user in a
/// message box and announced with failed(); nothing the user typed is lost.
///
/// The label reads "Запись № n из N", "Запись № n из N+" while the model can fetch more
/// (canFetchMore() under the root index), "Нет записей" without a row; " (удалена)" follows when
/// the adapter reports the record removed but not yet stored, and " *" while an adapter that
/// holds changes has some pending. Enter in the jump box jumps, as the jump button does; while
/// the bar has the focus, Page Up and Page Down move by pageStep rows, Ctrl+Home and Ctrl+End to
/// the first and the last record.
///
/// Over a proxy that may order or leave out rows (any QAbstractProxyModel but a
/// QIdentityProxyModel) of a model that fetches on demand, the navigator fetches the source to
/// its end when the model is set and after every reset, since such a proxy sorts and filters
/// only the rows fetched so far; the progress window shows while that takes long.
///
/// The entry dialog's labels are the model's horizontal headers; a column whose flags lack
/// Qt::ItemIsEditable shows its value disabled, and the first column that takes typing has the
/// focus. ОК converts each typed text to the adapter's columnType(); a text that does not
/// convert, or a change the adapter refuses, is told to the user and the dialog stays open with
/// everything typed. The delete button asks "Вы хотите удалить текущую запись?" (Да, Нет, Нет the
/// default), as a KardoWidget does.
///
/// A QSqlTableModel (or a chain of proxies over one) given with setModel() cannot be stored
/// safely by the default adapter: the navigator warns through qWarning(), moves as usual, and
/// refuses adding, editing, deleting and submit() with a message naming the Sql component's
/// kardovia::SqlTableAdapter, with nothing changed.
///
/// The widget's buttons, label and jump box carry the object names of KardoWidget's bar; with
/// no model every element but the label is disabled.
class KARDOVIA_WIDGETS_EXPORT ModelNavigator : public QWidget {
    Q_OBJECT
    /// The row of the current record, 0-based; -1 when there is none.
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentRowChanged)
    /// The rows Page Up and Page Down move by; 10 unless set, at least 1.
    Q_PROPERTY(int pageStep READ pageStep WRITE setPageStep)
    /// Whether the bar fits its form (see setFitsForm()); false unless set.
    Q_PROPERTY(bool fitsForm READ fitsForm WRITE setFitsForm)
    /// The actions the bar shows buttons for.
    Q_PROPERTY(Actions visibleActions READ visibleActions WRITE setVisibleActions)
    /// Whether the delete button asks before it deletes; true unless set.
    Q_PROPERTY(bool confirmDelete READ confirmDelete WRITE setConfirmDelete)

  public:
    /// What the bar's buttons and the navigator's actions do.
    enum class Action : unsigned {
        First = 1U << 0,         ///< toFirst()
        Previous = 1U << 1,      ///< toPrevious()
        Next = 1U << 2,          ///< toNext()
        Last = 1U << 3,          ///< toLast()
        Jump = 1U << 4,          ///< the jump button, and Enter in the jump box
        Add = 1U << 5,           ///< addRecord()
        Edit = 1U << 6,          ///< editRecord()
        Delete = 1U << 7,        ///< deleteRecord()
        Save = 1U << 8,          ///< submit()
        Cancel = 1U << 9,        ///< revert()
        Refresh = 1U << 10,      ///< refresh()
        Find = 1U << 11,         ///< showFindBox()
        FindNext = 1U << 12,     ///< findNext()
        FindPrevious = 1U << 13, ///< findPrevious()
    };
    Q_DECLARE_FLAGS(Actions, Action)
    Q_FLAG(Actions)
    /// The buttons a bar shows unless told otherwise: the moves, the jump, add, edit and delete.
    static constexpr unsigned kDefaultVisibleActions = 0xFFU;

    /// A navigator with no model: every element disabled but the label.
    explicit ModelNavigator(QWidget* parent = nullptr);
    ~ModelNavigator() override;

    /// Navigates `model` with the default adapter, standing on its first row. The model is not
    /// owned.
    void setModel(QAbstractItemModel* model);
    /// Navigates the adapter's model with `adapter`'s rules, under the adapter's root index,
    /// standing on its first row. Neither is owned.
    void setAdapter(ModelAdapter* adapter);
    /// The model navigated; null for none.
    [[nodiscard]] QAbstractItemModel* model() const;
    /// The adapter whose rules the navigator follows: the host's, or the one setModel() made.
    [[nodiscard]] ModelAdapter* adapter() const;
    /// The parent of the rows navigated; the model's root by default.
    void setRootIndex(const QModelIndex& root);
    /// The parent of the rows navigated.
    [[nodiscard]] QModelIndex rootIndex() const;

    /// Keeps the navigator and every view of `selection` on one current record, both ways,
    /// through any chain of proxy models between the selection's model and the navigator's.
    /// Not owned; nullptr unties it. A selection whose model shares no source model with the
    /// navigator's is refused with a warning through qWarning(). A row the user (or the host)
    /// makes current moves the navigator as setCurrentRow() does once control returns to the
    /// event loop, and when that move is refused the selection goes back to the navigator's
    /// record. Rows that move because a model changed are not the user's: a selection model
    /// moves its current row while rows are removed before anyone else hears of the removal,
    /// which is why the navigator waits. The tie is made again over each new model.
    void setSelectionModel(QItemSelectionModel* selection);
    /// The selection model tied to the cursor; null for none.
    [[nodiscard]] QItemSelectionModel* selectionModel() const;

    /// The row of the current record, 0-based; -1 when there is none.
    [[nodiscard]] int currentRow() const;
    /// Whether any change waits to be stored.
    [[nodiscard]] bool isDirty() const;

    /// The rows Page Up and Page Down move by.
    [[nodiscard]] int pageStep() const;
    /// Sets the rows Page Up and Page Down move by; a value below 1 is taken as 1.
    void setPageStep(int rows);

    /// Replaces the message boxes the navigator shows; an empty function puts Qt's own back.
    void setMessageBoxFunction(MessageBoxFunction function);

    // The entry dialog made for typed data.

    /// Gives the entry dialog an editor per field, made for its type; off by default, when it
    /// has one text box per field, as the bar's dialog always had. On: a check box for a
    /// boolean, a date, time or date-and-time field in the locale's format (ISO 8601 read too),
    /// a spin box for a whole number, a decimal field that keeps every digit of a numeric, a
    /// multi-line field for long text, a list of the rows a foreign key of a
    /// QSqlRelationalTableModel chooses from. A column the data generates (SQLite's INTEGER
    /// PRIMARY KEY, PostgreSQL's identity and serial) or the model marks read-only is shown
    /// disabled, or left out, and never typed into. Messages then name a field by its header,
    /// and the delete question names the record.
    void setTypedEntry(bool on);
    /// Whether the entry dialog has an editor per field made for its type.
    [[nodiscard]] bool typedEntry() const;
    /// Shows the fields the data generates, read-only (the default), or leaves them out.
    void setGeneratedFieldsShown(bool shown);
    /// Whether the fields the data generates are shown.
    [[nodiscard]] bool generatedFieldsShown() const;
    /// Gives `column` the host's editor, as a view takes it: its createEditor(), setEditorData()
    /// and setModelData(). Not owned; nullptr for the editor of the column's type.
    void setItemDelegateForColumn(int column, QAbstractItemDelegate* delegate);
    /// The host's delegate for `column`, or nullptr.
    [[nodiscard]] QAbstractItemDelegate* itemDelegateForColumn(int column) const;
    /// Gives every column without a delegate of its own the host's editor for its type. Not owned.
    void setItemEditorFactory(const QItemEditorFactory* factory);
    /// The host's editor factory, or nullptr.
    [[nodiscard]] const QItemEditorFactory* itemEditorFactory() const;
    /// Names the record in the delete question by `column`'s value ("Удалить запись № 5
    /// (Иванов И. И.)?"); -1, the default, for the first text column the data does not generate.
    void setRecordTitleColumn(int column);
    /// The column that names the record in the delete question, or -1.
    [[nodiscard]] int recordTitleColumn() const;

    // Find.
    /// Shows or hides the find box below the bar (hidden unless shown): the text looked for, the
    /// field looked in ("Во всех полях" or one of the model's headers), "Ё как Е", and buttons
    /// to the previous and the next match. Typing finds from the current record on (find as you
    /// type); Enter finds the next match, Shift+Enter the previous one. The widget grows by the
    /// box's height while it shows.
    void setFindBoxVisible(bool visible);
    /// Whether the find box shows.
    [[nodiscard]] bool isFindBoxVisible() const;
    /// Sets the text findNext() and findPrevious() look for, as if typed in the find box, without
    /// moving; found in a cell's shown text, case-insensitively (Russian and English alike).
    void setFindText(const QString& text);
    /// The text looked for.
    [[nodiscard]] QString findText() const;
    /// Sets the column looked in; -1 (the default) for every column.
    void setFindColumn(int column);
    /// The column looked in, or -1.
    [[nodiscard]] int findColumn() const;
    /// Whether Ё and Е are taken for one another (off unless set).
    void setFindYoAsYe(bool yoAsYe);
    /// Whether Ё and Е are taken for one another.
    [[nodiscard]] bool findYoAsYe() const;
    /// What the last find told: "Поиск продолжен с начала" (or "с конца") when it wrapped
    /// round, "Не найдено" when nothing matched, empty otherwise; the find box shows it.
    [[nodiscard]] QString findNotice() const;

    // Filter and sort.
    /// The field filterByCurrentValue() takes the value of, the one the host's form has its
    /// focus in, say; 0 unless set.
    void setCurrentField(int column);
    /// The field filterByCurrentValue() takes the value of.
    [[nodiscard]] int currentField() const;
    /// Adds `condition` to the filter, in place of the one on the same field and comparison,
    /// and reads the rows anew; see filterByCurrentValue().
    bool addFilterCondition(const FieldCondition& condition);
    /// The conditions the filter holds; empty while there is none.
    [[nodiscard]] QList<FieldCondition> filterConditions() const;
    /// Whether a filter holds: the label then reads "... (фильтр)" and the find box offers
    /// "Снять фильтр".
    [[nodiscard]] bool isFiltered() const;

    // Refresh and live changes

    /// Follows (`on`) the changes others store in the data, as the adapter can
    /// (ModelAdapter::setLiveChanges()): while the navigator is shown, another writer's change
    /// shows in the navigator and every view of the model without any action, the cursor
    /// staying on its record (on its neighbour, with a notice, where the record was deleted),
    /// and nothing pending dropped. While a box or the entry dialog is open, the change waits
    /// for it to close. Returns whether the adapter can follow the data; false says nothing to
    /// the user. Kept over a reconnect, and passed to each new adapter.
    bool setLiveChanges(bool on);
    /// Whether live changes were asked for and the adapter follows them.
    [[nodiscard]] bool liveChanges() const;

    /// The height every sizing ends with: cmdMove_0's height plus 30 twips, as a KardoWidget's.
    [[nodiscard]] int ruledHeight() const;
    /// The designed width, 390 px, and ruledHeight().
    [[nodiscard]] QSize sizeHint() const override;
    /// The same as sizeHint().
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The bar of a form, its state and its actions

    /// Lays the bar out for a form: its elements in a row as wide as the navigator, the label
    /// taking the room the others leave (the full "Запись № n из N" whenever it fits, the shorter
    /// forms only when not), every element as high as the navigator's font asks, the label and
    /// the jump box in that font, captions from the icon theme where it has them. The buttons
    /// then show the state: First and Previous disabled on the first record, Next and Last on the
    /// last, Add, Edit and Delete where the adapter or the model refuses changes, Save and Cancel
    /// while nothing is pending; and the jump box shows the current record's number after every
    /// move. Off, the bar is KardoWidget's: 390 x 27, every element at its designed place and
    /// enabled with a model. Once on it stays on; false does nothing then.
    void setFitsForm(bool fits);
    /// Whether the bar fits its form.
    [[nodiscard]] bool fitsForm() const;
    /// Shows a button for each action of `actions` that has one (Save, Cancel and Refresh have
    /// one only on a bar that fits its form; the find actions none) and hides the others.
    void setVisibleActions(Actions actions);
    /// The actions the bar shows buttons for; kDefaultVisibleActions unless set.
    [[nodiscard]] Actions visibleActions() const;
    /// Whether the delete button asks "Вы хотите удалить текущую запись?" first.
    void setConfirmDelete(bool confirm);
    /// Whether the delete button asks first; true unless set.
    [[nodiscard]] bool confirmDelete() const;
    /// The navigator's QAction for `action`, which runs it as its button does (asking
    /// actionRequested() first) and is enabled as the button would be. Find is Ctrl+F, FindNext
    /// F3, FindPrevious Shift+F3, Refresh F5, Save Ctrl+S and Cancel Esc; the others have no
    /// shortcut. Owned by the navigator.
    [[nodiscard]] QAction* action(Action action) const;
    /// Adds every action to `form`, its shortcuts working anywhere in the form
    /// (Qt::WidgetWithChildrenShortcut). The keys work nowhere until a form is given.
    void addActionsTo(QWidget* form);

  public Q_SLOTS:
    /// Moves to the first row.
    void toFirst();
    /// Moves to the row before the current one; at the first row it stays.
    void toPrevious();
    /// Moves to the row after the current one, fetching it when the model can; at the last row
    /// it stays.
    void toNext();
    /// Fetches to the end, with a progress window after about 300 ms that Esc cancels, the
    /// cursor staying where it was.
    void toLast();
    /// Moves to `row`, fetching as far as it needs; a row beyond the last goes to the last, a
    /// negative one to the first.
    void setCurrentRow(int row);
    /// Opens the entry dialog to add a record after the last row fetched; once it is added the
    /// cursor stands on it.
    void addRecord();
    /// Opens the entry dialog over the current record.
    void editRecord();
    /// Asks, then deletes the current record.
    void deleteRecord();
    /// Stores every pending change, all or nothing; false when it failed (told to the user).
    bool submit();
    /// Drops every pending change.
    void revert();
    /// Reads the data anew (ModelAdapter::refresh()), keeping every pending change, the cursor
    /// on the same record by its key, or on the nearest one, with a short notice, where it is
    /// gone; F5 does it while the bar has the focus. A failure is told as a failed read.
    void refresh();

    // Find.
    /// Shows the find box and puts the focus in its text.
    void showFindBox();
    /// Moves to the next record after the current one that holds the find text, wrapping round
    /// to the first; false when none does (or the move was refused), the cursor staying. Over an
    /// adapter with a find of its own (a KeyedTableAdapter) that find is used: one query, no row
    /// between read; otherwise the model is fetched only as far as the match.
    bool findNext();
    /// The same, towards the first record, wrapping round to the last.
    bool findPrevious();

    // Filter and sort.
    /// Keeps only the records whose current field (currentField()) holds the current record's
    /// value, through the adapter's filter (a database table's, with the value bound); what is
    /// pending is stored first, and the cursor stays on its record, which passes. False when
    /// the adapter cannot filter or the store or the read failed (told to the user).
    ///
    /// Under the default adapter (a plain model, or a host's chain of proxies over one) the
    /// navigator filters through a proxy of its own (a RowFilterModel), reading nothing anew
    /// and so dropping nothing pending: while it holds, model() and adapter() are the proxy's,
    /// currentRow() counts the rows kept, and a view tied with setSelectionModel() follows the
    /// record through it. A record edited or added while the filter holds stays until the
    /// filter is set anew; clearFilter() takes the proxy away, the cursor on its record.
    bool filterByCurrentValue();
    /// Removes the filter, reading every row anew, the cursor staying on its record.
    bool clearFilter();
    /// Orders the records by `column` in `order`, the cursor staying on its record; what is
    /// pending is stored first where the adapter reads the rows anew. Under the default adapter
    /// a model that sorts itself is sorted (its views with it); one that cannot (its sort()
    /// tells no layout change) is sorted through the navigator's proxy, which then stays.
    bool sortByField(int column, Qt::SortOrder order = Qt::AscendingOrder);

  Q_SIGNALS:
    /// The current row changed to `row`; also after every reset of the model, whether the
    /// number changed or not, so that a QDataWidgetMapper, which forgets its row on a reset,
    /// takes it again.
    void currentRowChanged(int row);
    /// Whether any change waits to be stored changed to `dirty`.
    void dirtyChanged(bool dirty);
    /// An operation failed; the user has been told (a fetch the user cancelled, with
    /// ModelFailure::Kind::Cancelled, is told to no one). `failure`'s message is what the box said.
    void failed(const kardovia::ModelFailure& failure);
    /// A button, a key or an action asks to run `action`: a slot that sets `*allowed` to false
    /// refuses it and nothing runs. Not emitted for the slots called from code.
    void actionRequested(kardovia::ModelNavigator::Action action, bool* allowed);

  protected:
    /// Page Up, Page Down, Ctrl+Home, Ctrl+End and F5, which reach the widget from the bar's elements.
    void keyPressEvent(QKeyEvent* event) override;
    /// Keeps the height at ruledHeight() whatever height the widget is given.
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::unique_ptr<ModelNavigatorPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ModelNavigator::Actions)

} // namespace kardovia
