#pragma once
#include <QList>
#include <QString>

// The rows of the summary workbook's sheet 66 behind an audit programme's header; a row
// below zero is subtracted. Empty for any other workbook.
QList<int> AuditProgrammeRows(const QString& name);
