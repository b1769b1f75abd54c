#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/reports/openitems.h"
#include "core/reports/rowstream.h"
#include "core/reports/workrows.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::reports;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);
const QString kBlank = u"    /  /  "_s;

struct Line {
    QString obj;
    QString account;
    QString date;
    double tdec; // local amounts
    double tcre;
    QString comp = kSeed;
};

// Lines of counterparties on a debit account (1191) and a credit one
// (2151); foreign amounts differ from the local ones on purpose.
void insertLines(const QSqlDatabase& db, const QList<Line>& lines)
{
    Transaction tx(db);
    BatchInsert insert(db, u"fincd"_s,
        { u"comp"_s, u"find_no"_s, u"find_sn"_s, u"find_dat"_s, u"find_acc"_s, u"find_name"_s, u"find_obj"_s,
            u"find_dec"_s, u"find_cre"_s, u"find_tdec"_s, u"find_tcre"_s, u"find_pre"_s });
    int n = 0;
    for (const Line& l : lines) {
        ++n;
        QVERIFY(insert.add(QVariantList { l.comp, QString(u"F%1"_s.arg(n, 9, 10, QChar(u'0'))), 1, l.date, l.account,
            QString(u"科目"_s + l.account), l.obj, l.tdec / 30, l.tcre / 30, l.tdec, l.tcre, QString(u"摘要%1"_s.arg(n)) }));
    }
    QVERIFY(insert.finish());
    QVERIFY(tx.commit());
}

const QList<Line>& fixture()
{
    static const QList<Line> lines = {
        { u"甲"_s, u"1191"_s, u"2024/01/05"_s, 100, 0 },
        { u"甲"_s, u"1191"_s, u"2024/02/10"_s, 0, 30 },
        { u"甲"_s, u"2151"_s, u"2024/02/11"_s, 0, 500 },
        { u"甲"_s, u"2151"_s, u"2024/02/20"_s, 200, 0 },
        { u"甲"_s, u"2151"_s, u"2024/03/02"_s, 0, 45 },
        { u"乙"_s, u"1191"_s, u"2024/01/20"_s, 70, 0 }, // only before February
        { u"丁"_s, u"1191"_s, u"2024/01/03"_s, 50, 0 }, // settled before February
        { u"丁"_s, u"1191"_s, u"2024/01/04"_s, 0, 50 },
        { u""_s, u"1191"_s, u"2024/02/01"_s, 999, 0 }, // no counterparty
        { u"丙"_s, u"9999"_s, u"2024/02/01"_s, 999, 0 }, // not in the chart
        { u"甲"_s, u"1191"_s, u"2024/02/01"_s, 888, 0, u"別家"_s },
    };
    return lines;
}

// "counterparty account brought: line balances …" per pair, in print order.
QStringList printed(const QSqlDatabase& db, openitems::Order order)
{
    auto stream = openitems::printRows(db, kSeed, u"admin"_s, order);
    auto rows = readAll(*stream);
    if (!rows)
        return { rows.refusal().text };
    QStringList list;
    QString current;
    for (const QVariantMap& r : *rows) {
        if (r.value(u"first"_s).toBool())
            current = r.value(u"counterparty"_s).toString() + u' ' + r.value(u"account"_s).toString() + u' '
                + QString::number(r.value(u"brought"_s).toDouble()) + u':';
        if (r.value(u"line"_s).toBool())
            current += u' ' + QString::number(r.value(u"increase"_s).toDouble()) + u'-'
                + QString::number(r.value(u"decrease"_s).toDouble()) + u'='
                + QString::number(r.value(u"balance"_s).toDouble());
        if (r.value(u"last"_s).toBool())
            list.append(current);
    }
    return list;
}

// Closing balance per pair ("甲 1191" → balance) of the last computation.
QHash<QString, double> closing(const QSqlDatabase& db)
{
    QHash<QString, double> map;
    auto stream = openitems::printRows(db, kSeed, u"admin"_s, openitems::Order::Counterparty);
    auto rows = readAll(*stream);
    if (rows)
        for (const QVariantMap& r : *rows)
            if (r.value(u"last"_s).toBool())
                map.insert(r.value(u"counterparty"_s).toString() + u' ' + r.value(u"account"_s).toString(),
                    r.value(u"balance"_s).toDouble());
    return map;
}

