#pragma once

// The print job of `tintora-cli print`: the named printer, or the system's default when the name
// is empty. Each platform has its own (CliPrintCups.cpp: CUPS).

#include <memory>
#include <string>

#include "PrintBatch.h"

// Nothing, with error saying why (a printer of that name is not there, no default printer), when
// there is no such printer.
std::unique_ptr<tintora::TPrintTarget> CommandLinePrintTarget(const std::string& printer, std::u16string& error);
