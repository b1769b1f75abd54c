#include "cli/cli.h"

#include "cli/commands.h"

#include "core/app/linkfile.h"
#include "core/app/login.h"
#include "core/app/rights.h"
#include "core/app/startup.h"
#include "core/db/audit.h"
#include "core/db/database.h"
#include "core/ledger/bookchanges.h"
#include "core/db/schema.h"
#include "core/db/seed.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

namespace {

struct Command {
    QString name;
    QString summary;
    QString description;
    int (*handler)(QCommandLineParser& parser, Io& io);
    void (*options)(QCommandLineParser& parser);
};

QString describe(const ConnectionParams& p, const QString& workDir)
{
    switch (p.kind) {
    case ConnectionParams::Kind::Desktop:
        return u"SQLite file %1"_s.arg(QDir::cleanPath(QDir(workDir).filePath(p.database)));
    case ConnectionParams::Kind::Server: {
        QString text = u"PostgreSQL host=%1"_s.arg(p.host);
        if (p.port > 0)
            text += u" port=%1"_s.arg(p.port);
        text += u" dbname=%1 user=%2"_s.arg(p.database, p.user);
        text += p.withPassword ? u" (with password)"_s : u" (no password)"_s;
        return text;
    }
    case ConnectionParams::Kind::None:
        break;
    }
    return u"none (the kind must be 1 or 2)"_s;
}

int connectionCommand(QCommandLineParser&, Io& io)
{
    const LinkSettings link = readLinkFile(QDir(io.workDir).filePath(u"link.txt"_s));
    if (const QString problem = linkProblem(link); !problem.isEmpty()) {
        io.err << problem << Qt::endl;
        return 1;
    }
    io.out << u"connection: "_s << maskedConnectionText(link) << Qt::endl;
    io.out << u"database: "_s << describe(link.params, io.workDir) << Qt::endl;
    return 0;
}

// The books link.txt names. Unlike the desktop program, the command line
// never falls back to the desktop database: a link.txt it cannot use, or
// (unless `creating`) a desktop database file that is not there, stops the
// command with a message, so that no command works on books the user did
// not mean and no empty file is left behind.
std::optional<QSqlDatabase> openBooksOrExplain(Io& io, bool creating, LinkSettings* settings = nullptr)
{
    const LinkSettings link = readLinkFile(QDir(io.workDir).filePath(u"link.txt"_s));
    if (settings)
        *settings = link;
    if (const QString problem = linkProblem(link); !problem.isEmpty()) {
        io.err << problem << Qt::endl;
        return std::nullopt;
    }
    if (link.params.kind == ConnectionParams::Kind::Desktop && !creating) {
        const QString path = QDir(io.workDir).filePath(link.params.database);
        if (!QFileInfo::exists(path)) {
            io.err << u"這裡沒有帳冊：%1 不存在。請先執行 korvessa-cli init。"_s.arg(QDir::cleanPath(path)) << Qt::endl;
            return std::nullopt;
        }
    }
    auto db = openDatabase(link.params, QString::fromLatin1(kMainConnection), io.workDir);
    if (!db) {
        printRefusal(io, db.refusal());
        return std::nullopt;
    }
    return *db;
}

int initCommand(QCommandLineParser&, Io& io)
{
    LinkSettings link;
    auto db = openBooksOrExplain(io, true, &link);
    if (!db)
        return 1;
    if (Status s = ensureSchema(*db); !s) {
        printRefusal(io, s.refusal());
        return 1;
    }
    auto seeded = seedDatabase(*db);
    if (!seeded) {
        printRefusal(io, seeded.refusal());
        return 1;
    }
    const bool fresh = *seeded;
    io.out << u"books: "_s << describe(link.params, io.workDir) << u", schema version "_s << kSchemaVersion
           << (fresh ? u", seeded"_s : u", already set up"_s) << Qt::endl;
    auto zip = openZipcodes(io.workDir);
    if (!zip) {
        printRefusal(io, zip.refusal());
        return 1;
    }
    io.out << u"postal codes: "_s << QDir::cleanPath(QDir(io.workDir).filePath(u"database/zipcode.db"_s)) << Qt::endl;
    if (fresh) {
        io.out << u"sign in as company \""_s << QString::fromUtf8(kSeedCompany) << u"\", user \""_s
               << QString::fromUtf8(kSeedUser) << u"\", password \""_s << QString::fromUtf8(kSeedPassword) << u'"'
               << Qt::endl;
    }
    return 0;
}

const QList<Command>& commands()
{
    static const QList<Command> list = {
        { u"connection"_s, u"Show the connection that link.txt describes"_s,
            u"Reads the first line of ./link.txt as the desktop program does and prints the connection text it "
            "builds and the database it maps to (a SQLite file for kind 2, a PostgreSQL server for kind 1)."_s,
            connectionCommand, nullptr },
        { u"init"_s, u"Create the tables and the seed data"_s,
            u"Creates every missing table of the books database that link.txt names, and on a database without "
            "companies the seed data (the company 示範公司, the user admin, the program list, the category lists, the "
            "chart of accounts); also database/zipcode.db with the postal codes. Running it again changes nothing."_s,
            initCommand, nullptr },
        { u"import"_s, u"Import vouchers, the opening balances or bank operations from a CSV file"_s,
            u"korvessa-cli import vouchers FILE.csv\n"
            "korvessa-cli import opening FILE.csv [--date yyyy/MM/dd]\n"
            "korvessa-cli import bank-operations FILE.csv\n\n"
            "Reads a UTF-8 CSV file with a header row and the columns voucher, date, type, currency, summary, "
            "account, line_summary, debit, credit, department, counterparty, source_no. Consecutive rows with the "
            "same voucher key form one voucher (its date, type, currency and summary come from its first row); "
            "numbers are given as voucher entry gives them. Every row is checked by the rules of voucher entry. "
            "Nothing is written unless every row passes: each refused row is reported as \"row N: \" and the "
            "message, row 1 being the header row. Needs the rights of voucher entry (C201) to add and save.\n\n"
            "import opening reads the columns account, debit, credit: the lines of the opening voucher "
            "(0000000000) are replaced by the file's rows (rows of zeros skipped), dated --date when given, saved "
            "and opened (開帳), all or nothing; refused rows are reported as \"row N: \" and the message. A locked "
            "opening is refused: unlock it (取消) first. Needs the rights of 會計開帳 (C103) to save.\n\n"
            "import bank-operations reads the columns type, date, bank, amount, to_bank, to_amount, memo. type is "
            "存款作業, 提款作業 or 銀行轉出 (or S, W, T); to_bank and to_amount are the incoming side of a transfer. "
            "Each row passes the rules of 銀行作業 and gets its management number; a deposit or withdrawal is "
            "mirrored into the petty-cash book. All or nothing, refusals as \"row N: \" and the message. Needs the "
            "rights of 銀行作業 (B301) to add and save."_s,
            importCommand, importOptions },
        { u"bank"_s, u"Show the balance of the company's banks"_s,
            u"korvessa-cli bank balance [--bank NO] [--date yyyy/MM/dd] [--format text|csv|json]\n\n"
            "Prints each bank of the company (or the one --bank names) with its balance in its own currency at the "
            "end of --date (every movement without it), summed from the bank's movements. CSV has the header "
            "bank,name,currency,balance; JSON is an array of objects with those names. Needs the rights of "
            "銀行作業 (B301)."_s,
            bankCommand, bankOptions },
        { u"notes"_s, u"List notes receivable and payable, and process them in batches"_s,
            u"korvessa-cli notes list [--kind receivable|payable] [--state S] [--due-from D] [--due-to D] "
            "[--format csv|json]\n"
            "korvessa-cli notes process --kind receivable|payable --operation OP --from-state S --bank NO "
            "--date yyyy/MM/dd NOTE_NO...\n\n"
            "notes list prints the company's notes (of one kind, in one state, due in a period) by kind, due date "
            "and management number. CSV has the header kind,note_no,management_no,nature,date,counterparty,"
            "counterparty_name,currency,amount,due,expected,face_bank,face_bank_name,collection_bank,state,"
            "state_date,cashed; JSON is an array of objects with those names. Needs the rights of 應收票據 (B201) "
            "or 應付票據 (B202) for its kind, of both without --kind.\n\n"
            "notes process applies one operation (the new state: 託收, 兌現, 兌現調整, 退票 …) to the notes "
            "numbered NOTE_NO, which must all be in the state --from-state, as 票據處理作業 does: the same "
            "transition tables and rules, and one transaction for the processing, its lines, the notes and the "
            "bank movements of a cashing. Prints the processing's number. Needs the rights of 票據處理 (B203) to add "
            "and save and of the kind's register."_s,
            notesCommand, notesOptions },
        { u"close"_s, u"Close a year: the carry-forward and its save"_s,
            u"korvessa-cli close YEAR\n\n"
            "Runs 結轉 and 存檔 of the carry-forward for YEAR in one transaction: posts its twelve months, builds the "
            "closing voucher F + yy + 9999999 (every profit-and-loss account reversed per department, the 3229 pair "
            "and the 3211 line), saves it and posts the closing period YEAR/13. Prints the voucher's number and its "
            "line count. Needs the rights of 財務結轉 (C203) to save."_s,
            closeCommand, closeOptions },
        { u"post"_s, u"Post months into the ledger summaries"_s,
            u"korvessa-cli post FROM [TO]\n\n"
            "Posts each month from FROM to TO (yyyy/MM, TO defaults to FROM) as \"開始過帳\" of the posting window "
            "does: the month's summary per account and department is rebuilt from its voucher lines. With --general "
            "and --departments the summaries per general account (\"大類過帳\") and per department (\"過部門帳\") are "
            "rebuilt too. Prints one line per month with the rows written. Needs the rights of posting (C202)."_s,
            postCommand, postOptions },
        { u"export"_s, u"Export the vouchers as a journal for ledger and hledger"_s,
            u"korvessa-cli export journal [-o FILE]\n\n"
            "Writes the company's vouchers as a plain-text journal: one transaction per voucher with its date, "
            "number and summary, one posting per line in local currency, accounts named by their code. A voucher "
            "whose local amounts do not balance gets a posting of the difference to the account \"差額\". Needs the "
            "rights of voucher entry (C201)."_s,
            exportCommand, exportOptions },
        { u"report"_s, u"Compute a report: trial balance, income statement, balance sheet, ledgers, journal, cash book"_s,
            u"korvessa-cli report trial-balance --from yyyy/MM --to yyyy/MM [--detail]\n"
            "korvessa-cli report income-statement --from yyyy/MM --to yyyy/MM [--department D]\n"
            "korvessa-cli report balance-sheet --to yyyy/MM [--department D] [--form report|account]\n"
            "korvessa-cli report ledger|general-ledger --from yyyy/MM/dd --to yyyy/MM/dd [--account-from A] "
            "[--account-to A] [--department D]\n"
            "korvessa-cli report journal --from yyyy/MM/dd --to yyyy/MM/dd [--voucher-from N] [--voucher-to N]\n"
            "korvessa-cli report cash-book --from yyyy/MM/dd --to yyyy/MM/dd\n"
            "korvessa-cli report analysis --kind revenue|cost|expense [--from yyyy/MM] [--to yyyy/MM] [--department D]\n"
            "korvessa-cli report chart [--account-from A] [--account-to A]\n"
            "korvessa-cli report open-items --from yyyy/MM/dd --to yyyy/MM/dd [--by counterparty|account] "
            "[--account-from A] [--account-to A]\n"
            "korvessa-cli report cash-flow --from yyyy/MM --to yyyy/MM\n"
            "korvessa-cli report petty-cash [--from yyyy/MM/dd] [--to yyyy/MM/dd]\n"
            "korvessa-cli report bank-statement [--from yyyy/MM/dd] [--to yyyy/MM/dd] [--bank-from B] [--bank-to B]\n"
            "korvessa-cli report funds-forecast --date yyyy/MM/dd [--bank-from B] [--bank-to B]\n"
            "korvessa-cli report notes [--type receivable|payable] [--from yyyy/MM/dd] [--to yyyy/MM/dd] [--state S] "
            "[--bank-from B] [--bank-to B]\n"
            "korvessa-cli report unpaid-notes [--type receivable|payable] [--received-from yyyy/MM/dd] "
            "[--received-to yyyy/MM/dd] [--from yyyy/MM/dd] [--to yyyy/MM/dd] [--bank-from B] [--bank-to B]\n"
            "each with [--format csv|json|pdf|xlsx] [-o FILE]\n\n"
            "Computes the trial balance (試算表) as its window does, into the same work rows of the signed-in user, "
            "and writes one row per account in code order with the columns account, name, period_debit, "
            "debit_count, period_credit, credit_count, cumulative_debit, cumulative_credit (CSV with a header row, "
            "or a JSON array of objects), or the printed report as a PDF file (template flist1; --detail adds the "
            "account lines). Needs the rights of the trial balance (F01).\n\n"
            "income-statement: the columns account, name, category, sub_category, period, year_to_date, as 損益表 "
            "computes them (rights of F05, with --department F05P). balance-sheet: the columns account, name, "
            "category, sub_category, amount (the balance as printed) and signed (the row's contribution to its "
            "side's total), the profit row 3229 last (rights of F06, with --department F06P); refused when an "
            "earlier year has not been carried forward. pdf and xlsx need -o FILE.\n\n"
            "ledger, general-ledger, journal, cash-book: the subsidiary (明細分類帳, F02) and general ledger (總分類帳, "
            "F07), the journal (日記帳, F03) and the cash book (現金簿, F04) as their windows compute them. CSV of the "
            "ledgers: account,name,date,voucher,summary,debit,credit,balance with a first row per account for the "
            "balance brought forward (voucher empty, summary 上期結轉); the journal: date,voucher,account,name,"
            "summary,debit,credit; the cash book: date,voucher,account,name,summary,debit,credit,balance after a "
            "first row for the balance brought forward. Rows are written as they are read.\n\n"
            "analysis (收入分析 F09, 成本分析 F10, 費用分析 F11): account,name,amount,share (share in percent of the "
            "total, 0 when the total is 0). chart (科目設定列表 F08): account,name,expense_kind,side,contra,stopped,"
            "stop_date. open-items (立沖帳明細表 F12): counterparty,account,name,date,voucher,summary,increase,"
            "decrease,balance with a first row per counterparty and account for the balance brought forward "
            "(voucher empty). cash-flow (現金流量表 F13): type,account,name,amount, the first row of type 本期損益 "
            "carrying the profit of the months. petty-cash (零用金明細表 B503): date,number,type,item,memo,amount,"
            "balance after a first row for the balance brought forward. bank-statement (銀行往來明細表 B504): "
            "bank,date,number,type,memo,amount,balance with a first row per bank brought forward. funds-forecast "
            "(銀行資金預估表 B506): bank,name,currency,balance,notes_in,notes_out,projected. notes (票據資料明細表 B501) "
            "and unpaid-notes (未兌現明細表 B502): type,number,note_number[,received],counterparty,name,currency,"
            "amount,due,collection_bank,drawing_bank,state; --from/--to are due dates."_s,
            reportCommand, reportOptions },
        { u"transfer"_s,
            u"Turn due adjusting instalments, bank operations and note processings or other systems' documents into "
            "vouchers"_s,
            u"korvessa-cli transfer adjusting [--from yyyy/MM/dd] [--to yyyy/MM/dd]\n"
            "korvessa-cli transfer bank-notes --from yyyy/MM/dd --to yyyy/MM/dd [--bank-only|--notes-only]\n"
            "korvessa-cli transfer other SYSTEM --company SOURCE_COMPANY [--from yyyy/MM/dd] [--to yyyy/MM/dd] "
            "[--kind K] [--books-company NAME]\n\n"
            "adjusting: transfers the instalments of the adjusting templates dated from --from to --to that have no "
            "voucher yet, as \"拋轉傳票\" of 調整分錄拋轉 does: one transfer voucher each, built from its template's "
            "lines, numbered by its date, and the instalment marked with its number in the same transaction. Needs "
            "the rights of the adjusting transfer (C207) to add and save.\n\n"
            "bank-notes: transfers the bank operations and note processings dated from --from to --to that have no "
            "voucher yet, as \"拋轉\" of 銀行票據傳票轉入 does on each of its pages: on the bank page every type "
            "(存款作業, 提款作業, 銀行轉出) with the cash account 1101, on the note page every choice (應收兌現, "
            "應付兌現, 應收調整, 應付調整) with the notes accounts 1141 (receivable) and 2141 (payable). --bank-only "
            "or --notes-only keeps to one page. One line of summary per type and choice. Needs the rights of "
            "銀行票據傳票轉入 (C208) to add and save.\n\n"
            "other: transfers the documents of the source company SOURCE_COMPANY in the database of the system "
            "installed beside the program folder (SYSTEM is its folder name: shop, repair, community, sales, member, "
            "furniture, apparel, kindergarten, booking, care, freight, florist, carrental, leasing, beauty, skincare, "
            "carrepair), as \"拋轉\" of 傳票轉入 does: every kind of every page of the system, or only --kind K. The "
            "vouchers go to the books' company --books-company (default: the last one signed in to). Needs the rights "
            "of 傳票轉入 (C204) to add and save.\n\n"
            "Each prints the generator's summary (made, skipped, refused with the reason of each) and exit with 1 when "
            "a document was refused."_s,
            transferCommand, transferOptions },
        { u"backup"_s, u"Back up the books into a file"_s,
            u"korvessa-cli backup [-o FILE]\n\n"
            "Backs up the books that link.txt names while they may be in use. The desktop kind copies the SQLite "
            "file through SQLite's online backup (the books as they stood at one moment) and checks the copy with "
            "quick_check; the server kind runs pg_dump -Fc with the connection of link.txt. Without -o the file is "
            "backup/<books>-yyyyMMdd-HHmmss.db (.dump on the server kind). An existing file is never overwritten. "
            "Prints the file's path."_s,
            backupCommand, backupOptions },
        { u"restore"_s, u"Put the books back as a backup holds them"_s,
            u"korvessa-cli restore FILE [--yes]\n\n"
            "Checks FILE, keeps the current books as backup/<books>-replaced-yyyyMMdd-HHmmss.db (.dump), then "
            "writes the backup over the books in one unit (SQLite's backup into the file, or pg_restore --clean "
            "--single-transaction). Asks first on a terminal; without a terminal it refuses unless --yes is "
            "given."_s,
            restoreCommand, restoreOptions },
        { u"check"_s, u"Check the vouchers for damage"_s,
            u"korvessa-cli check vouchers [--format csv|json]\n\n"
            "Runs both checks of 傳票檢查: \"借貸不平檢查\" (vouchers whose local debits and credits differ, vouchers "
            "without lines, lines without a voucher header) and \"科目異常檢查\" (lines with an empty account or "
            "account name, or an account missing from the chart), and prints one row per listed voucher with the "
            "columns check, voucher, date, debit, credit, faulty_lines, fault (CSV with a header row, or a JSON "
            "array of objects). Exits with 1 when any voucher is listed. Needs the rights of 傳票檢查 (C206)."_s,
            checkCommand, checkOptions },
        { u"period"_s, u"Close the books through a month, reopen months, or show the closes"_s,
            u"korvessa-cli period close --through yyyy/MM\n"
            "korvessa-cli period reopen --through yyyy/MM --reason TEXT\n"
            "korvessa-cli period show\n\n"
            "close: no voucher dated in or before the month can be saved, changed or deleted any more (by voucher "
            "entry, imports, opening, closing or the transfers). reopen: the months from the given one on are open "
            "again; a reason is required. Both are recorded with the user, the time and the reason, and print the "
            "month closed through; show prints it and every close and reopening (time, action, month, closed "
            "through, user, reason; tab-separated). Needs the rights of 關帳作業 (A03), to save for close and "
            "reopen."_s,
            periodCommand, periodOptions },
        { u"audit"_s, u"Verify or list the audit trail"_s,
            u"korvessa-cli audit verify\n"
            "korvessa-cli audit list [--from yyyy/MM/dd] [--to yyyy/MM/dd] [--table T] [--format csv|json]\n\n"
            "verify reads the company's audit trail in order and checks each entry's SHA-256 hash and its link to "
            "the entry before; it prints \"audit trail intact: N entries\", or \"audit trail broken at entry N: \" "
            "and the fault (an altered entry, or the one after deleted ones) and exits with 1. list prints the "
            "entries of the days and table asked for with the columns seq, time, user, program, table, key, "
            "before, after, hash (CSV with a header row; JSON an array of objects whose before and after are the "
            "rows as objects, null when there is none). Needs the rights of 稽核軌跡 (A04)."_s,
            auditCommand, auditOptions },
    };
    return list;
}

void printUsage(Io& io)
{
    io.out << u"Usage: korvessa-cli COMMAND [OPTIONS]\n\n"
              "Batch work on the books of 企業Korvessa, on the database that ./link.txt names.\n\n"
              "Commands:\n"_s;
    for (const Command& c : commands())
        io.out << u"  "_s << c.name.leftJustified(14) << c.summary << u'\n';
    io.out << u"\nRun 'korvessa-cli COMMAND --help' for a command's options.\n"_s;
    io.out.flush();
}

} // namespace

