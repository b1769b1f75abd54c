#include "gui/shell/moduleregistry.h"

#include "gui/ledger/accounttypewindow.h"
#include "gui/ledger/adjustingtransferwindow.h"
#include "gui/ledger/entrytemplatewindow.h"
#include "gui/ledger/vouchercheckwindow.h"
#include "gui/ledger/chartwindow.h"
#include "gui/ledger/closingwindow.h"
#include "gui/ledger/openingwindow.h"
#include "gui/ledger/postingwindow.h"
#include "gui/ledger/voucherentrywindow.h"
#include "gui/reports/statementwindows.h"
#include "gui/reports/journalwindow.h"
#include "gui/reports/ledgerwindow.h"
#include "gui/reports/trialbalancewindow.h"
#include "gui/reports/analysiswindows.h"
#include "gui/reports/cashflowwindow.h"
#include "gui/reports/openitemswindow.h"
#include "gui/ledger/voucherprintwindow.h"
#include "gui/customers/customerwindow.h"
#include "gui/customers/labelwindow.h"
#include "gui/admin/curbasewindow.h"
#include "gui/admin/custypewindow.h"
#include "gui/admin/syssetwindow.h"
#include "gui/admin/auditwindow.h"
#include "gui/admin/periodwindow.h"
#include "gui/admin/taccountwindow.h"
#include "gui/cashier/bankaccountwindow.h"
#include "gui/cashier/bankoperationswindow.h"
#include "gui/notes/noteprocessingwindow.h"
#include "gui/notes/noteregisterwindow.h"
#include "gui/cashier/pettycashwindow.h"
#include "gui/cashier/cashierlistwindows.h"
#include "gui/notes/notelistwindows.h"
#include "gui/transfer/banknotestransferwindow.h"
#include "gui/transfer/othertransferwindow.h"
#include "gui/transfer/transfersettingswindow.h"

#include <QHash>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

template <typename Window>
QWidget* make()
{
    return new Window;
}

// The factories of the modules built so far, by window name. A module is
// enabled in the menu by adding its line here.
const QHash<QString, ModuleFactory>& builtFactories()
{
    static const QHash<QString, ModuleFactory> factories = {
        { u"acc_typeF"_s, &make<AccountTypeWindow> },
        { u"acctF"_s, &make<ChartWindow> },
        { u"cusinput1"_s, &make<CustomerWindow> },
        { u"fincF"_s, &make<VoucherEntryWindow> },
        { u"finc_repF"_s, &make<VoucherPrintWindow> },
        { u"Tclabel"_s, &make<LabelWindow> },
        { u"fin_posF"_s, &make<PostingWindow> },
        { u"finc_setF"_s, &make<OpeningWindow> },
        { u"finc_closeF"_s, &make<ClosingWindow> },
        { u"flist1F"_s, &make<TrialBalanceWindow> },
        { u"flist5F"_s, [] () -> QWidget* { return new IncomeStatementWindow(false); } },
        { u"flist5PF"_s, [] () -> QWidget* { return new IncomeStatementWindow(true); } },
        { u"flist6F"_s, [] () -> QWidget* { return new BalanceSheetWindow(false); } },
        { u"flist6PF"_s, [] () -> QWidget* { return new BalanceSheetWindow(true); } },
        { u"flist2F"_s, &make<SubsidiaryLedgerWindow> },
        { u"flist2F_1"_s, &make<GeneralLedgerWindow> },
        { u"flist3F"_s, &make<JournalBookWindow> },
        { u"flist4F"_s, &make<CashBookWindow> },
        { u"flist7F"_s, &make<ChartListingWindow> },
        { u"flist8F"_s, [] () -> QWidget* { return new AnalysisWindow(reports::analysis::Kind::Revenue); } },
        { u"flist9F"_s, [] () -> QWidget* { return new AnalysisWindow(reports::analysis::Kind::Cost); } },
        { u"flist10F"_s, [] () -> QWidget* { return new AnalysisWindow(reports::analysis::Kind::Expense); } },
        { u"flist11F"_s, &make<OpenItemsWindow> },
        { u"flist12F"_s, &make<CashFlowWindow> },
        { u"sysset"_s, &make<SyssetWindow> },
        { u"cur_baseF"_s, &make<CurBaseWindow> },
        { u"custype"_s, &make<CustypeWindow> },
        { u"Taccount"_s, &make<TaccountWindow> },
        { u"periodF"_s, &make<PeriodWindow> },
        { u"auditF"_s, &make<AuditWindow> },
        { u"cur_bankF"_s, &make<BankAccountWindow> },
        { u"cash1F"_s, &make<BankOperationsWindow> },
        { u"note1F"_s, &make<NoteRegisterWindow> },
        { u"note2F"_s, &make<NoteRegisterWindow> },
        { u"che_depF"_s, &make<NoteProcessingWindow> },
        { u"cash_MF"_s, &make<PettyCashWindow> },
        { u"elist3F"_s, &make<PettyCashListWindow> },
        { u"elist4F"_s, &make<BankStatementWindow> },
        { u"elist6F"_s, &make<FundsForecastWindow> },
        { u"elist1F"_s, &make<NoteDetailListWindow> },
        { u"elist2F"_s, &make<UnpaidNoteListWindow> },
        { u"elist5F"_s, &make<NoteReceiptWindow> },
        { u"finc_stranF"_s, &make<AdjustingTransferWindow> },
        { u"finc_modf"_s, &make<TransferSettingsWindow> },
        { u"finc_tranf"_s, &make<OtherTransferWindow> },
        { u"finc_ctranf"_s, &make<BankNotesTransferWindow> },
        { u"shfinf"_s, &make<VoucherCheckWindow> },
        { u"finc_samF"_s, [] { return static_cast<QWidget*>(new EntryTemplateWindow(EntryTemplateWindow::Kind::Common)); } },
        { u"finc_samF1"_s,
            [] { return static_cast<QWidget*>(new EntryTemplateWindow(EntryTemplateWindow::Kind::Adjusting)); } },
    };
    return factories;
}

