#pragma once
// Every test gets the shared printers of Qt strings.
#include "common/QtPrint.h"
