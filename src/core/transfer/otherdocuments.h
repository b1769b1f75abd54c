#pragma once

#include "core/common/result.h"
#include "core/transfer/sourcesystems.h"
#include "core/transfer/vouchergenerator.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace korvessa::othersystems {

// "傳票轉入": the documents of one page and kind of a source system, and
// their vouchers.
//
// A document becomes one transfer voucher ("轉帳傳票") dated the document's
// date, its lines laid out by the company's transfer settings (finset) of
// the kind's group, walked in item-code order: each row's item code picks
// an amount of the document, its account and side take it. A negative
// amount (a stock count's loss) goes to the other side as a positive one,
// so that the voucher's totals stay those of its lines. Local amounts use
// the 'NT' currency's rate rounded to two decimals.
//
// The documents are read and marked by their own row (its rowid), so
// documents that share a number are each transferred once; they are linked
// to their vouchers through the generator's link table, so a run that
// stopped between our commit and the source's never makes a voucher twice.

struct GridColumn {
    QString name; // the value's name in SourceDocument::values
    QString caption;
};

struct SourceDocument {
    qint64 rowid = 0;
    QVariantMap values; // by the load's column names ("stock_no", "單號" …)
    QString date; // the document date, "yyyy/MM/dd"; empty when it is none
    QString voucherNo; // finc_no, empty while not transferred
};

struct Listing {
    const SourceSystem* system = nullptr;
    Page page = Page::Stock;
    QString kind;
    QString group; // the settings group of the kind
    QString sourceComp; // the source company whose documents these are
    QString table; // the source table
    QList<GridColumn> columns; // the grid's columns, in order
    QList<SourceDocument> documents;
};

// Reads the documents of `kind` on `page` of the source company `sourceComp`
// dated from `from` to `to` ("yyyy/MM/dd"; a blank date "    /  /  " is no
// limit). Dates are compared as dates, whether the document keeps them with
// a Gregorian or a Republic-of-China year. Refused when no system or company
// is chosen ("請先選擇來源資料與來源公司！") and for a kind the page does not know.
Result<Listing> load(const QSqlDatabase& source, const SourceSystem* system, Page page, const QString& kind,
    const QString& sourceComp, const QString& from, const QString& to);

// The grid's columns of a page and kind before anything is loaded (a stock
// count shows no counterparty, tax, fee, total or voucher number).
QList<GridColumn> columnsOf(const SourceSystem& system, Page page, const QString& kind);

// What a document's voucher would be, before the generator numbers it.
struct Plan {
    vouchers::Currency currency; // 'NT', its rate rounded to two decimals
    struct Item {
        QString code; // fmc07c
        QString account; // fmc02c
        QString name; // fmc05c
        QString side; // fmc04c, "D" or "C"
    };
    QList<Item> items;
};
// Checks before anything is written: the kind's settings group, the 'NT'
// currency, a group with rows, and every row's account a posting account
// of the chart; each refusal names what is missing.
Result<Plan> plan(const QSqlDatabase& books, const QString& comp, const Listing& listing);

// The voucher of one document (not numbered) and its link to the source row.
transfer::Document document(
    const Listing& listing, int index, const Plan& plan, const QString& comp, const QString& userName);

// "拋轉": the listed documents without a voucher number become vouchers in
// `books` and are marked in `source`. Nothing is written when plan() refuses.
Result<transfer::Summary> transfer(const QSqlDatabase& books, const QSqlDatabase& source, const QString& comp,
    const QString& userName, const Listing& listing, const transfer::Options& options = {});

// "清除傳票編號" of the listed document `index`: empties its finc_no in the
// source and forgets its link. While its voucher exists, the voucher is
// deleted with it when `deleteVoucher` is set and the clearing is refused
// otherwise, so that the next transfer cannot make a second voucher.
Status clearVoucher(const QSqlDatabase& books, const QSqlDatabase& source, const QString& comp, const Listing& listing,
    int index, bool deleteVoucher);

// The link of a listed document (system, table, source company + row + key).
transfer::Link linkOf(const Listing& listing, int index);

} // namespace korvessa::othersystems
