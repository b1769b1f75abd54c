#pragma once

// The books every importer's fuzz target works on: a SQLite file in a
// temporary folder, prepared as a new installation, with a second currency
// that has decimals, a customer, and banks in both currencies, so that more
// of the importers' rules are reached. Each input runs in a unit of work
// that is rolled back (runRolledBack), so every input meets the same books.

#include "core/common/result.h"

#include <QIODevice>
#include <QSqlDatabase>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace korvessa::fuzz {

// Sets the books up once, from LLVMFuzzerInitialize; aborts when it cannot.
void prepare(int* argc, char*** argv);

QSqlDatabase books();
QString company();

// Runs `import` on the bytes in a unit of work that is rolled back. A
// refusal of the database means the importer built a statement the
// database could not run, a fault of ours whatever the file held: it aborts,
// so that libFuzzer keeps the input.
void runRolledBack(const uint8_t* data, size_t size, const std::function<Status(QIODevice&)>& import);

} // namespace korvessa::fuzz
