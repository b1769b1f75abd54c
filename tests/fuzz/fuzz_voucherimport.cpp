// Fuzzes the voucher import: any file is either imported or refused row by
// row, never a crash, a hang or an undefined operation.
#include "fuzzbooks.h"

#include "core/ledger/voucherimport.h"

using namespace korvessa;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::prepare(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::runRolledBack(data, size, [](QIODevice& file) -> Status {
        return Status(vouchers::importCsv(fuzz::books(), fuzz::company(), u"admin"_s, file));
    });
    return 0;
}
