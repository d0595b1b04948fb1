#pragma once
// The chamber's report file: one element per line, CR LF line ends, UTF-8 without a
// byte-order mark, one `schema:Tetel` per report row in the table's order.
#include "ChamberRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// "<folder>/mkvk_kibocsatott_jelentes_2019_yyyy.mm.dd_hh.nn.xml"
QString ChamberReportFileName(const QString& folder, const QDateTime& when);

// Text of an element: "&" first, so an escape already in the text is escaped again.
QString ChamberReportEscape(const QString& text);

// The whole file.
QByteArray ChamberReportXml(const QList<XmlStatRow>& rows);
