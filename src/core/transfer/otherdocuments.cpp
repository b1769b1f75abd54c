/*
 * Lists the documents of another system's source database and turns each one into a voucher in the
 * books. queryOf gives each page and kind its table, columns, type filter, date and number columns
 * and key. load runs that select, keys each document's values by listing name and keeps those
 * inside the date bounds. plan reads the NT currency and the settings group's items and checks
 * every account against the chart. document then builds one voucher per row, taking line amounts
 * from amount() and the summary and counterparty from describe(). transfer hands the unnumbered
 * documents to transfer::generate, and clearVoucher undoes a transfer. A Listing must come from
 * load, because labelOf and linkOf dereference queryOf without checking it.
 */
#include "core/transfer/otherdocuments.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/db/database.h"
#include "core/db/sql.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace korvessa::othersystems {

using namespace Qt::StringLiterals;

namespace {

// Caption of every refusal raised in this file.
const QString kCaption = u"資料錯誤"_s;
// Listing name of the source rowid; load puts it first in the select and reads it back by position
// 0, not by this name.
const QString kRowId = u"src_rowid"_s;

// One select item, written as "expr as name". Every column is read into a document's values under
// its name, but only the captioned ones become grid columns.
struct Column {
    QString expr; // the source column
    QString name; // its name in the listing
    QString caption; // empty: not shown
};

// The select of a page and kind.
struct Query {
    QString table;
    QList<Column> columns;
    QString typeColumn; // with typeValue: only documents of that type
    QString typeValue;
    QString date; // the listing name of the document date
    QString number; // the listing name of the voucher number
    QString order;
    QStringList key; // listing names that identify the document besides its row
};

// shown keeps the source name and shows it under the caption; alias shows it under its listing
// name; hidden reads it without showing it.
Column shown(const QString& expr, const QString& caption)
{
    return { expr, expr, caption };
}
Column alias(const QString& expr, const QString& name)
{
    return { expr, name, name };
}
Column hidden(const QString& expr)
{
    return { expr, expr, {} };
}

// Returns nullopt for a Monthly kind other than 報名, 繳費 or 月費, and for a page outside the switch.
// Callers pass the kind trimmed.
std::optional<Query> queryOf(Role role, Page page, const QString& kind)
{
    Query q;
    switch (page) {
    case Page::Stock:
        q.table = u"stock_m"_s;
        q.columns = { shown(u"stock_type"_s, u"單別"_s), shown(u"stock_date"_s, u"日期"_s),
            shown(u"stock_no"_s, u"單號"_s), shown(u"stock_ip"_s, u"編號"_s), shown(u"stock_name"_s, u"對象名稱"_s),
            shown(u"stock_sum"_s, u"未稅金額"_s), shown(u"stock_text"_s, u"稅金"_s),
            shown(u"stock_option"_s, u"費用"_s), shown(u"stock_total"_s, u"總計"_s), hidden(u"stock_re1"_s),
            shown(u"finc_no"_s, u"傳票編號"_s) };
        if (kind == u"庫存盤點"_s) {
            // A count has no counterparty, tax, fee or voucher column to show.
            for (Column& c : q.columns) {
                if (c.expr == u"stock_ip"_s || c.expr == u"stock_text"_s || c.expr == u"stock_option"_s
                    || c.expr == u"stock_total"_s || c.expr == u"finc_no"_s)
                    c.caption.clear();
            }
        }
        q.typeColumn = u"stock_type"_s;
        // The florist's sales are its flower orders.
        q.typeValue = role == Role::Florist && kind == u"銷貨"_s ? u"訂花"_s : kind;
        q.date = u"stock_date"_s;
        q.number = u"finc_no"_s;
        q.order = u"stock_type, stock_date, stock_no, stock_ip"_s;
        q.key = { u"stock_type"_s, u"stock_no"_s };
        return q;
    case Page::Accounts: {
        // For these roles acct_type is neither shown nor filtered, so every acct_m row of the
        // company is listed whatever its type.
        const bool untyped = role == Role::Freight || role == Role::CarRental;
        q.table = u"acct_m"_s;
        q.columns = { shown(u"acct_type"_s, untyped ? QString() : u"類別"_s), shown(u"acct_date"_s, u"日期"_s),
            shown(u"acct_no"_s, u"單號"_s), shown(u"acct_ip"_s, u"對象編號"_s), shown(u"acct_name"_s, u"對象名稱"_s),
            shown(u"acct_money"_s, u"收款金額"_s), shown(u"acct_checknum"_s, u"支票"_s), hidden(u"acct_cash"_s),
            hidden(u"acct_other"_s), shown(u"finc_no"_s, u"傳票編號"_s) };
        if (!untyped) {
            q.typeColumn = u"acct_type"_s;
            q.typeValue = kind;
        }
        q.date = u"acct_date"_s;
        q.number = u"finc_no"_s;
        q.order = u"acct_date, acct_no, acct_ip"_s;
        q.key = { u"acct_type"_s, u"acct_no"_s };
        return q;
    }
    case Page::Service:
        // S2 reads the header table; any other group, or no group at all (the comparison is then
        // false), reads the detail table with its serial number.
        if (settingsGroup(page, kind) == u"S2"_s) {
            q.table = u"service_m"_s;
            q.columns = { alias(u"ser_date"_s, u"日期"_s), alias(u"ser_no"_s, u"單號"_s),
                alias(u"ser_sum"_s, u"金額"_s), alias(u"ser_text"_s, u"稅金"_s), alias(u"ser_total"_s, u"總計"_s),
                alias(u"finc_no"_s, u"傳票編號"_s) };
            // Aliased columns are read back under their listing names, so the key, date and number
            // use those names.
            q.key = { u"單號"_s };
        } else {
            q.table = u"service_ar"_s;
            q.columns = { alias(u"sn"_s, u"序號"_s), alias(u"ser_date"_s, u"日期"_s), alias(u"ser_no"_s, u"單號"_s),
                alias(u"ser_num"_s, u"總計"_s), alias(u"finc_no"_s, u"傳票編號"_s) };
            q.key = { u"單號"_s, u"序號"_s };
        }
        q.date = u"日期"_s;
        q.number = u"傳票編號"_s;
        q.order = u"ser_date, ser_no"_s;
        return q;
    case Page::Community:
        q.table = u"fiance_m"_s;
        q.columns = { shown(u"f_type"_s, u"單別"_s), shown(u"f_date"_s, u"日期"_s), shown(u"f_no"_s, u"單號"_s),
            shown(u"f_ip"_s, u"編號"_s), shown(u"f_name"_s, u"對象名稱"_s), shown(u"f_sum"_s, u"金額"_s),
            shown(u"finc_no"_s, u"傳票編號"_s) };
        q.typeColumn = u"f_type"_s;
        q.typeValue = kind;
        q.date = u"f_date"_s;
        q.number = u"finc_no"_s;
        q.order = u"f_type, f_date, f_no, f_ip"_s;
        q.key = { u"f_type"_s, u"f_no"_s };
        return q;
    case Page::Prepayment:
        q.table = u"premoney"_s;
        q.columns = { alias(u"par_no"_s, u"單號"_s), alias(u"par_date"_s, u"日期"_s), alias(u"par_ip"_s, u"編號"_s),
            alias(u"par_name"_s, u"對象名稱"_s), alias(u"par_ar"_s, u"金額"_s), alias(u"finc_no"_s, u"傳票編號"_s) };
        q.date = u"日期"_s;
        q.number = u"傳票編號"_s;
        q.order = u"par_no, par_date, par_ip"_s;
        q.key = { u"單號"_s };
        return q;
    // 訂房費用 reads roomrd_m and 住宿費用 reads room_in; every other kind reads the detail table
    // roomrd_ar, whose key carries both numbers and the 單別.
    case Page::Booking:
        q.date = u"日期"_s;
        q.number = u"傳票編號"_s;
        if (kind == u"訂房費用"_s || kind == u"住宿費用"_s) {
            const bool stay = kind == u"住宿費用"_s;
            q.table = stay ? u"room_in"_s : u"roomrd_m"_s;
            q.columns = { alias(stay ? u"rec_date"_s : u"ser_date"_s, u"日期"_s),
                alias(stay ? u"rec_no"_s : u"ser_no"_s, u"單號"_s), alias(u"ser_sum"_s, u"金額"_s),
                alias(u"ser_text"_s, u"稅金"_s), alias(u"ser_total"_s, u"總計"_s), alias(u"finc_no"_s, u"傳票編號"_s) };
            q.order = stay ? u"rec_date, rec_no"_s : u"ser_date, ser_no"_s;
            q.key = { u"單號"_s };
        } else {
            q.table = u"roomrd_ar"_s;
            q.columns = { alias(u"ser_date"_s, u"日期"_s), alias(u"ser_no"_s, u"訂房單號"_s),
                alias(u"rec_no"_s, u"住宿單號"_s), alias(u"ser_num"_s, u"金額"_s), alias(u"finc_no"_s, u"傳票編號"_s),
                alias(u"rec_type"_s, u"單別"_s) };
            q.order = u"ser_date, ser_no"_s;
            q.key = { u"單別"_s, u"訂房單號"_s, u"住宿單號"_s };
        }
        return q;
    // The F names hold texts and the P names hold amounts, which amount() and describe() read
    // whatever the source column is.
    case Page::Monthly: {
        auto c = [](const QString& expr, const QString& name, const QString& caption) {
            return Column { expr, name, caption };
        };
        q.date = u"F01"_s;
        q.number = u"finc_no"_s;
        if (kind == u"報名"_s) {
            q.table = u"student_ar"_s;
            q.columns = { c(u"class_date"_s, u"F01"_s, u"日期"_s), c(u"class_no"_s, u"F02"_s, u"班別代號"_s),
                c(u"class_name"_s, u"F03"_s, u"班別名稱"_s), c(u"class_userno"_s, u"F04"_s, u"學號"_s),
                c(u"class_username"_s, u"F05"_s, u"姓名"_s), c(u"class_acct"_s, u"P01"_s, u"金額"_s),
                c(u"finc_no"_s, u"finc_no"_s, u"傳票編號"_s) };
            q.order = u"class_date"_s;
            // One registration is a class and a pupil, not the class alone.
            q.key = { u"F02"_s, u"F04"_s };
        } else if (kind == u"繳費"_s) {
            q.table = u"acct_m"_s;
            q.columns = { c(u"acct_date"_s, u"F01"_s, u"日期"_s), c(u"acct_no"_s, u"F02"_s, u"單號"_s),
                c(u"acct_type"_s, u"F03"_s, u"類別"_s), c(u"acct_ip"_s, u"F04"_s, u"學號"_s),
                c(u"acct_name"_s, u"F05"_s, u"姓名"_s), c(u"acct_money"_s, u"P01"_s, u"收款金額"_s),
                c(u"acct_cash"_s, u"P02"_s, u"現金"_s), c(u"acct_checknum"_s, u"P03"_s, u"支票"_s),
                c(u"acct_other"_s, u"P04"_s, u"匯款"_s), c(u"finc_no"_s, u"finc_no"_s, u"傳票編號"_s) };
            q.typeColumn = u"acct_type"_s;
            q.typeValue = role == Role::Care ? u"月費"_s : u"學費"_s;
            q.order = u"acct_date"_s;
            q.key = { u"F02"_s };
        } else if (kind == u"月費"_s) {
            // 月費 has no order, so load adds no order by clause and its rows come in the database's
            // order.
            q.table = u"rent_ar"_s;
            q.columns = { c(u"class_date"_s, u"F01"_s, u"日期"_s), c(u"class_no"_s, u"F02"_s, u"單號"_s),
                c(u"class_cusno"_s, u"F03"_s, u"院民編號"_s), c(u"class_name"_s, u"F04"_s, u"姓名"_s),
                c(u"class_acct"_s, u"P01"_s, u"金額"_s), c(u"finc_no"_s, u"finc_no"_s, u"傳票編號"_s) };
            q.key = { u"F02"_s, u"F01"_s };
        } else {
            // Other monthly kinds get no query, so load refuses them and columnsOf returns no
            // columns.
            return std::nullopt;
        }
        return q;
    }
    case Page::Freight:
        q.table = u"send_car"_s;
        q.columns = { shown(u"send_no"_s, u"單號"_s), shown(u"send_date"_s, u"日期"_s),
            shown(u"send_ip"_s, u"對象編號"_s), shown(u"send_name"_s, u"名稱"_s), shown(u"send_sum"_s, u"小計"_s),
            shown(u"send_text"_s, u"稅金"_s), shown(u"send_total"_s, u"總計"_s), shown(u"send_re"_s, u"現收"_s),
            shown(u"finc_no"_s, u"傳票編號"_s) };
        q.date = u"send_date"_s;
        q.number = u"finc_no"_s;
        q.order = u"send_no, send_date, send_ip"_s;
        q.key = { u"send_no"_s };
        return q;
    }
    return std::nullopt;
}

// True when anything is left after removing slashes, underscores and blanks: the blank mask "    /
// /  " gives false, "099/05/01" gives true.
bool given(const QString& date)
{
    QString t = date;
    t.remove(u'/').remove(u'_');
    return !t.trimmed().isEmpty();
}

// A missing column gives a null QVariant, which reads as 0.
double number(const SourceDocument& doc, const QString& name)
{
    return doc.values.value(name).toDouble();
}
QString text(const SourceDocument& doc, const QString& name)
{
    return doc.values.value(name).toString().trimmed();
}

// The amount the item code picks from the document; none when the page
// does not know the code, or the document has no amount for it.
std::optional<double> amount(const Listing& l, const SourceDocument& doc, const QString& code)
{
    // Tells an absent column (none) from one holding 0. A present zero is returned, and document()
    // then drops it because it rounds to zero.
    auto from = [&](const QString& name) -> std::optional<double> {
        if (!doc.values.contains(name))
            return std::nullopt;
        return number(doc, name);
    };
    switch (l.page) {
    case Page::Stock: {
        const double total = number(doc, u"stock_total"_s);
        if (code == u"0001"_s)
            return total;
        if (code == u"0002"_s)
            return from(u"stock_sum"_s);
        if (code == u"0003"_s)
            return from(u"stock_text"_s);
        if (code == u"0004"_s)
            return from(u"stock_option"_s);
        if (code == u"0005"_s || code == u"0006"_s)
            return from(u"stock_re1"_s);
        if (code == u"10001"_s || code == u"10002"_s)
            return total < 0 ? std::optional(total) : std::nullopt;
        if (code == u"10003"_s || code == u"10004"_s)
            return total > 0 ? std::optional(total) : std::nullopt;
        return std::nullopt;
    }
    case Page::Accounts:
        if (code == u"0001"_s || code == u"0003"_s || code == u"000006"_s)
            return from(u"acct_money"_s);
        if (code == u"000005"_s)
            return from(u"acct_other"_s);
        if (code == u"000200"_s)
            return from(u"acct_cash"_s);
        if (code == u"000100"_s)
            return from(u"acct_checknum"_s);
        return std::nullopt;
    case Page::Service:
        if (code == u"0001"_s || code == u"0002"_s || code == u"0003"_s || code == u"0004"_s)
            return from(u"總計"_s);
        return std::nullopt;
    case Page::Community:
        if (code == u"0001"_s || code == u"0002"_s)
            return from(u"f_sum"_s);
        return std::nullopt;
    case Page::Prepayment:
        if (code == u"0001"_s || code == u"0002"_s)
            return from(u"金額"_s);
        return std::nullopt;
    case Page::Booking:
        if (code == u"0001"_s)
            return from(u"總計"_s);
        if (code == u"0002"_s || code == u"0005"_s || code == u"0006"_s)
            return from(u"金額"_s);
        if (code == u"0003"_s)
            return from(u"稅金"_s);
        return std::nullopt;
    case Page::Monthly:
        if (code == u"00001"_s || code == u"00002"_s || code == u"00006"_s)
            return from(u"P01"_s);
        if (code == u"00003"_s)
            return from(u"P02"_s);
        if (code == u"00004"_s)
            return from(u"P03"_s);
        if (code == u"00005"_s)
            return from(u"P04"_s);
        return std::nullopt;
    case Page::Freight:
        if (code == u"0001"_s)
            return from(u"send_total"_s);
        if (code == u"0002"_s)
            return from(u"send_text"_s);
        if (code == u"0003"_s)
            return from(u"send_sum"_s);
        if (code == u"0005"_s || code == u"0006"_s)
            return from(u"send_re"_s);
        return std::nullopt;
    }
    return std::nullopt;
}

struct Counterparty {
    // Left as a null QVariant on the Service, Booking and Freight pages.
    QVariant kind; // find_obj1
    QString party; // find_obj
    QString source; // find_orgn
};

// The voucher's summary and the lines' counterparty of a document.
std::pair<QString, Counterparty> describe(const Listing& l, const SourceDocument& doc)
{
    const QString& d = doc.date;
    const QString tail = u" 轉入"_s;
    switch (l.page) {
    case Page::Stock:
        return { d + text(doc, u"stock_type"_s) + u' ' + text(doc, u"stock_no"_s) + tail,
            { l.group == u"D1"_s || l.group == u"D2"_s ? u"客戶"_s : u"廠商"_s, text(doc, u"stock_ip"_s),
                text(doc, u"stock_no"_s) } };
    case Page::Accounts:
        return { d + u' ' + text(doc, u"acct_type"_s) + u"沖帳 "_s + text(doc, u"acct_no"_s) + tail,
            { l.group == u"O2"_s ? u"客戶"_s : u"廠商"_s, text(doc, u"acct_ip"_s), text(doc, u"acct_no"_s) } };
    case Page::Service:
        return { d + l.kind + u' ' + text(doc, u"單號"_s) + tail, { {}, {}, text(doc, u"單號"_s) } };
    case Page::Community:
        return { d + text(doc, u"f_type"_s) + u' ' + text(doc, u"f_no"_s) + tail,
            { l.group == u"F1"_s ? u"住戶"_s : u"廠商"_s, text(doc, u"f_ip"_s), text(doc, u"f_no"_s) } };
    case Page::Prepayment:
        return { d + u"預付貨款 "_s + text(doc, u"單號"_s) + tail,
            { u"客戶"_s, text(doc, u"編號"_s), text(doc, u"單號"_s) } };
    case Page::Booking:
        // The number of a settlement line follows its 單別: 住宿 takes the stay's number and any other
        // type takes the booking's number.
        if (l.kind == u"收款結帳"_s) {
            const QString type = text(doc, u"單別"_s);
            const QString no = type == u"住宿"_s ? text(doc, u"住宿單號"_s) : text(doc, u"訂房單號"_s);
            return { d + l.kind + type + u' ' + no + tail, { {}, {}, no } };
        }
        return { d + l.kind + u' ' + text(doc, u"單號"_s) + tail, { {}, {}, text(doc, u"單號"_s) } };
    case Page::Monthly: {
        // 月費 names the resident by F03 and F04; the other monthly kinds name the pupil by F04 and
        // F05. Group T1 puts the charge date into the source field, and the other groups use F02.
        const bool fee = l.kind == u"月費"_s;
        const QString who = fee ? text(doc, u"F03"_s) + text(doc, u"F04"_s) : text(doc, u"F04"_s) + text(doc, u"F05"_s);
        return { d + u' ' + l.kind + u' ' + text(doc, u"F01"_s) + u' ' + who + tail,
            { u"客戶"_s, fee ? text(doc, u"F03"_s) : text(doc, u"F04"_s),
                l.group == u"T1"_s ? u"收費日期:"_s + text(doc, u"F01"_s) : text(doc, u"F02"_s) } };
    }
    case Page::Freight:
        return { d + u"運費貨款 "_s + text(doc, u"send_no"_s) + tail,
            { {}, text(doc, u"send_ip"_s), text(doc, u"send_no"_s) } };
    }
    return {};
}

// Date, kind and key values, with blank parts dropped. A Stock row dated 2010/05/01, kind 進貨, key
// 進貨 and A12 gives "2010/05/01 進貨 進貨 A12". When the normalised date is empty, the raw date text is
// used instead.
QString labelOf(const Listing& l, const SourceDocument& doc)
{
    const auto q = queryOf(l.system->role, l.page, l.kind);
    QStringList parts { doc.date.isEmpty() ? text(doc, q->date) : doc.date, l.kind };
    for (const QString& k : q->key)
        parts.append(text(doc, k));
    parts.removeAll(QString());
    return parts.join(u' ');
}

// Picks one source row by rowid and company. It is handed to the generator with each document and
// is reused by clearVoucher's update.
const QString kMarkCondition = u"rowid = :src_rowid and comp = :src_comp"_s;

} // namespace