QList<ModuleEntry> makeEntries(const QList<ProgramEntry>& programs)
{
    QList<ModuleEntry> entries;
    for (const ProgramEntry& p : programs)
        entries.append({ &p, p.opensModule() ? builtFactories().value(p.windowName) : nullptr });
    return entries;
}

QList<ModuleEntry>& mutableEntries()
{
    static QList<ModuleEntry> entries = makeEntries(programEntries());
    return entries;
}

// The windows without a menu entry.
QList<ModuleEntry>& mutableSubordinates()
{
    static QList<ModuleEntry> entries = makeEntries(subordinatePrograms());
    return entries;
}

// Our own programs beside the menu table.
QList<ModuleEntry>& mutableOwn()
{
    static QList<ModuleEntry> entries = makeEntries(ownPrograms());
    return entries;
}

} // namespace

const QList<ModuleEntry>& moduleEntries() { return mutableEntries(); }

const QList<ModuleEntry>& ownModuleEntries() { return mutableOwn(); }

const ModuleEntry* findModule(const QString& windowName)
{
    for (const QList<ModuleEntry>* list : { &mutableEntries(), &mutableSubordinates(), &mutableOwn() }) {
        for (const ModuleEntry& e : *list) {
            if (e.program->opensModule() && e.program->windowName == windowName)
                return &e;
        }
    }
    return nullptr;
}

bool isModuleBuilt(const QString& windowName)
{
    const ModuleEntry* entry = findModule(windowName);
    return entry && entry->built();
}

QString notBuiltHint(const QString& caption)
{
    return u"「%1」尚未提供"_s.arg(caption);
}

void overrideModuleFactory(const QString& windowName, ModuleFactory factory)
{
    for (QList<ModuleEntry>* list : { &mutableEntries(), &mutableSubordinates(), &mutableOwn() }) {
        for (ModuleEntry& e : *list) {
            if (e.program->opensModule() && e.program->windowName == windowName)
                e.factory = factory ? factory : builtFactories().value(windowName);
        }
    }
}

} // namespace korvessa
