// Random calls on the automation surface: several controls on one table, members reached by
// name (in any case) and by id, with arguments of every kind, handlers and grid writes that
// call back into the controls, files opened and saved. After every call, at any depth, the
// table, each control's position, flags and caption, the events raised and the values read
// must agree with a model of the table kept beside it.
//
// KARDOVIA_RANDOM_STEPS (default 10000) and KARDOVIA_RANDOM_SEED (default fixed) run it longer
// or differently by hand; a failure names the seed and the call.
#include "control/Coercion_p.h"
#include "control/Kardo.h"
#include "control/KardoNavigator_p.h"
#include "ground/Text.h"
#include "host/KardoDispatch.h"
#include "host/TypeDescription.h"
#include "store/RecordTable_p.h"
#include "store/TableFile_p.h"

#include "store/TableFileSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>

namespace kardovia::testing {
namespace {

using Texts = std::vector<std::u16string>;

constexpr int kControls = 3;
constexpr int kMostDepth = 2; // calls made from handlers and grid writes, nested

// The table as the model sees it: the shape, and the cells fields x max(records, 1), the
// record beyond the count being the one a table without records keeps allocated.
struct TableModel {
    bool allocated = false; // a thread's table has no cells until one is made or loaded
    int fields = 0;
    int records = 0;
    Texts cells;

    [[nodiscard]] int recordExtent() const { return allocated ? std::max(records, 1) : 0; }
    std::u16string& cell(int field, int record)
    {
        return cells[static_cast<std::size_t>((record - 1) * fields + (field - 1))];
    }
    bool operator==(const TableModel&) const = default;
};

struct ControlModel {
    int position = 1;
    bool open = false;
    bool isNew = false;
    std::u16string caption{DefaultCaption};
};

struct Model {
    TableModel table;
    ControlModel controls[kControls];
    std::map<std::u16string, TableModel> files; // what each file the test saved holds
};

enum class Member {
    PositionGet,
    PositionPut,
    Count,
    CountFields,
    Fields,
    CaptionGet,
    CaptionPut,
    NewDB,
    OpenDB,
    SaveDB,
    AddEntries,
    EditEntries,
    DeleteEntries,
    MoveFirst,
    MoveLast,
    MoveNext,
    MovePrev,
    MoveTo,
    Export
};

struct MemberInfo {
    const char16_t* name;
    InvokeKind kind;
    Member member;
    int arity; // -1: any number
};

const MemberInfo kMembers[] = {
    {u"CurrentPosition", InvokeKind::Get, Member::PositionGet, 0},
    {u"CurrentPosition", InvokeKind::Put, Member::PositionPut, 1},
    {u"Count", InvokeKind::Get, Member::Count, 0},
    {u"CountFields", InvokeKind::Get, Member::CountFields, 0},
    {u"Fields", InvokeKind::Get, Member::Fields, 1},
    {u"Caption", InvokeKind::Get, Member::CaptionGet, 0},
    {u"Caption", InvokeKind::Put, Member::CaptionPut, 1},
    {u"NewDB", InvokeKind::Method, Member::NewDB, 1},
    {u"OpenDB", InvokeKind::Method, Member::OpenDB, 1},
    {u"SaveDB", InvokeKind::Method, Member::SaveDB, 2},
    {u"AddEntries", InvokeKind::Method, Member::AddEntries, -1},
    {u"EditEntries", InvokeKind::Method, Member::EditEntries, -1},
    {u"DeleteEntries", InvokeKind::Method, Member::DeleteEntries, 0},
    {u"MoveFirst", InvokeKind::Method, Member::MoveFirst, 0},
    {u"MoveLast", InvokeKind::Method, Member::MoveLast, 0},
    {u"MoveNext", InvokeKind::Method, Member::MoveNext, 0},
    {u"MovePrev", InvokeKind::Method, Member::MovePrev, 0},
    {u"MoveTo", InvokeKind::Method, Member::MoveTo, 1},
    {u"OperationWithFlexGrid", InvokeKind::Method, Member::Export, 1},
};

// One call in progress.
struct Frame {
    int control = 0;
    const MemberInfo* member = nullptr;
    std::vector<Variant> args;
    bool applied = false; // whether the change it makes before its event is in the model
    int events = 0;
    int expectedEvents = 0;
    std::optional<MessageResult> answer; // to the question DeleteEntries asks
    bool nested = false;                 // whether another call ran inside this one
    std::function<void(Model&)> after;   // what it changes after its event
    std::optional<Variant> expectedValue;
    std::optional<Variant> expectedWrittenBack;
};

std::string show(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty: return "Empty";
    case Variant::Type::Null: return "Null";
    case Variant::Type::Object: return "object";
    case Variant::Type::Double: return std::to_string(value.get<double>());
    default: return "\"" + toUtf8(toText(value)) + "\"";
    }
}

int clampPosition(long long position, int records)
{
    return static_cast<int>(std::min<long long>(std::max<long long>(position, 1), records));
}

void refreshCaption(ControlModel& control)
{
    if (control.caption.starts_with(RecordPrefix)) {
        control.caption = std::u16string(RecordPrefix) + decimal(static_cast<Integer>(control.position));
    }
}

class RandomCalls;

// A grid that takes the export's five properties and, now and then, calls back into a control
// while it is being written, or refuses a write.
class CallingGrid : public AutomationObject {
  public:
    explicit CallingGrid(RandomCalls& test) : test_(test) {}

    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view name) const noexcept override;
    InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept override;