Result<Listing> load(const QSqlDatabase& source, const SourceSystem* system, Page page, const QString& kind,
    const QString& sourceComp, const QString& from, const QString& to)
{
    // Refused before any query when there is no system, no source company or no open source
    // database.
    if (!system || sourceComp.trimmed().isEmpty() || !source.isOpen())
        return Refusal::rule(kCaption, u"請先選擇來源資料與來源公司！"_s);
    const auto group = settingsGroup(page, kind);
    // A kind with no settings group is refused in the same way as one with no query.
    const auto query = group ? queryOf(system->role, page, kind.trimmed()) : std::nullopt;
    if (!query)
        return Refusal::rule(
            kCaption, u"單據別「%1」不是%2可以拋轉的單據！"_s.arg(kind, pageCaption(page, system->role)));
    QString fromDate;
    QString toDate;
    // A blank bound stays empty and sets no limit. A typed bound that cannot be parsed is refused
    // rather than ignored.
    for (auto [typed, date] : { std::pair { &from, &fromDate }, std::pair { &to, &toDate } }) {
        if (!given(*typed))
            continue;
        *date = dateText(dateFromText(*typed));
        if (date->isEmpty())
            return Refusal::rule(kCaption, u"日期錯誤：%1"_s.arg(*typed));
    }

    Listing l;
    l.system = system;
    l.page = page;
    l.kind = kind.trimmed();
    l.group = *group;
    l.sourceComp = sourceComp;
    l.table = query->table;
    // The rowid goes first so that the read loop can take it from position 0 and the values from
    // position 1 on.
    QStringList select { u"rowid as "_s + kRowId };
    for (const Column& c : query->columns) {
        // Listing names are quoted because many of them are not plain identifiers.
        select.append(c.expr + u" as \""_s + c.name + u'"');
        if (!c.caption.isEmpty())
            l.columns.append({ c.name, c.caption });
    }
    QString statement = u"select "_s + select.join(u", "_s) + u" from "_s + query->table + u" where comp = :comp"_s;
    SqlParams params { { u":comp"_s, sourceComp } };
    if (!query->typeColumn.isEmpty()) {
        statement += u" and "_s + query->typeColumn + u" = :type"_s;
        params.append({ u":type"_s, query->typeValue });
    }
    if (!query->order.isEmpty())
        statement += u" order by "_s + query->order + u", rowid"_s;
    auto rows = sql::exec(source, statement, params);
    if (!rows)
        return rows.refusal();
    QSqlQuery& q = *rows;
    const int columns = q.record().count();
    while (q.next()) {
        SourceDocument doc;
        doc.rowid = q.value(0).toLongLong();
        for (int i = 1; i < columns; ++i)
            doc.values.insert(q.record().fieldName(i), q.value(i));
        // The date is normalised here; it is empty when the text cannot be read. Such a row passes
        // only when no bound is given, and document() then refuses it.
        doc.date = gregorianDate(text(doc, query->date));
        // The bounds compare dates, not texts: "099/05/01" is 2010/05/01.
        if (!fromDate.isEmpty() && (doc.date.isEmpty() || doc.date < fromDate))
            continue;
        if (!toDate.isEmpty() && (doc.date.isEmpty() || doc.date > toDate))
            continue;
        // A non-empty number means the document was already transferred, and transfer skips it.
        doc.voucherNo = text(doc, query->number);
        l.documents.append(std::move(doc));
    }
    return l;
}

