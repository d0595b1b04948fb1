/*
 * Builds the chamber report as bytes in memory and makes the path of its file, but writes nothing
 * to disk. ChamberReportXml walks the rows and sends each value through element, which escapes it,
 * and then line, which encodes it and ends the line. Numbers are rounded by RoundHalfEven first,
 * and the two ways of writing them differ in what they do with unusable text.
 */
#include "ChamberReportXml.h"

#include <QDir>

namespace {

const char* const kCrLf = "\r\n";

void line(QByteArray& out, const QString& text)
{
    out += text.toUtf8();
    out += kCrLf;
}

// Both values go into one arg call, so a "%1" inside the value stays as text. Only the value is
// escaped; the name must already be a valid tag name.
void element(QByteArray& out, const char* name, const QString& value)
{
    line(out, QStringLiteral("    <schema:%1>%2</schema:%1>")
                  .arg(QLatin1String(name), ChamberReportEscape(value)));
}

// Text that cannot be read as a number gives an empty element, not a nil one: "12,5" becomes "12"
// and "abc" becomes "".
QString rounded(const QString& decimalText)
{
    const std::optional<qint64> v = RoundHalfEven(decimalText);
    return v ? QString::number(*v) : QString();
}

// An amount below 1 once rounded is reported as missing.
void amount(QByteArray& out, const char* name, const QString& decimalText)
{
    // Unreadable text is reported as missing too. "0,5" rounds to 0 and becomes nil, while "0,51"
    // rounds to 1 and is written.
    const std::optional<qint64> v = RoundHalfEven(decimalText);
    if (!v || *v < 1)
        line(out, QStringLiteral("    <schema:%1 xsi:nil=\"true\" />").arg(QLatin1String(name)));
    else
        element(out, name, QString::number(*v));
}

} // namespace

QString ChamberReportFileName(const QString& folder, const QDateTime& when)
{
    // cleanPath drops a trailing slash except on a root folder, so the test keeps a root from
    // getting two.
    QString f = QDir::cleanPath(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    // In this format MM is the month and mm the minute. Two calls within the same minute give the
    // same name.
    return f + QStringLiteral("mkvk_kibocsatott_jelentes_2019_") +
           when.toString(QStringLiteral("yyyy.MM.dd_HH.mm")) + QStringLiteral(".xml");
}

QString ChamberReportEscape(const QString& text)
{
    QString s = text;
    // Done later, this step would also hit the "&" of the escapes added below, turning "<" into
    // "&amp;lt;".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}

QByteArray ChamberReportXml(const QList<XmlStatRow>& rows)
{
    QByteArray out;
    line(out, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    line(out, QStringLiteral(
                  "<schema:KibocsatottJelentes xsi:schemaLocation=\"urn:schemas-microsoft-com:"
                  "sql:SqlRowSet1 mkvk_kibocsatott_jelentes.xsd\" xmlns:xsi=\"http://www.w3.org/"
                  "2001/XMLSchema-instance\" xmlns:schema=\"urn:schemas-microsoft-com:sql:"
                  "SqlRowSet1\">"));
    // Completeness is not checked here, so callers must do that first. With no rows, the root
    // element is still written, with nothing in it.
    for (const XmlStatRow& r : rows) {
        line(out, QStringLiteral("  <schema:Tetel>"));
        element(out, "JelentesKiadasa", r.J_KIADAS);
        element(out, "TarsasagAzonositoja", r.TARSAZON.trimmed());
        element(out, "UgyfelMegnevezese", r.MEGNEVEZ.trimmed());
        element(out, "UgyfelAdoszama", r.ADOSZAM.trimmed());
        element(out, "MegbizasTipus", r.BTIPUS);
        element(out, "MegbizasDija", rounded(r.MEGBDIJA));
        element(out, "RaforditottOra", rounded(r.RAFORA));
        element(out, "UgyfelKozerd", r.UGYKOZER);
        element(out, "UgyfelMnb", r.UGYMNB);
        element(out, "UgyfelErtekpapirKibocsato", r.UGYERTEK);
        element(out, "VelemenyFajta", r.V_FAJTA);
        element(out, "UgyfelTipus", r.UGYTIPUS);
        element(out, "BeszamoloFordulonapja", r.BFORDNAP);
        amount(out, "ArbevetelOsszeg", r.ARBEV_O);
        amount(out, "MerlegOsszeg", r.MERLEG_O);
        line(out, QStringLiteral("  </schema:Tetel>"));
    }
    line(out, QStringLiteral("</schema:KibocsatottJelentes>"));
    return out;
}