    int cols = -1;
    int rows = -1;
    int col = 0;
    int row = 0;
    std::map<std::pair<int, int>, std::u16string> texts;
    bool refused = false;

  private:
    RandomCalls& test_;
};

// The site of each control: message boxes answered at random, the answer to a question kept
// with the call that asked it.
class AnsweringSite : public Site {
  public:
    AnsweringSite(RandomCalls& test) : test_(test) {}
    void propertyChanged(std::u16string_view) override {}
    MessageResult messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title) override;
    void beep() override {}

  private:
    RandomCalls& test_;
};

class RandomCalls : public TemporaryFolderTest {
  protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        // A value given as a file name may be relative: it names a file in the test's folder.
        workingFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        if (const char* steps = std::getenv("KARDOVIA_RANDOM_STEPS")) {
            steps_ = std::stoi(steps);
        }
        if (const char* seed = std::getenv("KARDOVIA_RANDOM_SEED")) {
            seed_ = static_cast<unsigned>(std::stoul(seed));
        }
        random_.seed(seed_);
        for (int c = 0; c < kControls; ++c) {
            sites_.push_back(std::make_unique<AnsweringSite>(*this));
            controls_.push_back(std::make_unique<Kardo>(*sites_.back(), table_));
            dispatches_.push_back(std::make_shared<KardoDispatch>(*controls_.back()));
            dispatches_.back()->advise(std::make_shared<Sink>(*this, c));
        }
        // The files a path can name: two the test writes, one of the most records there are,
        // one in a folder that is not there, a folder, no name at all.
        paths_ = {pathText(folder / "a.txt"),       pathText(folder / "b.txt"), pathText(folder / "none" / "x.txt"),
                  pathText(folder / "missing.txt"), pathText(folder),           u""};
        TableModel widest{true, 1, kIntegerMax, Texts(kIntegerMax)};
        for (int r = 1; r <= kIntegerMax; ++r) {
            widest.cell(1, r) = decimal(static_cast<Integer>(r));
        }
        writeTableFile(pathText(folder / "widest.txt"), tableOf(widest));
        model_.files[pathText(folder / "widest.txt")] = widest;
        paths_.push_back(pathText(folder / "widest.txt"));
    }

    void TearDown() override
    {
        dispatches_.clear();
        controls_.clear();
        std::filesystem::current_path(workingFolder_);
        TemporaryFolderTest::TearDown();
    }

    static RecordTable tableOf(const TableModel& model)
    {
        RecordTable table;
        table.allocate(model.fields, std::max(model.records, 1));
        table.setCounts(static_cast<Integer>(model.fields), static_cast<Integer>(model.records));
        for (int r = 1; r <= model.records; ++r) {
            for (int f = 1; f <= model.fields; ++f) {
                table.write(f, r, model.cells[static_cast<std::size_t>((r - 1) * model.fields + f - 1)]);
            }
        }
        return table;
    }

    // ChangePosition of one control: counted with the call that raised it, which is the
    // innermost call running; what that call changes before its event is in the table now.
    class Sink : public AutomationObject {
      public:
        Sink(RandomCalls& test, int control) : test_(test), control_(control) {}
        [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view) const noexcept override
        {
            return KardoDispId::ChangePosition;
        }
        InvokeResult invoke(DispId, InvokeKind, std::span<Variant>) noexcept override
        {
            test_.heard(control_);
            return InvokeResult::success({});
        }

      private:
        RandomCalls& test_;
        int control_;
    };

    void heard(int control)
    {
        if (frames_.empty()) {
            ADD_FAILURE() << where() << "an event with no call running";
            return;
        }
        Frame& frame = *frames_.back();
        if (frame.control != control) {
            ADD_FAILURE() << where() << "control " << control << " raised an event inside a call on control "
                          << frame.control;
            return;
        }
        ++frame.events;
        if (!frame.applied) {
            try {
                applyBefore(frame, model_);
            } catch (const Error& error) {
                ADD_FAILURE() << where() << "raised its event, the model expected error " << error.number();
            }
        }
        callBack();
    }

    // A handler or a grid write calls back now and then.
    void callBack()
    {
        if (static_cast<int>(frames_.size()) <= kMostDepth && chance(0.3)) {
            frames_.back()->nested = true;
            step();
        }
    }

    MessageResult answer(MessageStyle style)
    {
        if (style != MessageStyle::QuestionYesNoDefaultNo) {
            return MessageResult::Ok;
        }
        const MessageResult given = chance(0.6) ? MessageResult::Yes : MessageResult::No;
        if (!frames_.empty()) {
            frames_.back()->answer = given;
        }
        return given;
    }

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

    std::string where() const
    {
        return "seed " + std::to_string(seed_) + ", step " + std::to_string(stepNumber_) + ", " + callText_ + ": ";
    }

    // A value of any kind, the 16-bit edges and beyond among them.
    Variant anyValue()
    {
        static const double doubles[] = {2.5,
                                         3.5,
                                         -0.5,
                                         1e10,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         32767.4,
                                         -32768.6};
        static const char16_t* texts[] = {u"3",   u"abc",  u"",      u" 7 ",   u"Иванов", u"ООО \"Ромашка\", Тверь",
                                          u"1e3", u"True", u"32768", u"a\",b", u"中",     u"x\r\ny"};
        static const int edges[] = {0, 1, 2, -1, 3, 32767, -32768, 32768, -32769, 65536};
        switch (pick(0, 9)) {
        case 0: return Variant(static_cast<Integer>(pick(-3, 6)));
        case 1: return Variant(static_cast<std::int32_t>(edges[pick(0, 9)]));
        case 2: return Variant(doubles[pick(0, 7)]);
        case 3: return Variant(chance(0.5));
        case 4:
        case 5: return Variant(std::u16string(texts[pick(0, 11)]));
        case 6: return Variant::null();
        case 7: return Variant();
        case 8: return Variant(std::shared_ptr<AutomationObject>(dispatches_[static_cast<std::size_t>(pick(0, 2))]));
        default: return Variant(std::shared_ptr<AutomationObject>(std::make_shared<CallingGrid>(*this)));
        }
    }

    // Mostly arguments the member takes, else anything.
    std::vector<Variant> argumentsFor(const MemberInfo& member)
    {
        std::vector<Variant> args;
        if (chance(0.1)) {
            for (int n = pick(0, 3); n > 0; --n) {
                args.push_back(anyValue());
            }
            return args;
        }
        const int records = table_.records();
        switch (member.member) {
        case Member::PositionPut:
        case Member::Fields:
        case Member::MoveTo:
            args.push_back(chance(0.8) ? Variant(static_cast<Integer>(pick(-1, records + 2))) : anyValue());
            break;
        case Member::NewDB: args.push_back(chance(0.8) ? Variant(static_cast<Integer>(pick(0, 4))) : anyValue()); break;
        case Member::CaptionPut: args.push_back(chance(0.5) ? Variant(u"Запись № 7") : anyValue()); break;
        case Member::OpenDB:
            args.push_back(Variant(paths_[static_cast<std::size_t>(pick(0, static_cast<int>(paths_.size()) - 1))]));
            break;
        case Member::SaveDB:
            args.push_back(Variant(paths_[static_cast<std::size_t>(pick(0, 5))]));
            args.push_back(chance(0.5) ? Variant(chance(0.5)) : anyValue());
            break;
        case Member::AddEntries:
        case Member::EditEntries:
            // A table of many fields is given too few values, and refuses them.
            for (int n = table_.fields() > 8 ? pick(0, 3)
                                             : std::max(0, table_.fields() + (chance(0.2) ? pick(-1, 1) : 0));
                 n > 0; --n) {
                args.push_back(chance(0.7) ? Variant(u"текст " + decimal(static_cast<Integer>(pick(0, 99))))
                                           : anyValue());
            }
            break;
        case Member::Export:
            args.push_back(chance(0.8)
                               ? Variant(std::shared_ptr<AutomationObject>(std::make_shared<CallingGrid>(*this)))
                               : anyValue());
            break;
        default: break;
        }
        return args;
    }

    // What the call changes before its event, applied to `model`, with what it changes after
    // kept in the frame; raises the error the call must raise.
    void applyBefore(Frame& frame, Model& model)
    {
        frame.applied = true;
        ControlModel& control = model.controls[frame.control];
        TableModel& table = model.table;
        std::vector<Variant> args = frame.args;
        const MemberInfo& member = *frame.member;
        // Every argument but the grid's stands for a value: a control there is its caption.
        if (member.member != Member::Export) {
            for (Variant& value : args) {
                resolveDefaultMember(value);
            }
        }
        const auto moveTo = [&](int position) {
            control.position = position;
            frame.expectedEvents = 1;
            frame.after = [c = frame.control](Model& m) { refreshCaption(m.controls[c]); };
        };
        switch (member.member) {
        case Member::PositionGet: frame.expectedValue = Variant(static_cast<Integer>(control.position)); break;
        case Member::PositionPut: control.position = clampPosition(coerceToInteger(args[0]), table.records); break;
        case Member::Count: frame.expectedValue = Variant(static_cast<Integer>(table.records)); break;
        case Member::CountFields: frame.expectedValue = Variant(static_cast<Integer>(table.fields)); break;
        case Member::Fields: {
            const Integer index = coerceToInteger(args[0]);
            if (index < 1 || index > table.fields || control.position < 1 || control.position > table.recordExtent()) {
                throw Error(ErrorNumber::SubscriptOutOfRange);
            }
            frame.expectedValue = Variant(table.cell(index, control.position));
            break;
        }
        case Member::CaptionGet: frame.expectedValue = Variant(control.caption); break;
        case Member::CaptionPut: control.caption = coerceToText(args[0]); break;
        case Member::NewDB: {
            const Integer fields = coerceToInteger(args[0]);
            if (fields == 0) {
                break;
            }
            if (fields < 0) {
                throw Error(ErrorNumber::SubscriptOutOfRange);
            }
            table = TableModel{true, fields, 0, Texts(static_cast<std::size_t>(fields))};
            control.open = false;
            control.isNew = true;
            break;
        }
        case Member::OpenDB: {
            const std::u16string path = coerceToText(args[0]);
            const auto file = model.files.find(path);
            if (file == model.files.end()) {
                throw Error(ErrorNumber::FileNotFound); // the number is the file system's to say
            }
            table = file->second;
            frame.expectedEvents = 1;
            frame.after = [c = frame.control](Model& m) {
                m.controls[c].open = true;
                m.controls[c].isNew = false;
            };
            break;
        }
        case Member::SaveDB: {
            const std::u16string path = coerceToText(args[0]);
            (void)coerceToBoolean(args[1]);
            if (!control.open) {
                break;
            }
            (void)formatTableFile(tableOf(table)); // 5 for a cell the file cannot hold
            if (path.empty()) {
                throw Error(ErrorNumber::BadFileName);
            }
            if (path == paths_[2]) {
                throw Error(ErrorNumber::PathNotFound);
            }
            if (path == paths_[4]) {
                throw Error(ErrorNumber::PathFileAccessError);
            }
            model.files[path] = table;
            break;
        }
        case Member::AddEntries:
        case Member::EditEntries: {
            const bool add = member.member == Member::AddEntries;
            if (add ? !(control.isNew || control.open) : !control.open) {
                break;
            }
            if (static_cast<int>(args.size()) != table.fields) {
                break; // the message, and nothing else
            }
            Texts texts;
            for (const Variant& value : args) {
                texts.push_back(toText(value));
            }
            if (add) {
                if (table.records == kIntegerMax) {
                    throw Error(ErrorNumber::Overflow);
                }
                if (table.records > 0) {
                    table.cells.insert(table.cells.end(), texts.begin(), texts.end());
                } else {
                    std::copy(texts.begin(), texts.end(), table.cells.begin());
                }
                ++table.records;
            } else {
                // Only a record the table counts: not the slot a table without records keeps.
                if (control.position < 1 || control.position > table.records) {
                    throw Error(ErrorNumber::SubscriptOutOfRange);
                }
                for (int f = 1; f <= table.fields; ++f) {
                    table.cell(f, control.position) = texts[static_cast<std::size_t>(f - 1)];
                }
            }
            frame.expectedEvents = 1;
            frame.after = [c = frame.control, add](Model& m) {
                refreshCaption(m.controls[c]);
                if (add) {
                    m.controls[c].open = true;
                    m.controls[c].isNew = false;
                }
            };
            break;
        }
        case Member::DeleteEntries: {
            if (!control.open || frame.answer != MessageResult::Yes) {
                break;
            }
            if (control.position < 1 || control.position > table.records || table.records < 2) {
                throw Error(ErrorNumber::SubscriptOutOfRange);
            }
            const auto first = table.cells.begin() + (control.position - 1) * table.fields;
            table.cells.erase(first, first + table.fields);
            --table.records;
            moveTo(1);
            break;
        }
        case Member::MoveFirst:
            if (control.open) {
                moveTo(1);
            }
            break;
        case Member::MoveLast:
            if (control.open) {
                moveTo(table.records);
            }
            break;
        case Member::MoveNext:
            if (control.open) {
                moveTo(std::min(control.position + 1, table.records));
            }
            break;
        case Member::MovePrev:
            if (control.open) {
                moveTo(std::max(control.position - 1, 1));
            }
            break;
        case Member::MoveTo: {
            const Integer number = coerceToInteger(args[0]);
            frame.expectedWrittenBack = Variant(number);
            if (control.open) {
                const Integer clamped = static_cast<Integer>(clampPosition(number, table.records));
                frame.expectedWrittenBack = Variant(clamped);
                moveTo(clamped);
            }
            break;
        }
        case Member::Export: break; // followed below, from what the grid received
        }
    }

    // The model's answer to a call that must fail: the kind and arity dispatch checks, then
    // the operation's own; 0 when the call must succeed.
    int expectedError(const Frame& frame)
    {
        Model copy = model_;
        Frame dry = frame;
        try {
            applyBefore(dry, copy);
            return 0;
        } catch (const Error& error) {
            return error.number();
        }
    }

    void expectAgreement()
    {
        // An export walks its control's cursor; while it runs, that position is the walk's.
        bool walking[kControls] = {};
        for (const auto& frame : frames_) {
            walking[frame->control] = walking[frame->control] || frame->member->member == Member::Export;
        }
        const RecordTable& table = table_;
        const TableModel& expected = model_.table;
        ASSERT_EQ(table.fields(), expected.fields) << where();
        ASSERT_EQ(table.records(), expected.records) << where();
        ASSERT_EQ(table.fieldExtent(), expected.allocated ? expected.fields : 0) << where();
        ASSERT_EQ(table.recordExtent(), expected.recordExtent()) << where();
        for (int r = 1; r <= expected.recordExtent(); ++r) {
            for (int f = 1; f <= expected.fields; ++f) {
                if (table.read(f, r) != model_.table.cell(f, r)) {
                    FAIL() << where() << "cell " << f << ", " << r << " holds " << toUtf8(table.read(f, r)) << ", not "
                           << toUtf8(model_.table.cell(f, r));
                }
            }
        }
        for (int c = 0; c < kControls; ++c) {
            const Kardo& control = *controls_[static_cast<std::size_t>(c)];
            const ControlModel& seen = model_.controls[c];
            if (!walking[c]) {
                ASSERT_EQ(control.CurrentPosition(), seen.position) << where() << "control " << c;
            }
            ASSERT_EQ(stateOf(control).tableOpen, seen.open) << where() << "control " << c;
            ASSERT_EQ(stateOf(control).tableNew, seen.isNew) << where() << "control " << c;
            ASSERT_EQ(toUtf8(control.Caption()), toUtf8(seen.caption)) << where() << "control " << c;
        }
    }

    // One call, then the model brought up to date and held against what happened.
    void step()
    {
        auto frame = std::make_unique<Frame>();
        frame->control = pick(0, kControls - 1);
        const bool wellFormed = chance(0.9);
        const MemberInfo& chosen = kMembers[pick(0, static_cast<int>(std::size(kMembers)) - 1)];
        frame->member = &chosen;
        frame->args = argumentsFor(chosen);
        KardoDispatch& dispatch = *dispatches_[static_cast<std::size_t>(frame->control)];

        // By name in any case, or by id; now and then a name or an id the control lacks, or
        // the wrong kind of call.
        std::u16string name = chosen.name;
        for (char16_t& c : name) {
            c = chance(0.3) ? static_cast<char16_t>(c ^ 0x20) : c;
        }
        std::optional<DispId> id = dispatch.idOfName(name);
        if (!id) {
            ADD_FAILURE() << where() << toUtf8(name) << " did not resolve";
            return;
        }
        InvokeKind kind = chosen.kind;
        if (!wellFormed) {
            switch (pick(0, 2)) {
            case 0: id = chance(0.5) ? dispatch.idOfName(u"Cols") : std::optional<DispId>(pick(17, 40)); break;
            case 1: kind = static_cast<InvokeKind>(pick(0, 2)); break;
            default: frame->args.push_back(anyValue()); break;
            }
        }
        const std::string text = toUtf8(name) + (kind == InvokeKind::Get   ? " get"
                                                 : kind == InvokeKind::Put ? " put"
                                                                           : "");
        std::string shown = "control " + std::to_string(frame->control) + " " + text +
                            (id ? " #" + std::to_string(*id) : std::string(" #none")) + "(";
        for (const Variant& value : frame->args) {
            shown += show(value) + " ";
        }
        shown += ")";
        const std::string outer = callText_;
        callText_ = shown;

        // Whether dispatch takes the call at all: the member, the kind (a method call may reach
        // a property get) and the number of arguments.
        const MemberInfo* target = nullptr;
        if (id) {
            for (const MemberInfo& member : kMembers) {
                const bool sameId = dispatch.idOfName(member.name) == id;
                if (sameId && (member.kind == kind ||
                               (kind == InvokeKind::Method && member.kind == InvokeKind::Get && target == nullptr))) {
                    target = &member;
                }
            }
        }
        int dispatchError = 0;
        if (target == nullptr) {
            dispatchError = int(ErrorNumber::MemberNotFound);
        } else if (target->arity >= 0 && static_cast<int>(frame->args.size()) != target->arity) {
            dispatchError = int(ErrorNumber::WrongArgumentCount);
        } else {
            frame->member = target;
        }

        // A call made while an export walks a control's cursor starts from where the walk is.
        for (const auto& outerFrame : frames_) {
            if (outerFrame->member->member == Member::Export) {
                model_.controls[outerFrame->control].position =
                    controls_[static_cast<std::size_t>(outerFrame->control)]->CurrentPosition();
            }
        }
        Frame& running = *frame;
        frames_.push_back(std::move(frame));
        std::vector<Variant> passed = running.args;
        const int positionBefore = model_.controls[running.control].position;
        history(std::string(2 * frames_.size(), ' ') + shown);
        const InvokeResult result =
            id ? dispatch.invoke(*id, kind, passed) : InvokeResult::failure(ErrorNumber::MemberNotFound);
        history(std::string(2 * frames_.size(), ' ') + "  -> " +
                (result.ok() ? "ok " + show(result.value) : "error " + std::to_string(result.errorNumber)));
        std::unique_ptr<Frame> done = std::move(frames_.back());
        frames_.pop_back();
        if (!frames_.empty()) {
            frames_.back()->nested = true;
        }

        if (dispatchError != 0) {
            EXPECT_EQ(result.errorNumber, dispatchError) << where();
            EXPECT_EQ(done->events, 0) << where();
        } else if (done->member->member == Member::Export) {
            followExport(*done, result, positionBefore);
        } else if (!result.ok()) {
            EXPECT_EQ(done->events, 0) << where() << "a call that failed raised an event";
            EXPECT_FALSE(done->applied) << where();
            const int expected = expectedError(*done);
            if (expected == 0) {
                ADD_FAILURE() << where() << "failed with " << result.errorNumber << ", the model expected success";
            } else if (done->member->member != Member::OpenDB) {
                EXPECT_EQ(result.errorNumber, expected) << where();
            }
        } else {
            if (!done->applied) {
                try {
                    applyBefore(*done, model_);
                } catch (const Error& error) {
                    ADD_FAILURE() << where() << "succeeded, the model expected error " << error.number();
                }
            }
            if (done->after) {
                done->after(model_);
            }
            EXPECT_EQ(done->events, done->expectedEvents) << where() << "events raised";
            ++succeeded_[static_cast<std::size_t>(done->member->member)];
            nestedCalls_ += frames_.empty() ? 0 : 1;
            events_ += done->events;
            if (done->expectedValue && !done->nested) {
                EXPECT_EQ(result.value, *done->expectedValue) << where() << "value read " << show(result.value);
            }
            if (done->expectedWrittenBack) {
                EXPECT_EQ(passed[0], *done->expectedWrittenBack) << where() << "written back " << show(passed[0]);
            }
        }
        expectAgreement();
        callText_ = outer;
    }

    // The export walks the control's own cursor and gives it back, clamped; a grid that
    // refuses a write, or no grid, leaves the cursor where the walk had it. With nothing
    // called back, the grid holds the table, its marker at the cursor.
    void followExport(const Frame& frame, const InvokeResult& result, int positionBefore)
    {
        ControlModel& control = model_.controls[frame.control];
        const Kardo& real = *controls_[static_cast<std::size_t>(frame.control)];
        EXPECT_EQ(frame.events, 0) << where();
        if (!result.ok() || frame.nested) {
            control.position = real.CurrentPosition(); // the walk left it there
            return;
        }
        const TableModel& table = model_.table;
        control.position = clampPosition(positionBefore, table.records);
        ++succeeded_[static_cast<std::size_t>(Member::Export)];
        const auto* grid =
            frame.args[0].type() == Variant::Type::Object
                ? dynamic_cast<const CallingGrid*>(frame.args[0].get<std::shared_ptr<AutomationObject>>().get())
                : nullptr;
        ASSERT_NE(grid, nullptr) << where() << "only a grid takes an export";
        EXPECT_EQ(grid->cols, table.fields + 1) << where();
        EXPECT_EQ(grid->rows, table.records + 1) << where();
        for (int r = 1; r <= table.records; ++r) {
            for (int f = 1; f <= table.fields; ++f) {
                const auto cell = grid->texts.find({r, f});
                ASSERT_TRUE(cell != grid->texts.end()) << where() << "no cell " << r << ", " << f;
                EXPECT_EQ(toUtf8(cell->second),
                          toUtf8(model_.table.cells[static_cast<std::size_t>((r - 1) * table.fields + f - 1)]))
                    << where();
            }
        }
        const auto marker = grid->texts.find({control.position, 0});
        EXPECT_TRUE(marker != grid->texts.end() && marker->second == u"»") << where() << "marker";
    }

    // The last calls made, at every depth, shown when one of them goes wrong.
    void history(std::string line)
    {
        history_.push_back(std::move(line));
        if (history_.size() > 40) {
            history_.pop_front();
        }
    }

    void run()
    {
        for (stepNumber_ = 1; stepNumber_ <= steps_ && !HasFatalFailure(); ++stepNumber_) {
            step();
            if (HasFailure()) {
                std::cout << "the last calls, inner ones indented:\n";
                for (const std::string& line : history_) {
                    std::cout << line << "\n";
                }
                break;
            }
        }
    }

    friend class CallingGrid;
    friend class AnsweringSite;

    std::filesystem::path workingFolder_;
    int steps_ = 10000;
    unsigned seed_ = 20261224;
    std::mt19937 random_;
    int stepNumber_ = 0;
    std::string callText_;
    // The one table the three controls share, the test's own.
    RecordTable table_;
    std::vector<std::unique_ptr<AnsweringSite>> sites_;
    std::vector<std::unique_ptr<Kardo>> controls_;
    std::vector<std::shared_ptr<KardoDispatch>> dispatches_;
    std::vector<std::u16string> paths_;
    std::vector<std::unique_ptr<Frame>> frames_;
    std::deque<std::string> history_;
    std::array<int, std::size(kMembers)> succeeded_{};
    int nestedCalls_ = 0;
    int events_ = 0;
    Model model_;
};