// The same captioned columns that load puts in a listing, without touching the database; empty for
// a kind that has no query.
QList<GridColumn> columnsOf(const SourceSystem& system, Page page, const QString& kind)
{
    QList<GridColumn> columns;
    const auto query = queryOf(system.role, page, kind.trimmed());
    if (!query)
        return columns;
    for (const Column& c : query->columns) {
        if (!c.caption.isEmpty())
            columns.append({ c.name, c.caption });
    }
    return columns;
}

// The key is the source company, the rowid and the key values joined by '|'. Company C1, rowid 42
// and key 進貨 / A12 give "C1|42|進貨|A12".
transfer::Link linkOf(const Listing& listing, int index)
{
    const SourceDocument& doc = listing.documents.at(index);
    const auto q = queryOf(listing.system->role, listing.page, listing.kind);
    QStringList key { listing.sourceComp, QString::number(doc.rowid) };
    for (const QString& k : q->key)
        key.append(text(doc, k));
    return { listing.system->folder, listing.table, key.join(u'|') };
}

Result<Plan> plan(const QSqlDatabase& books, const QString& comp, const Listing& listing)
{
    const QString kind = listing.kind;
    // The listing's group must still equal the kind's current settings group, so a listing loaded
    // under other settings is refused.
    if (!listing.system || !settingsGroup(listing.page, kind) || listing.group != *settingsGroup(listing.page, kind))
        return Refusal::rule(kCaption, u"單據別「%1」沒有對應的轉入設定！"_s.arg(kind));
    Plan p;
    auto nt = vouchers::currency(books, comp, u"NT"_s);
    if (!nt)
        return nt.refusal();
    if (!*nt)
        return Refusal::rule(kCaption, u"幣別資料中沒有新台幣（NT），無法拋轉！"_s);
    p.currency = **nt;
    // The rate is rounded to two decimals through its text form. If rounding fails the rate
    // becomes 0, and every line then rounds to zero and is skipped.
    p.currency.rate = money::roundText(money::decimalText(p.currency.rate), 2).value_or(u"0"_s).toDouble();

    // The items come ordered by fmc07c, and that sets the order of each voucher's lines. fmc03c is
    // read only for refusal messages.
    auto rows = sql::rows(books,
        u"select fmc07c, fmc02c, fmc05c, fmc04c, fmc03c from finset where comp = :comp and fmc01c = :group"
        " order by fmc07c"_s,
        { { u":comp"_s, comp }, { u":group"_s, listing.group } });
    if (!rows)
        return rows.refusal();
    if (rows->isEmpty())
        return Refusal::rule(kCaption, u"轉入設定「%1」（%2）沒有任何設定，無法拋轉！"_s.arg(listing.group, kind));
    // The chart is read once for all items.
    auto chart = sql::rows(books, u"select acct_4 from acct where comp = :comp"_s, { { u":comp"_s, comp } });
    if (!chart)
        return chart.refusal();
    QSet<QString> codes;
    QSet<QString> withDetails;
    for (const QSqlRecord& r : *chart) {
        const QString code = sql::text(r, u"acct_4"_s).trimmed();
        codes.insert(code);
        // Every code longer than four characters marks its four-character head as having details:
        // with 1101 and 110101 in the chart, 1101 is a summary account.
        if (code.size() > 4)
            withDetails.insert(code.left(4));
    }
    // The first bad item refuses the whole plan, so no voucher is ever built from part of the
    // items.
    for (const QSqlRecord& r : *rows) {
        Plan::Item item { sql::text(r, u"fmc07c"_s).trimmed(), sql::text(r, u"fmc02c"_s).trimmed(),
            sql::text(r, u"fmc05c"_s).trimmed(), sql::text(r, u"fmc04c"_s).trimmed().toUpper() };
        const QString where = u"轉入設定「%1」項目 %2："_s.arg(sql::text(r, u"fmc03c"_s).trimmed(), item.code);
        if (item.account.isEmpty())
            return Refusal::rule(kCaption, where + u"沒有會計科目，無法拋轉！"_s);
        if (!codes.contains(item.account))
            return Refusal::rule(kCaption, where + u"會計科目 %1 不在會計科目中！"_s.arg(item.account));
        // With the chart above, an item on 1101 is refused and one on 110101 is accepted.
        if (item.account.size() == 4 && withDetails.contains(item.account))
            return Refusal::rule(kCaption, where + u"會計科目 %1 不是明細科目，請改用其明細科目！"_s.arg(item.account));
        // The side was upper-cased when read, so "d" and "c" are accepted.
        if (item.side != u"D"_s && item.side != u"C"_s)
            return Refusal::rule(kCaption, where + u"借貸需為 D 或 C！"_s);
        p.items.append(item);
    }
    return p;
}