int outputWritten(Io& io)
{
    io.out.flush();
    if (io.out.status() == QTextStream::Ok)
        return 0;
    const QString reason = io.out.device() ? io.out.device()->errorString() : QString();
    io.err << u"cannot write the standard output: "_s << (reason.isEmpty() ? qt_error_string(errno) : reason)
           << Qt::endl;
    return 1;
}

void printRefusal(Io& io, const Refusal& r)
{
    QString text = r.text;
    io.err << r.caption << u": "_s << text.remove(u'\r').trimmed() << Qt::endl;
}

void printStaleNotice(Io& io, const QSqlDatabase& db, const QString& comp, const QString& from, const QString& to,
    bookchanges::Figures figures)
{
    auto months = bookchanges::staleMonths(db, comp, from, to);
    if (!months) {
        printRefusal(io, months.refusal());
        return;
    }
    if (!months->isEmpty())
        io.err << u"注意："_s << bookchanges::notice(*months, figures) << Qt::endl;
}

void addSignInOptions(QCommandLineParser& parser)
{
    parser.addOption({ u"company"_s, u"The company (default: the last one signed in to)."_s, u"name"_s });
    parser.addOption({ u"user"_s, u"The user (default: the last one signed in). The password comes from "
                                   "KORVESSA_PASSWORD or is asked for."_s,
        u"user"_s });
}

