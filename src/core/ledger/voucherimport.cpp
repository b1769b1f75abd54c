#include "core/ledger/voucherimport.h"

#include "core/common/csv.h"
#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/db/audit.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/ledger/accounts.h"
#include "core/ledger/bookchanges.h"
#include "core/ledger/periods.h"
#include "core/ledger/vouchers.h"

#include <QDate>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvessa::vouchers {

using namespace Qt::StringLiterals;

namespace {

enum Column { Key, Date, Type, CurrencyCode, Summary, Account, LineSummary, Debit, Credit, Department, Counterparty, SourceNo };
constexpr int kColumns = SourceNo + 1;

// The free-text columns end at 50 characters in the tables.
constexpr int kTextLength = 50;

// Look-ups by the bytes of a field, without building a key per row.
struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <typename T>
using BytesMap = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;
using BytesSet = std::unordered_set<std::string, BytesHash, std::equal_to<>>;

std::string_view view(QByteArrayView b) { return { b.data(), size_t(b.size()) }; }

// "yyyy/MM/dd" read from bytes; an invalid date when the text is not one.
QDate dateOf(QByteArrayView b)
{
    if (b.size() != 10 || b.at(4) != '/' || b.at(7) != '/')
        return {};
    int parts[3] = { 0, 0, 0 };
    const int from[3] = { 0, 5, 8 };
    const int length[3] = { 4, 2, 2 };
    for (int p = 0; p < 3; ++p) {
        for (int i = from[p]; i < from[p] + length[p]; ++i) {
            if (b.at(i) < '0' || b.at(i) > '9')
                return {};
            parts[p] = parts[p] * 10 + (b.at(i) - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

class Importer {
public:
    Importer(const QSqlDatabase& db, const QString& comp, const QString& user, QIODevice& file,
        const ImportProgress& progress)
        : m_db(db)
        , m_comp(comp)
        , m_user(user)
        , m_file(file)
        , m_progress(progress)
    {
    }

    Result<ImportResult> run(bool write);

private:
    // A text of the current voucher kept in m_texts until it is written.
    struct Span {
        qsizetype at = 0;
        qsizetype length = 0;
    };
    struct AccountEntry {
        Result<accounts::Account> account = Refusal::rule({}, {});
        QByteArray code, general, name; // UTF-8, as written
    };
    struct LineTexts {
        const AccountEntry* account = nullptr;
        Span summary, department, counterparty, sourceNo;
    };
    struct Group {
        std::string key;
        qint64 firstRow = 0;
        bool refused = false;
        std::string date, type, currency; // as the first row gives them
        Span summary;
        Voucher voucher;
        std::vector<LineTexts> texts; // by line number - 1
    };

    Status pass(bool writing);
    void refuse(qint64 row, const QString& text);
    Result<bool> takeLinesForLoad(bool largeLoad);
    Status startGroup(const QByteArrayView* v, qint64 row, bool refused);
    void addLine(const QByteArrayView* v, qint64 row);
    Status finishGroup(bool writing);
    Status write(const Voucher& v);
    Status startSequence(const QString& date);
    Result<QString> takeNumber(const QString& date);
    Span keep(QByteArrayView text);
    QByteArrayView kept(Span span) const { return QByteArrayView(m_texts).sliced(span.at, span.length); }

    const AccountEntry& account(QByteArrayView code);
    Result<const std::optional<Currency>*> currencyOf(QByteArrayView code);
    Result<bool> customerExists(QByteArrayView number);

    QSqlDatabase m_db;
    QString m_comp;
    QString m_user;
    QIODevice& m_file;
    ImportProgress m_progress;
    qint64 m_total = 0;
    qint64 m_doneBefore = 0;
    QString m_today;

    QList<int> m_at; // file column of each Column
    ImportResult m_result;
    std::optional<Refusal> m_failure; // a database failure stops everything

    Group m_group;
    QByteArray m_texts;
    const csv::CheckedReader* m_reader = nullptr; // of the pass running

    BytesMap<AccountEntry> m_accounts;
    BytesMap<std::optional<Currency>> m_currencies;
    BytesSet m_departments;
    BytesSet m_customers;
    bool m_customersRead = false;
    QHash<QString, int> m_sequences; // date → next sequence
    QHash<QString, QHash<QString, int>> m_monthSequences; // month → nextSequences()
    QSet<QString> m_numbered; // the number prefixes of the checked vouchers

    QString m_closedThrough; // the month the company is closed through
    QSet<QString> m_months; // the months of the vouchers checked
    std::unique_ptr<audit::Appender> m_trail;
    QByteArray m_json; // the voucher written, as the audit trail keeps it
    BackgroundWrites* m_background = nullptr; // of the second pass
    std::unique_ptr<BatchInsert> m_lineWriter;
    std::unique_ptr<BatchInsert> m_headerWriter;
};

Result<ImportResult> Importer::run(bool write)
{
    auto departmentList = departments(m_db);
    if (!departmentList)
        return departmentList.refusal();
    for (const QString& name : std::as_const(*departmentList))
        m_departments.insert(name.toStdString());
    m_today = todayText();
    auto through = periods::closedThrough(m_db, m_comp);
    if (!through)
        return through.refusal();
    m_closedThrough = *through;
    m_total = write ? m_file.size() * 2 : m_file.size();

    if (Status s = pass(false); !s)
        return s.refusal();
    if (m_result.refusedRows > 0 || !write)
        return m_result;

    // Checked: read again and write, every voucher or none.
    if (!m_file.seek(0))
        return Refusal::database(u"The file cannot be read a second time: %1"_s.arg(m_file.errorString()));
    m_doneBefore = m_total / 2;
    const qint64 checkedLines = m_result.lines;
    m_result = {};
    const QStringList dates = m_sequences.keys();
    m_sequences.clear();
    // A load as large as the books already there builds the lines' indexes
    // once, after it, instead of row by row (lines reach those keyed by
    // account in no order), all of them so that they keep their order.
    // Keeping up during the load those that the lines reach in order was
    // measured slower on both kinds. On SQLite such a load is written under
    // a rollback journal when no other connection has the books open; on
    // PostgreSQL dropping the indexes keeps other users out of the lines
    // until it commits.
    auto existing = sql::scalar(m_db, u"select count(*) from fincd"_s);
    if (!existing)
        return existing.refusal();
    const bool largeLoad = checkedLines >= existing->toLongLong();
    std::optional<RollbackJournalLoad> journal;
    if (largeLoad)
        journal.emplace(m_db);
    Transaction tx(m_db);
    if (!tx.started())
        return tx.started().refusal();
    // Numbers are read again under the locks of their months, so that
    // concurrent imports and voucher entry hand out distinct numbers.
    if (Status s = lockNumbers(m_db, m_comp, m_numbered.values()); !s)
        return s.refusal();
    // The closed periods again, under the company's period lock: a month
    // closed since the check refuses its rows below.
    auto lockedThrough = periods::lockOpenPeriods(m_db, m_comp);
    if (!lockedThrough)
        return lockedThrough.refusal();
    m_closedThrough = *lockedThrough;
    if (Status s = bookchanges::markChanged(m_db, m_comp, m_months.values()); !s)
        return s.refusal();
    // The first number of every day, read again under the locks (a month
    // at a time), so that the second pass runs nothing on the connection
    // but its writes.
    m_monthSequences.clear();
    for (const QString& date : dates) {
        if (Status s = startSequence(date); !s)
            return s.refusal();
    }
    // The rows are stored by a second thread while the next ones are read
    // and checked; ended before the transaction.
    BackgroundWrites background(m_db);
    m_background = &background;
    const auto noBackground = qScopeGuard([this] { m_background = nullptr; });
    m_trail = std::make_unique<audit::Appender>(m_db, m_comp);
    if (Status s = m_trail->begin(); !s)
        return s.refusal();
    const QStringList lineIndexes = bulkLoadIndexes(u"fincd"_s);
    auto dropped = takeLinesForLoad(largeLoad);
    if (!dropped)
        return dropped.refusal();
    const bool rebuild = *dropped;
    if (rebuild) {
        if (Status s = dropIndexes(m_db, lineIndexes); !s)
            return s.refusal();
    }
    if (m_comp.size() > kTextLength || m_user.size() > kTextLength)
        return Refusal::database(u"The company or user code is longer than %1 characters."_s.arg(kTextLength));
    // Every text written has passed the import's own checks of length
    // (the file's texts) or comes from the books, where it passed them
    // when it was stored: SQLite's checks of each column's length are left
    // out of the load.
    ScopedPragma checked(m_db, u"ignore_check_constraints"_s, u"1"_s);
    if (Status s = pass(true); !s)
        return s.refusal();
    if (m_result.refusedRows > 0) {
        // Only a change of the books between the readings gets here.
        return m_result;
    }
    if (Status s = m_lineWriter->finish(); !s)
        return s.refusal();
    if (Status s = m_headerWriter->finish(); !s)
        return s.refusal();
    if (Status s = m_trail->finish(); !s)
        return s.refusal();
    if (rebuild) {
        if (Status s = createIndexes(m_db, lineIndexes); !s)
            return s.refusal();
    }
    if (Status s = tx.commit(); !s)
        return s.refusal();
    if (journal) {
        // Committed: a file left under the rollback journal (another
        // connection kept it busy) is sound, and returns to WAL mode when
        // the next connection opens it.
        [[maybe_unused]] const Status back = journal->end();
    }
    // On PostgreSQL a load as large as the books leaves the new lines
    // without statistics and unmarked in the visibility map, so that
    // posting would read every line's row beside its covering index until
    // autovacuum comes by: the lines are vacuumed once now. The rows are
    // committed by then; a vacuum that fails leaves them as they are.
    if (rebuild && dialectOf(m_db) == Dialect::Postgres && !Transaction::isOpen(m_db)) {
        [[maybe_unused]] const auto vacuumed = sql::execute(m_db, u"vacuum (analyze) fincd"_s);
    }
    if (m_progress)
        m_progress(m_total, m_total);
    return m_result;
}

// Whether the lines' indexes are dropped for the load. On PostgreSQL the
// drop needs the lines to itself, and other units that wrote lines may be
// waiting for a lock this one already holds (voucher entry's save waits
// for the trail at its end): the table is taken without waiting, after
// every other lock of the import, and when another unit holds it the load
// keeps the indexes up as it goes.
Result<bool> Importer::takeLinesForLoad(bool largeLoad)
{
    if (!largeLoad || dialectOf(m_db) != Dialect::Postgres)
        return largeLoad;
    if (Status s = sql::execute(m_db, u"savepoint lines_for_load"_s); !s)
        return s.refusal();
    if (sql::execute(m_db, u"lock table fincd in access exclusive mode nowait"_s)) {
        if (Status s = sql::execute(m_db, u"release savepoint lines_for_load"_s); !s)
            return s.refusal();
        return true;
    }
    if (Status s = sql::execute(m_db, u"rollback to savepoint lines_for_load"_s); !s)
        return s.refusal();
    return false;
}

void Importer::refuse(qint64 row, const QString& text)
{
    ++m_result.refusedRows;
    if (m_result.refusals.size() < kMaxReported)
        m_result.refusals.append(csv::rowMessage(row, text));
}

Importer::Span Importer::keep(QByteArrayView text)
{
    const Span span { m_texts.size(), text.size() };
    m_texts.append(text);
    return span;
}

Status Importer::pass(bool writing)
{
    csv::CheckedReader reader(m_file);
    m_reader = &reader;
    if (!reader.readHeader())
        return Refusal::rule(u"資料錯誤"_s, u"The file is empty: a header row is needed."_s);
    m_at.clear();
    for (const QString& name : importColumns()) {
        const qsizetype at = reader.column(name);
        if (at < 0)
            return Refusal::rule(u"資料錯誤"_s, u"The header row has no column \"%1\"."_s.arg(name));
        m_at.append(int(at));
    }
    if (writing) {
        // The columns every writer of vouchers stores (vouchers::lineColumns
        // and headerColumns), in the order write() gives them.
        m_lineWriter = std::make_unique<BatchInsert>(m_db, u"fincd"_s,
            QStringList { u"comp"_s, u"find_no"_s, u"find_sn"_s, u"find_acc"_s, u"find_acct"_s, u"find_name"_s,
                u"find_pre"_s, u"find_dec"_s, u"find_cre"_s, u"find_tdec"_s, u"find_tcre"_s, u"find_dep"_s,
                u"find_obj"_s, u"find_orgn"_s, u"find_dat"_s, u"find_mon"_s, u"find_cur"_s, u"find_num"_s,
                u"find_for"_s });
        m_headerWriter = std::make_unique<BatchInsert>(m_db, u"fincm"_s,
            QStringList { u"comp"_s, u"finm_no"_s, u"finm_dat"_s, u"finm_type"_s, u"finm_cur"_s, u"finm_num"_s,
                u"finm_for"_s, u"finm_pre"_s, u"finm_dat2"_s, u"finm_user"_s, u"finm_deb"_s, u"finm_cre"_s,
                u"finm_dcou"_s, u"finm_ccou"_s, u"finm_memo1"_s, u"finm_memo2"_s, u"finm_memo3"_s });
    }

    bool open = false;
    QByteArrayView v[kColumns];
    while (reader.next()) {
        const qint64 row = reader.row();
        for (const QString& fault : reader.faults())
            refuse(row, fault);
        const bool rowRefused = !reader.faults().isEmpty();
        for (int c = 0; c < kColumns; ++c)
            v[c] = reader.field(m_at.at(c));
        if (!open || view(v[Key]) != m_group.key) {
            if (open) {
                if (Status s = finishGroup(writing); !s)
                    return s;
            }
            open = true;
            if (Status s = startGroup(v, row, rowRefused); !s)
                return s;
            if (!rowRefused)
                addLine(v, row);
        } else if (!rowRefused) {
            const bool same = (v[Date].isEmpty() || view(v[Date]) == m_group.date)
                && (v[Type].isEmpty() || view(v[Type]) == m_group.type)
                && (v[CurrencyCode].isEmpty() || view(v[CurrencyCode]) == m_group.currency);
            if (same) {
                addLine(v, row);
            } else {
                refuse(row, u"同一傳票的日期、類別與幣別需與第一列相同！"_s);
                m_group.refused = true;
            }
        } else {
            m_group.refused = true;
        }
        if (m_failure)
            return *m_failure;
        if (m_progress && (row & 0x3fff) == 0)
            m_progress(m_doneBefore + reader.position(), m_total);
    }
    if (const QString unclosed = reader.unterminatedQuote(); !unclosed.isEmpty())
        refuse(reader.row(), unclosed);
    if (open)
        return finishGroup(writing);
    return {};
}

Status Importer::startGroup(const QByteArrayView* v, qint64 row, bool refused)
{
    Group& group = m_group;
    group.key.assign(view(v[Key]));
    group.firstRow = row;
    group.refused = refused;
    group.date.assign(view(v[Date]));
    group.type.assign(view(v[Type]));
    group.currency.assign(view(v[CurrencyCode]));
    group.texts.clear();
    m_texts.resize(0);
    Voucher& voucher = group.voucher;
    voucher.lines.clear();
    voucher.comp = m_comp;
    voucher.user = m_user;
    voucher.enteredOn = m_today;
    voucher.number.clear();
    if (refused)
        return {};
    group.summary = keep(v[Summary]);

    auto refuse = [&](const QString& text) {
        this->refuse(row, text);
        group.refused = true;
    };
    const QDate date = dateOf(v[Date]);
    if (date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear) {
        voucher.date = QString::fromLatin1(v[Date]);
    } else {
        voucher.date = QString::fromUtf8(v[Date]);
        if (Status s = checkDate(voucher.date); !s)
            refuse(s.refusal().text);
    }
    if (!group.refused && periods::isClosed(m_closedThrough, voucher.date))
        refuse(periods::closedRefusal(voucher.date, m_closedThrough).text);
    voucher.type.clear();
    if (v[Type].isEmpty()) {
        refuse(u"請輸入傳票類別！"_s);
    } else {
        static const std::vector<std::string> typeBytes = [] {
            std::vector<std::string> list;
            for (const QString& t : types())
                list.push_back(t.toStdString());
            return list;
        }();
        for (size_t t = 0; t < typeBytes.size(); ++t) {
            if (view(v[Type]) == typeBytes[t])
                voucher.type = types().at(qsizetype(t));
        }
        if (voucher.type.isEmpty())
            refuse(u"無此傳票類別，請重新輸入！"_s);
    }
    if (v[CurrencyCode].isEmpty()) {
        refuse(u"請輸入傳票幣別！"_s);
    } else {
        auto c = currencyOf(v[CurrencyCode]);
        if (!c)
            return c.refusal();
        if (!**c)
            refuse(u"無此幣別，請重新輸入！"_s);
        else
            setCurrency(voucher, ***c);
    }
    if (m_reader->characters(m_at.at(Summary)) > kTextLength)
        refuse(u"傳票摘要不可超過%1個字！"_s.arg(kTextLength));
    return {};
}

void Importer::addLine(const QByteArrayView* v, qint64 row)
{
    Group& group = m_group;
    bool refused = false;
    auto refuse = [&](const QString& text) {
        this->refuse(row, text);
        refused = true;
    };
    Line l;
    l.sn = int(group.texts.size()) + 1;
    l.currency = group.voucher.currency;
    l.rate = group.voucher.rate;
    l.pattern = group.voucher.pattern;

    const AccountEntry& entry = account(v[Account]);
    if (m_failure)
        return;
    if (!entry.account)
        refuse(entry.account.refusal().text);
    else
        l.account = entry.account->code;

    bool amountsRead = true;
    for (int column : { int(Debit), int(Credit) }) {
        const auto amount = money::number(v[column]);
        if (!amount) {
            refuse(u"金額格式錯誤！請重新輸入！"_s);
            amountsRead = false;
            break;
        }
        if (*amount < 0) {
            refuse(u"金額需大於0！"_s);
            amountsRead = false;
            break;
        }
        (column == Debit ? l.debit : l.credit) = *amount;
    }
    if (amountsRead) {
        if (Status s = checkLine(l.debit, l.credit); !s)
            refuse(s.refusal().text);
    }
    if (!v[Department].isEmpty() && !m_departments.contains(view(v[Department])))
        refuse(u"無此部門，請重新輸入！"_s);
    if (!v[Counterparty].isEmpty()) {
        auto there = customerExists(v[Counterparty]);
        if (!there) {
            m_failure = there.refusal();
            return;
        }
        if (!*there)
            refuse(u"無此客戶編號，請重新輸入！"_s);
    }
    if (m_reader->characters(m_at.at(LineSummary)) > kTextLength)
        refuse(u"科目摘要不可超過%1個字！"_s.arg(kTextLength));
    if (m_reader->characters(m_at.at(SourceNo)) > kTextLength)
        refuse(u"原始單號不可超過%1個字！"_s.arg(kTextLength));

    if (refused) {
        group.refused = true;
        return;
    }
    if (group.refused)
        return; // nothing of it will be written
    LineTexts texts;
    texts.account = &entry;
    texts.summary = keep(v[LineSummary]);
    texts.department = keep(v[Department]);
    texts.counterparty = keep(v[Counterparty]);
    texts.sourceNo = keep(v[SourceNo]);
    group.texts.push_back(texts);
    group.voucher.lines.append(l);
}

Status Importer::finishGroup(bool writing)
{
    Group& group = m_group;
    if (group.refused)
        return {};
    Voucher& v = group.voucher;
    if (Status s = prepare(v); !s) {
        if (s.refusal().kind == Refusal::Kind::Database)
            return s;
        refuse(group.firstRow, s.refusal().text);
        return {};
    }
    auto number = takeNumber(v.date);
    if (!number) {
        if (number.refusal().kind == Refusal::Kind::Database)
            return number.refusal();
        refuse(group.firstRow, number.refusal().text);
        return {};
    }
    v.number = *number;
    m_months.insert(v.date.left(7));
    ++m_result.vouchers;
    m_result.lines += v.lines.size();
    if (!writing)
        return {};
    return write(v);
}

Status Importer::write(const Voucher& v)
{
    const QString month = v.date.left(7);
    for (const Line& l : v.lines) {
        const LineTexts& t = m_group.texts.at(size_t(l.sn - 1));
        BatchInsert& w = *m_lineWriter;
        w.text(v.comp).text(v.number).integer(l.sn);
        w.utf8(t.account->code).utf8(t.account->general).utf8(t.account->name);
        w.utf8(kept(t.summary));
        w.real(l.debit).real(l.credit).real(double(l.localDebit)).real(double(l.localCredit));
        w.utf8(kept(t.department)).utf8(kept(t.counterparty)).utf8(kept(t.sourceNo));
        w.text(v.date).text(month).text(l.currency).real(l.rate).text(l.pattern);
        if (Status s = w.endRow(); !s)
            return s;
    }
    BatchInsert& h = *m_headerWriter;
    h.text(v.comp).text(v.number).text(v.date).text(v.type).text(v.currency).real(v.rate).text(v.pattern);
    h.utf8(kept(m_group.summary)).text(v.enteredOn).text(v.user);
    h.real(v.debitTotal).real(v.creditTotal).integer(v.debitCount).integer(v.creditCount);
    h.utf8({}).utf8({}).utf8({});
    if (Status s = h.endRow(); !s)
        return s;
    if (!audit::recording())
        return {};
    // The trail's entry: the columns voucher entry's entries carry
    // (vouchers::auditJson), written from the bytes at hand into one buffer.
    static const QByteArray kLineColumns = auditLineColumnsJson().toByteArray() + ']';
    m_json.resize(0);
    audit::JsonWriter o(m_json);
    o.beginObject();
    o.key(u"comp").text(v.comp).key(u"finm_no").text(v.number).key(u"finm_dat").text(v.date);
    o.key(u"finm_type").text(v.type).key(u"finm_cur").text(v.currency).key(u"finm_num").real(v.rate);
    o.key(u"finm_for").text(v.pattern).key(u"finm_pre").utf8(kept(m_group.summary));
    o.key(u"finm_dat2").text(v.enteredOn).key(u"finm_user").text(v.user);
    o.key(u"finm_deb").real(v.debitTotal).key(u"finm_cre").real(v.creditTotal);
    o.key(u"finm_dcou").integer(v.debitCount).key(u"finm_ccou").integer(v.creditCount);
    o.key(u"finm_memo1").text({}).key(u"finm_memo2").text({}).key(u"finm_memo3").text({});
    o.key(u"finm_temp").null();
    // Dated, in the currency and with the extra columns of the voucher: the
    // columns every voucher's lines have.
    o.key(u"lines").beginObject().key(u"columns").raw(kLineColumns).key(u"rows").beginArray();
    for (const Line& l : v.lines) {
        const LineTexts& t = m_group.texts.at(size_t(l.sn - 1));
        o.beginArray();
        o.integer(l.sn).utf8(t.account->code).utf8(t.account->name).utf8(kept(t.summary));
        o.real(l.debit).real(l.credit).real(double(l.localDebit)).real(double(l.localCredit));
        o.utf8(kept(t.department)).utf8(kept(t.counterparty)).utf8(kept(t.sourceNo));
        o.endArray();
    }
    o.endArray().endObject().endObject();
    return m_trail->append(u"fincm", v.number, {}, m_json);
}

// The day's next sequence into m_sequences, from the highest numbers of
// its month, read once a month.
Status Importer::startSequence(const QString& date)
{
    const QString month = date.left(7);
    auto known = m_monthSequences.find(month);
    if (known == m_monthSequences.end()) {
        auto next = nextSequences(m_db, m_comp, month);
        if (!next)
            return next.refusal();
        known = m_monthSequences.insert(month, *next);
    }
    const QString prefix = numberPrefix(date);
    m_sequences.insert(date, known->value(prefix, 1));
    m_numbered.insert(prefix);
    return {};
}

Result<QString> Importer::takeNumber(const QString& date)
{
    auto it = m_sequences.find(date);
    if (it == m_sequences.end()) {
        // Only a day the check did not see (the file changed between the
        // readings) asks the books here, after the writes handed over.
        if (m_background) {
            if (Status s = m_background->wait(); !s)
                return s.refusal();
        }
        if (Status s = startSequence(date); !s)
            return s.refusal();
        it = m_sequences.find(date);
    }
    if (*it > 999)
        return Refusal::rule(u"資料錯誤"_s, u"本日傳票已達999張，請改用其他日期！"_s);
    return QString(numberPrefix(date) + QString::number((*it)++).rightJustified(3, u'0'));
}

const Importer::AccountEntry& Importer::account(QByteArrayView code)
{
    auto it = m_accounts.find(view(code));
    if (it == m_accounts.end()) {
        AccountEntry entry;
        entry.account = accounts::postingAccount(m_db, m_comp, QString::fromUtf8(code));
        if (entry.account) {
            entry.code = entry.account->code.toUtf8();
            entry.general = entry.account->code.left(4).toUtf8();
            entry.name = entry.account->name.toUtf8();
        } else if (entry.account.refusal().kind == Refusal::Kind::Database) {
            m_failure = entry.account.refusal();
        }
        it = m_accounts.emplace(std::string(view(code)), std::move(entry)).first;
    }
    return it->second;
}

Result<const std::optional<Currency>*> Importer::currencyOf(QByteArrayView code)
{
    auto it = m_currencies.find(view(code));
    if (it == m_currencies.end()) {
        auto found = currency(m_db, m_comp, QString::fromUtf8(code));
        if (!found)
            return found.refusal();
        it = m_currencies.emplace(std::string(view(code)), *found).first;
    }
    return &it->second;
}

// The counterparties' numbers are read once, at the first line that names
// one: a query a number would cost a round trip each on the server kind.
Result<bool> Importer::customerExists(QByteArrayView number)
{
    if (!m_customersRead) {
        auto rows = sql::rows(m_db, u"select cus_no from custom where cus_no is not null"_s);
        if (!rows)
            return rows.refusal();
        for (const QSqlRecord& r : std::as_const(*rows))
            m_customers.insert(sql::text(r, u"cus_no"_s).toStdString());
        m_customersRead = true;
    }
    return m_customers.contains(view(number));
}

} // namespace

const QStringList& importColumns()
{
    static const QStringList list = { u"voucher"_s, u"date"_s, u"type"_s, u"currency"_s, u"summary"_s, u"account"_s,
        u"line_summary"_s, u"debit"_s, u"credit"_s, u"department"_s, u"counterparty"_s, u"source_no"_s };
    return list;
}

Result<ImportResult> importCsv(const QSqlDatabase& db, const QString& comp, const QString& user, QIODevice& file,
    const ImportProgress& progress)
{
    Importer importer(db, comp, user, file, progress);
    return importer.run(true);
}

Result<ImportResult> checkCsv(const QSqlDatabase& db, const QString& comp, const QString& user, QIODevice& file)
{
    Importer importer(db, comp, user, file, {});
    return importer.run(false);
}

} // namespace korvessa::vouchers