// Label, table, condition, params and link are set before the date check, so a refused document
// still names its source row.
transfer::Document document(
    const Listing& listing, int index, const Plan& plan, const QString& comp, const QString& userName)
{
    const SourceDocument& doc = listing.documents.at(index);
    transfer::Document d;
    d.label = labelOf(listing, doc);
    d.table = listing.table;
    d.condition = kMarkCondition;
    d.params = { { u":src_rowid"_s, doc.rowid }, { u":src_comp"_s, listing.sourceComp } };
    d.link = linkOf(listing, index);
    if (doc.date.isEmpty()) {
        d.refusal = u"日期錯誤：%1"_s.arg(labelOf(listing, doc));
        return d;
    }
    const auto [summary, party] = describe(listing, doc);
    vouchers::Voucher& v = d.voucher;
    v = vouchers::newVoucher(comp, userName, plan.currency, doc.date);
    v.enteredOn = doc.date;
    // Each line below repeats this cut summary.
    v.summary = summary.left(50);
    // sn counts only the lines actually made, so skipped items leave no gap in the numbering.
    int sn = 0;
    for (const Plan::Item& item : plan.items) {
        const auto a = amount(listing, doc, item.code);
        // An item is skipped when the document has no amount for it, or when the amount in local
        // currency rounds to a whole 0: 0.4 at rate 1 is skipped, and 100 at rate 30 gives 3000
        // and is kept. The line itself stores the amount in the document's currency.
        if (!a || money::round(*a * plan.currency.rate, u"%.0f"_s) == 0)
            continue;
        vouchers::Line line = vouchers::newLine(v, sn);
        line.account = item.account;
        line.name = item.name;
        line.summary = v.summary;
        line.counterparty = party.party;
        line.sourceNo = party.source;
        line.obj1 = party.kind;
        // A negative amount is the same amount on the other side.
        const bool debit = (item.side == u"D"_s) == (*a > 0);
        (debit ? line.debit : line.credit) = std::abs(*a);
        v.lines.append(line);
        ++sn;
    }
    return d;
}