std::optional<SignedIn> openSignedIn(
    QCommandLineParser& parser, const QString& programCode, Io& io, const std::optional<QString>& company)
{
    auto db = openBooksOrExplain(io, false);
    if (!db)
        return std::nullopt;
    if (Status s = ensureSchema(*db); !s) {
        printRefusal(io, s.refusal());
        return std::nullopt;
    }
    auto session
        = signIn(*db, { company.value_or(parser.value(u"company"_s)), parser.value(u"user"_s) }, programCode, io);
    if (!session) {
        printRefusal(io, session.refusal());
        return std::nullopt;
    }
    audit::setActor(*db, session->cur_user, programCode);
    return SignedIn { *db, *session };
}

int run(const QStringList& args, Io& io)
{
    if (args.isEmpty() || args.first() == u"--help"_s || args.first() == u"-h"_s || args.first() == u"help"_s) {
        printUsage(io);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.first();
    for (const Command& c : commands()) {
        if (c.name != name)
            continue;
        QCommandLineParser parser;
        parser.setApplicationDescription(c.description);
        parser.addHelpOption();
        if (c.options)
            c.options(parser);
        QStringList argv = args;
        argv[0] = u"korvessa-cli "_s + name;
        if (!parser.parse(argv)) {
            io.err << parser.errorText() << Qt::endl;
            return 2;
        }
        if (parser.isSet(u"help"_s)) {
            QString help = parser.helpText();
            help.replace(0, help.indexOf(u'\n'), u"Usage: korvessa-cli "_s + name + u" [options]"_s);
            io.out << help;
            io.out.flush();
            return 0;
        }
        return c.handler(parser, io);
    }
    io.err << u"unknown command: "_s << name << Qt::endl;
    printUsage(io);
    return 2;
}

Result<Session> signIn(const QSqlDatabase& db, const SignInOptions& options, const QString& programCode, Io& io)
{
    const RememberedLogin last = rememberedLogin();
    const QString company = options.company.isEmpty() ? last.comp : options.company;
    const QString user = options.user.isEmpty() ? last.user : options.user;
    QString password;
    if (qEnvironmentVariableIsSet("KORVESSA_PASSWORD"))
        password = qEnvironmentVariable("KORVESSA_PASSWORD");
    else if (io.readPassword)
        password = io.readPassword(u"%1 的密碼: "_s.arg(user));
    if (Status s = checkLogin(db, company, user, password); !s)
        return s.refusal();
    auto rights = checkRight(db, user, programCode);
    if (!rights)
        return rights.refusal();
    Session session;
    session.cur_comp = company;
    session.cur_user = user;
    auto name = userDisplayName(db, user);
    session.cur_username = name ? *name : QString();
    session.app_dir = io.workDir;
    session.cur_prog = programCode;
    session.rights = *rights;
    return session;
}

} // namespace korvessa::cli