const char16_t* const kGridNames[] = {u"Cols", u"Rows", u"col", u"row", u"Text"};

std::optional<DispId> CallingGrid::idOfName(std::u16string_view name) const noexcept
{
    for (DispId id = 0; id < 5; ++id) {
        if (equalsIgnoringCase(name, kGridNames[id])) {
            return id;
        }
    }
    return std::nullopt;
}

InvokeResult CallingGrid::invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept
{
    if (kind != InvokeKind::Put || args.empty() || id < 0 || id > 4) {
        return InvokeResult::failure(ErrorNumber::MemberNotFound);
    }
    if (test_.chance(0.005)) {
        refused = true;
        return InvokeResult::failure(380, u"Invalid property value");
    }
    const Variant& value = args.back();
    if (id == 4) {
        texts[{row, col}] = toText(value);
    } else {
        const int number = value.type() == Variant::Type::Integer ? value.get<Integer>() : -1;
        (id == 0 ? cols : id == 1 ? rows : id == 2 ? col : row) = number;
    }
    if (test_.chance(0.05)) {
        test_.callBack();
    }
    return InvokeResult::success({});
}

MessageResult AnsweringSite::messageBox(std::u16string_view, MessageStyle style, std::u16string_view)
{
    return test_.answer(style);
}

TEST_F(RandomCalls, keepTheTableTheControlsAndTheModelInAgreement)
{
    std::cout << "seed " << seed_ << ", " << steps_ << " calls\n";
    run();
    std::cout << "succeeded:";
    for (std::size_t m = 0; m < std::size(kMembers); ++m) {
        std::cout << " " << toUtf8(kMembers[m].name) << (kMembers[m].kind == InvokeKind::Put ? "=" : "") << " "
                  << succeeded_[m];
    }
    std::cout << "\n" << nestedCalls_ << " of them called back from handlers and grids, " << events_ << " events\n";
}

} // namespace
} // namespace kardovia::testing