Result<transfer::Summary> transfer(const QSqlDatabase& books, const QSqlDatabase& source, const QString& comp,
    const QString& userName, const Listing& listing, const transfer::Options& options)
{
    // The plan is checked first, so bad settings refuse the whole transfer before any document is
    // built.
    auto p = plan(books, comp, listing);
    if (!p)
        return p.refusal();
    QList<transfer::Document> documents;
    int transferred = 0;
    for (int i = 0; i < listing.documents.size(); ++i) {
        // Documents that already have a number are not rebuilt; their count is added to the
        // generator's skipped count.
        if (!listing.documents.at(i).voucherNo.isEmpty()) {
            ++transferred;
            continue;
        }
        documents.append(document(listing, i, *p, comp, userName));
    }
    transfer::Options o = options;
    // The source connection always replaces whatever source the caller's options held.
    o.source = source;
    auto summary = transfer::generate(books, documents, o);
    if (summary)
        summary->skipped += transferred;
    return summary;
}

// Does nothing for a document that has no voucher number.
Status clearVoucher(const QSqlDatabase& books, const QSqlDatabase& source, const QString& comp, const Listing& listing,
    int index, bool deleteVoucher)
{
    const SourceDocument& doc = listing.documents.at(index);
    if (doc.voucherNo.isEmpty())
        return {};
    const transfer::Link link = linkOf(listing, index);
    Transaction tx(books);
    if (!tx.started())
        return tx.started();
    // If the voucher still exists it may only be cleared together with the voucher. If the voucher
    // is already gone, only the link and the mark are cleared.
    auto exists = vouchers::numberTaken(books, comp, doc.voucherNo);
    if (!exists)
        return exists.refusal();
    if (*exists) {
        if (!deleteVoucher)
            return Refusal::rule(kCaption, u"傳票 %1 仍在，不可以只清除傳票編號！"_s.arg(doc.voucherNo));
        if (Status s = vouchers::remove(books, comp, doc.voucherNo); !s)
            return s;
    }
    if (Status s = transfer::removeLink(books, comp, link); !s)
        return s;
    // The source first: should our commit then fail, the link and the voucher
    // stay, and the next transfer marks the document with them again.
    Transaction sourceTx(source);
    if (!sourceTx.started())
        return sourceTx.started();
    // finc_no = :was clears the mark only while the row still holds the loaded number. A row
    // renumbered since the load matches no row and is refused below.
    auto cleared = sql::execute(source,
        u"update "_s + listing.table + u" set finc_no = '' where "_s + kMarkCondition + u" and finc_no = :was"_s,
        { { u":src_rowid"_s, doc.rowid }, { u":src_comp"_s, listing.sourceComp }, { u":was"_s, doc.voucherNo } });
    if (!cleared)
        return cleared.refusal();
    if (*cleared != 1)
        return Refusal::rule(kCaption, u"資料已被其他使用者修改，請重新查詢！"_s);
    if (Status s = sourceTx.commit(); !s)
        return s;
    return tx.commit();
}

} // namespace korvessa::othersystems
