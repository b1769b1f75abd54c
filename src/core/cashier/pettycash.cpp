#include "core/cashier/pettycash.h"

#include "core/common/managementnumbers.h"
#include "core/common/money.h"
#include "core/db/audit.h"
#include "core/db/database.h"

#include <limits>

namespace korvessa::pettycash {

using namespace Qt::StringLiterals;

namespace {

const numbers::Series kSeries { u"cash"_s, u"cash_no"_s };

Refusal refusal(const QString& text, const char* field = nullptr)
{
    return Refusal::rule(QString::fromUtf8(kCaption), text, field ? QString::fromUtf8(field) : QString());
}

QString lockKey(const QString& comp, const QString& number)
{
    return u"cash|"_s + comp + u'|' + number.left(number.size() - 2);
}

// The stored type of an entry, or nullopt when there is none.
Result<std::optional<QString>> storedType(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    auto row = sql::first(db, u"select cash_type from cash where comp = :comp and cash_no = :no"_s,
        { { u":comp"_s, comp }, { u":no"_s, number } });
    if (!row)
        return row.refusal();
    if (!*row)
        return std::optional<QString>();
    return std::optional<QString>(sql::text(**row, u"cash_type"_s));
}

} // namespace

const QStringList& entryTypes()
{
    static const QStringList list = { QString::fromUtf8(kReceipt), QString::fromUtf8(kPayment) };
    return list;
}

const QStringList& allTypes()
{
    static const QStringList list
        = { QString::fromUtf8(kReceipt), QString::fromUtf8(kPayment), u"提款作業"_s, u"存款作業"_s };
    return list;
}

bool isOwnType(const QString& type)
{
    return entryTypes().contains(type);
}

Status checkChangeable(const QString& type)
{
    if (!type.startsWith(u"零用金"_s))
        return refusal(u"此為系統自動產生單據，不可修改！"_s);
    return {};
}

Result<qint64> typedMoney(const QString& text)
{
    const auto rounded = money::roundText(text.trimmed(), 0);
    if (!rounded || rounded->toLongLong() == 0)
        return refusal(u"金額不得為零！"_s, kMoneyField);
    const qint64 value = rounded->toLongLong();
    if (value < 0)
        return refusal(u"金額不得為負數！"_s, kMoneyField);
    if (value > std::numeric_limits<qint32>::max())
        return refusal(u"金額超出範圍！請重新確認金額！"_s, kMoneyField);
    return value;
}

qint64 movement(const QString& type, qint64 money)
{
    return type == QString::fromUtf8(kPayment) ? -money : money;
}

Status check(const Entry& e)
{
    if (!isOwnType(e.type))
        return refusal(u"請輸入類別 零用金收入/零用金支出！"_s, kTypeField);
    if (e.money == 0)
        return refusal(u"金額不得為零！"_s, kMoneyField);
    if (e.money < 0)
        return refusal(u"金額不得為負數！"_s, kMoneyField);
    return {};
}

namespace {

Result<QByteArray> storedJson(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    return audit::rowsJson(db, u"select * from cash where comp = :comp and cash_no = :no"_s,
        { { u":comp"_s, comp }, { u":no"_s, number } });
}

} // namespace

Result<QString> save(const QSqlDatabase& db, Entry& e, const QString& original)
{
    if (Status s = check(e); !s)
        return s.refusal();
    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    QByteArray before;
    QList<std::pair<QString, QVariant>> values = {
        { u"cash_type"_s, e.type },
        { u"cash_user"_s, e.user },
        { u"cash_item"_s, e.item },
        { u"cash_money"_s, e.money },
        { u"cash_Lamou"_s, movement(e.type, e.money) },
        { u"cash_memo"_s, e.memo },
    };
    if (original.isEmpty()) {
        auto number = numbers::takeNext(db, kSeries, e.comp, u"P"_s, e.date, u"cash_date"_s);
        if (!number)
            return number.refusal();
        e.number = *number;
        values.prepend({ u"cash_date"_s, e.date });
        values.prepend({ u"cash_no"_s, e.number });
        values.prepend({ u"comp"_s, e.comp });
        if (Status s = sql::insert(db, u"cash"_s, values); !s)
            return s.refusal();
    } else {
        if (Status s = numbers::serialise(db, lockKey(e.comp, original)); !s)
            return s.refusal();
        auto type = storedType(db, e.comp, original);
        if (!type)
            return type.refusal();
        if (!*type)
            return Refusal::database(u"資料已被其他使用者修改或刪除，請取消後重新讀取。"_s);
        if (Status s = checkChangeable(**type); !s)
            return s.refusal();
        auto stored = storedJson(db, e.comp, original);
        if (!stored)
            return stored.refusal();
        before = *stored;
        QStringList sets;
        SqlParams params;
        for (const auto& [column, value] : values) {
            sets.append(column + u" = :"_s + column);
            params.append({ u':' + column, value });
        }
        params.append({ u":kv_comp"_s, e.comp });
        params.append({ u":kv_no"_s, original });
        // The type is checked again by the update itself.
        auto done = sql::execute(db,
            u"update cash set "_s + sets.join(u", "_s)
                + u" where comp = :kv_comp and cash_no = :kv_no and cash_type in ('零用金收入', '零用金支出')"_s,
            params);
        if (!done)
            return done.refusal();
        if (*done != 1)
            return refusal(u"此為系統自動產生單據，不可修改！"_s);
        e.number = original;
    }
    auto after = storedJson(db, e.comp, e.number);
    if (!after)
        return after.refusal();
    if (Status s = audit::record(db, e.comp, u"cash"_s, e.number, before, *after); !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return e.number;
}

Status remove(const QSqlDatabase& db, const QString& comp, const QString& number)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = numbers::serialise(db, lockKey(comp, number)); !s)
        return s;
    auto type = storedType(db, comp, number);
    if (!type)
        return type.refusal();
    if (!*type)
        return tx.commit();
    if (Status s = checkChangeable(**type); !s)
        return s;
    auto before = storedJson(db, comp, number);
    if (!before)
        return before.refusal();
    auto done = sql::execute(db,
        u"delete from cash where comp = :comp and cash_no = :no and cash_type in ('零用金收入', '零用金支出')"_s,
        { { u":comp"_s, comp }, { u":no"_s, number } });
    if (!done)
        return done.refusal();
    if (*done > 0) {
        if (Status s = audit::record(db, comp, u"cash"_s, number, *before, {}); !s)
            return s;
    }
    return tx.commit();
}

std::pair<QString, SqlParams> listSelect(
    const QString& comp, const QString& from, const QString& to, const QString& type)
{
    QString where = u"comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!from.isEmpty()) {
        where += u" and cash_date >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (!to.isEmpty()) {
        where += u" and cash_date <= :to"_s;
        params.append({ u":to"_s, to });
    }
    if (!type.isEmpty()) {
        where += u" and cash_type = :type"_s;
        params.append({ u":type"_s, type });
    }
    QString opening = u"0"_s;
    if (!from.isEmpty()) {
        opening
            = u"(select coalesce(sum(b.cash_Lamou), 0) from cash b where b.comp = :ocomp and b.cash_date < :ofrom)"_s;
        params.append({ u":ocomp"_s, comp });
        params.append({ u":ofrom"_s, from });
    }
    return { u"select cash.*, "_s + opening
            + u" + sum(cash_Lamou) over (order by cash_date, cash_no rows unbounded preceding) as balance"
              u" from cash where "_s
            + where + u" order by cash_date, cash_no"_s,
        params };
}

} // namespace korvessa::pettycash
