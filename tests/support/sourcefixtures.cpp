#include "support/sourcefixtures.h"

#include "core/transfer/sourcesystems.h"

#include <QDir>

namespace korvessa::test::sources {

using namespace Qt::StringLiterals;
using othersystems::SourceRows;
using Row = QList<std::pair<QString, QVariant>>;

namespace {

Result<QString> make(
    const QString& root, const QString& folder, const QStringList& companies, const QList<SourceRows>& rows)
{
    programDir(root);
    const QString path = othersystems::databasePath(programDir(root), *othersystems::systemByFolder(folder));
    if (Status s = othersystems::createSourceDatabase(path, companies, rows); !s)
        return s.refusal();
    return path;
}

Row stock(const QString& comp, const QString& type, const QString& date, const QString& no, const QString& ip,
    double sum, double tax, double fee, double total, double cost)
{
    return { { u"comp"_s, comp }, { u"stock_type"_s, type }, { u"stock_date"_s, date }, { u"stock_no"_s, no },
        { u"stock_ip"_s, ip }, { u"stock_name"_s, QString(u"對象"_s + ip) }, { u"stock_sum"_s, sum },
        { u"stock_text"_s, tax }, { u"stock_option"_s, fee }, { u"stock_total"_s, total }, { u"stock_re1"_s, cost } };
}

Row receivable(const QString& date, const QString& no, double money, double cash, double other)
{
    return { { u"comp"_s, u"門市一號"_s }, { u"acct_type"_s, u"應收"_s }, { u"acct_date"_s, date },
        { u"acct_no"_s, no }, { u"acct_ip"_s, u"C01"_s }, { u"acct_name"_s, u"客戶一"_s }, { u"acct_money"_s, money },
        { u"acct_cash"_s, cash }, { u"acct_checknum"_s, 0 }, { u"acct_other"_s, other } };
}

Row freight(const QString& no, const QString& date, double sum, double tax)
{
    return { { u"comp"_s, u"貨運一號"_s }, { u"send_no"_s, no }, { u"send_date"_s, date }, { u"send_ip"_s, u"K01"_s },
        { u"send_name"_s, u"貨主一"_s }, { u"send_sum"_s, sum }, { u"send_text"_s, tax },
        { u"send_total"_s, sum + tax }, { u"send_re"_s, 0 } };
}

} // namespace

QString programDir(const QString& root)
{
    const QString dir = root + u"/app"_s;
    QDir().mkpath(dir);
    return dir;
}

Result<QString> makeShop(const QString& root)
{
    const QString a = u"門市一號"_s;
    return make(root, u"shop"_s, { a, u"門市二號"_s },
        { { u"stock_m"_s,
              { stock(a, u"銷貨"_s, u"2024/03/05"_s, u"S001"_s, u"C01"_s, 1000, 50, 20, 1070, 600),
                  stock(a, u"銷貨"_s, u"2024/03/06"_s, u"S002"_s, u"C01"_s, 300, 0, 0, 300, 0),
                  stock(a, u"銷貨"_s, u"2024/03/06"_s, u"S002"_s, u"C02"_s, 500, 0, 0, 500, 0),
                  stock(a, u"庫存盤點"_s, u"2024/03/31"_s, u"K001"_s, {}, 0, 0, 0, -200, 0),
                  stock(a, u"進貨"_s, u"2024/03/07"_s, u"P001"_s, u"V01"_s, 2000, 100, 0, 2100, 0),
                  stock(u"門市二號"_s, u"銷貨"_s, u"2024/03/05"_s, u"S001"_s, u"C09"_s, 9999, 0, 0, 9999, 0) } },
            { u"acct_m"_s,
                { receivable(u"113/03/10"_s, u"R001"_s, 800, 0, 800),
                    receivable(u"2024/03/11"_s, u"R002"_s, 500, 500, 0) } } });
}

Result<QString> makeFreight(const QString& root)
{
    return make(root, u"freight"_s, { u"貨運一號"_s },
        { { u"send_car"_s,
            { freight(u"F001"_s, u"099/04/30"_s, 100, 5), freight(u"F002"_s, u"099/05/01"_s, 200, 10),
                freight(u"F003"_s, u"099/05/31"_s, 300, 15) } } });
}

Result<QString> makeRepair(const QString& root)
{
    auto receipt = [](const QString& sn, double amount) {
        return Row { { u"comp"_s, u"維修一號"_s }, { u"sn"_s, sn }, { u"ser_date"_s, u"2024/04/02"_s },
            { u"ser_no"_s, u"W001"_s }, { u"ser_num"_s, amount } };
    };
    return make(
        root, u"repair"_s, { u"維修一號"_s }, { { u"service_ar"_s, { receipt(u"1"_s, 400), receipt(u"2"_s, 600) } } });
}

} // namespace korvessa::test::sources