QHash<QString, double> brought(const QSqlDatabase& db)
{
    QHash<QString, double> map;
    auto rows = readRows(db, openitems::key(kSeed, u"admin"_s), WorkTable::Report1, u"P09, P01"_s);
    if (rows)
        for (const QVariantMap& r : *rows)
            map.insert(r.value(u"P09"_s).toString() + u' ' + r.value(u"P01"_s).toString(), numberOf(r.value(u"P08"_s)));
    return map;
}

} // namespace

class TestOpenItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void february_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Local amounts in the normal direction; a counterparty with only a
        // balance brought forward is listed, a settled one is not; lines
        // without counterparty and accounts missing from the chart never
        // appear.
        QTest::newRow("對象別") << int(openitems::Order::Counterparty)
                             << QStringList { u"乙 1191 70:"_s, u"甲 1191 100: 0-30=70"_s,
                                    u"甲 2151 0: 500-0=500 0-200=300"_s };
        QTest::newRow("會計科目別") << int(openitems::Order::Account)
                               << QStringList { u"乙 1191 70:"_s, u"甲 1191 100: 0-30=70"_s,
                                      u"甲 2151 0: 500-0=500 0-200=300"_s };
    }

    void february()
    {
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        KORVESSA_TEST_DATABASE(books);
        insertLines(books->books(), fixture());
        openitems::Filter f { u"2024/02/01"_s, u"2024/02/29"_s, {}, {}, openitems::Order(order) };
        auto counts = openitems::compute(books->books(), kSeed, u"admin"_s, f);
        QVERIFY(counts);
        QCOMPARE(counts->pairs, 3);
        QCOMPARE(counts->lines, 3);
        // 乙 sorts before 甲 in both orders: one account holds both.
        QCOMPARE(printed(books->books(), openitems::Order(order)), expected);
    }

    void accountOrderAndBounds()
    {
        KORVESSA_TEST_DATABASE(books);
        insertLines(books->books(), fixture() + QList<Line> { { u"乙"_s, u"2151"_s, u"2024/02/15"_s, 0, 10 } });
        openitems::Filter f { kBlank, u"2024/02/29"_s, u"1191"_s, u"2151"_s, openitems::Order::Account };
        QVERIFY(openitems::compute(books->books(), kSeed, u"admin"_s, f));
        // Blank from-date: nothing brought forward, every line from the first.
        QCOMPARE(printed(books->books(), openitems::Order::Account),
            (QStringList { u"丁 1191 0: 50-0=50 0-50=0"_s, u"乙 1191 0: 70-0=70"_s, u"甲 1191 0: 100-0=100 0-30=70"_s,
                u"乙 2151 0: 10-0=10"_s, u"甲 2151 0: 500-0=500 0-200=300"_s }));
        f.accountTo = u"1191"_s;
        QVERIFY(openitems::compute(books->books(), kSeed, u"admin"_s, f));
        QCOMPARE(printed(books->books(), openitems::Order::Account).size(), 3);
    }

    // The closing balance of a range is the balance brought forward of the
    // next one, for every pair.
    void closingBringsForward()
    {
        KORVESSA_TEST_DATABASE(books);
        insertLines(books->books(), fixture());
        const QList<std::pair<QString, QString>> ranges
            = { { u"2024/01/01"_s, u"2024/01/31"_s }, { u"2024/02/01"_s, u"2024/02/29"_s }, { u"2024/03/01"_s, u"2024/03/31"_s } };
        QHash<QString, double> before;
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            openitems::Filter f { ranges.at(i).first, ranges.at(i).second, {}, {}, openitems::Order::Counterparty };
            QVERIFY(openitems::compute(books->books(), kSeed, u"admin"_s, f));
            const QHash<QString, double> now = brought(books->books());
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QCOMPARE(now.value(it.key(), 0.0), it.value());
            before = closing(books->books());
        }
        QCOMPARE(before.value(u"甲 2151"_s), 345.0);
    }
};

QTEST_GUILESS_MAIN(TestOpenItems)
#include "tst_db_openitems.moc"
