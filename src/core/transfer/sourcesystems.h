#pragma once

#include "core/common/result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace korvessa::othersystems {

// The business systems of the family installed beside this program (point
// of sale, repair shop, community management …). Each keeps its books in
// its own SQLite file `<parent of the program folder>/<folder>/database/
// basedb.db`; this program reads their documents and writes back only the
// voucher number (`finc_no`) of a document it made a voucher of.

enum class Role {
    Shop,
    Repair,
    Community,
    Sales,
    Membership,
    Furniture,
    Apparel,
    Kindergarten,
    Booking,
    Care,
    Freight,
    Florist,
    CarRental,
    Leasing,
    Beauty,
    SkinCare,
    CarRepair,
};

// The families of documents, one page each in "傳票轉入".
enum class Page { Stock, Accounts, Service, Community, Prepayment, Booking, Monthly, Freight };

struct SourceSystem {
    Role role;
    QString folder; // the installation folder beside ours
    QString entry; // the list entry "門市Korvessa"
    QList<Page> pages;
};

// Every system, in list order.
const QList<SourceSystem>& systems();
const SourceSystem* systemByFolder(const QString& folder);
const SourceSystem* systemByEntry(const QString& entry);

// The page's caption: "庫存單據" …; the service page is "維修帳款" for the
// repair shop and "服務帳款" otherwise.
QString pageCaption(Page page, Role role);
// The kinds the page's drop-down offers for the system, first one preselected.
QStringList kinds(Page page, Role role);
// The settings group (finset.fmc01c) of a kind on a page, also for the
// kinds that may be typed ("庫存盤點", "學費"); none for an unknown kind.
std::optional<QString> settingsGroup(Page page, const QString& kind);

// The source database of a system beside `programDir`, and whether its
// folder "database" is there.
QString databasePath(const QString& programDir, const SourceSystem& system);
// The systems whose database folder exists beside `programDir`, in list order.
QList<const SourceSystem*> installed(const QString& programDir);

// The connection to the chosen system's database. The file is opened
// read-write and never created; a new system whose database cannot be
// opened leaves the connection on the previous one.
class SourceConnection {
public:
    explicit SourceConnection(QString connectionName);
    ~SourceConnection();
    SourceConnection(const SourceConnection&) = delete;
    SourceConnection& operator=(const SourceConnection&) = delete;

    // "無法連結轉入資料庫，請重新確認路徑！" when the file is missing or will not open.
    Status open(const SourceSystem& system, const QString& path);
    void close();
    bool isOpen() const { return m_system != nullptr; }
    const SourceSystem* system() const { return m_system; }
    QString path() const { return m_path; }
    QSqlDatabase database() const;

    // The companies of the source database ("來源公司").
    Result<QStringList> companies() const;

private:
    QString m_name;
    QString m_current; // connection name in use, m_name + a generation
    int m_generation = 0;
    const SourceSystem* m_system = nullptr;
    QString m_path;
};

// ---- the source databases ------------------------------------------------

// The tables of a source database as far as this program reads them: every
// table has `comp` (the company's name) and `finc_no` (the voucher number,
// empty while the document is not transferred). Amounts are numbers; dates
// are text "yyyy/MM/dd", or "yyy/MM/dd" with the Republic-of-China year.
struct SourceColumn {
    QString name;
    bool number = false;
};
struct SourceTable {
    QString name;
    QList<SourceColumn> columns;
};
const QList<SourceTable>& sourceTables();

// Rows to put into a new source database: table name and its rows, each a
// list of column → value (columns not given stay null, finc_no empty).
struct SourceRows {
    QString table;
    QList<QList<std::pair<QString, QVariant>>> rows;
};

// Creates a source database at `path` (its folder too) with every table of
// sourceTables(), the given companies and rows, in one transaction: what a
// system of the family must contain for its documents to be transferred.
// Refused when the file exists.
Status createSourceDatabase(const QString& path, const QStringList& companies, const QList<SourceRows>& rows);

// A date of a source document as "yyyy/MM/dd": Gregorian dates unchanged,
// "yyy/MM/dd" (or "yy/MM/dd") with a Republic-of-China year converted; an
// empty text when it is not a date.
QString gregorianDate(const QString& text);

} // namespace korvessa::othersystems
