/*
 * Writes a small ledger from demo.json as an XML hand-over file and runs it through the program's
 * own reader and builder to get a packed controller. build sets up a scratch program folder with
 * the empty template, calls writeHandOverFile, then reads the ledger, unpacks the template, builds
 * the controller and packs it, in that order. The shared state is the program folder held by
 * AppPaths, which build redirects and puts back on every way out. Problems found along the way are
 * raised as GenError.
 */
#include "data/gen/DemoController.h"
#include "data/gen/GenError.h"
#include "data/gen/JsonFile.h"

#include "core/AppPaths.h"
#include "ledger/ControllerBuild.h"
#include "ledger/ControllerLedgerReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>


namespace DemoController {

namespace {

// A missing key or a value that is not a string gives an empty string and no error; el then writes
// an empty element, as for an address without a floor.
QString str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

// The ampersand has to be replaced first, or the ampersands brought in by the other two
// replacements would be escaped again. Quotes stay as they are, which is enough for text between
// tags but not for attribute values.
QByteArray xmlText(const QString& s)
{
    QString t = s;
    t.replace('&', QStringLiteral("&amp;")).replace('<', QStringLiteral("&lt;")).replace('>', QStringLiteral("&gt;"));
    return t.toUtf8();
}

// Collects the document in memory, each line ending in CR LF. line takes raw markup and el escapes
// its text. Nesting is not tracked, so the caller must write each closing tag itself.
class XmlOut
{
public:
    void line(const QByteArray& l) { m_text += l + "\r\n"; }
    void el(const char* tag, const QString& text)
    {
        if (text.isEmpty()) {
            line("<" + QByteArray(tag) + " />");
            return;
        }
        line("<" + QByteArray(tag) + ">" + xmlText(text) + "</" + QByteArray(tag) + ">");
    }
    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_text;
};

// A code without an entry here is returned unchanged and so serves as its own name.
QString journalName(const QString& code)
{
    static const QMap<QString, QString> names = {
        {QStringLiteral("NY"), QStringLiteral("Nyitás")},
        {QStringLiteral("VE"), QStringLiteral("Vevő számlák")},
        {QStringLiteral("SZ"), QStringLiteral("Szállítók")},
        {QStringLiteral("BA"), QStringLiteral("Bank")},
        {QStringLiteral("PE"), QStringLiteral("Pénztár")},
        {QStringLiteral("BE"), QStringLiteral("Bér")},
        {QStringLiteral("VG"), QStringLiteral("Vegyes")}};
    return names.value(code, code);
}

// The fields stand in the column order of the JSON arrays, which entries relies on when it fills
// them by position. The amount stays text and must be a whole number, because the decimals are
// appended on output.
struct Entry
{
    QString date, journal, debit, credit, amount, text;
};

// Each column must be a JSON string: toString gives an empty text for a number, so an amount
// written without quotes would be lost. A missing entries key gives an empty list.
QList<Entry> entries(const QJsonObject& json)
{
    QList<Entry> out;
    for (const QJsonValue& v : json.value(QStringLiteral("entries")).toArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() != 6)
            throw GenError(QStringLiteral("demo.json: an entry needs six columns"));
        out << Entry{a[0].toString(), a[1].toString(), a[2].toString(),
                     a[3].toString(), a[4].toString(), a[5].toString()};
    }
    return out;
}

} // namespace

// The file states its counts and lists ahead of the postings that use them, so the entries are
// read and checked in full before the first line is written. Nothing reaches the disk until the
// whole text is ready.
void writeHandOverFile(const QString& sourceDir, const QString& xmlPath)
{
    const QJsonObject json = readJsonObject(sourceDir + QStringLiteral("/controller/demo.json"));
    const QJsonObject company = json.value(QStringLiteral("company")).toObject();
    const QJsonObject accounts = json.value(QStringLiteral("accounts")).toObject();
    const QJsonArray program = json.value(QStringLiteral("program")).toArray();
    const QList<Entry> items = entries(json);
    QStringList journals;
    for (const Entry& e : items) {
        // Both sides must be listed, as the postings refer to accounts by the codes written in the
        // account list.
        if (!accounts.contains(e.debit) || !accounts.contains(e.credit))
            throw GenError(QStringLiteral("demo.json: an entry names an account not listed: ")
                           + e.debit + ' ' + e.credit);
        // Keeps each journal once, in order of first use; the count and the journal list both come
        // from this.
        if (!journals.contains(e.journal))
            journals << e.journal;
    }

    XmlOut w;
    w.line(R"(<?xml version="1.0" encoding="utf-8"?>)");
    w.line("<FokonyviAdatok>");
    w.line("<XMLAdatok>");
    w.el("Verzio", QStringLiteral("2.0"));
    w.line("<Program>");
    w.el("Nev", program.at(0).toString());
    w.el("Verzio", program.at(1).toString());
    w.line("</Program>");
    w.el("Letrehozva", str(json, "created"));
    w.line("</XMLAdatok>");
    w.line("<Cegadatok>");
    w.el("Nev", str(company, "Nev"));
    w.el("Adoszam", str(company, "Adoszam"));
    w.el("KezdoDatum", str(company, "KezdoDatum"));
    w.el("VegsoDatum", str(company, "VegsoDatum"));
    w.el("Penznem", QStringLiteral("HUF"));
    w.el("PenzEgyseg", QStringLiteral("Ft"));
    w.line("<Cim>");
    w.el("Orszag", QStringLiteral("Magyarország"));
    for (const char* tag : {"Telepules", "Irszam", "KozterNev", "KozterJell", "Hazszam", "Epulet",
                            "Lepcsohaz", "Emelet", "Ajto"})
        w.el(tag, str(company, tag));
    w.line("</Cim>");
    w.el("KapcsolatTarto", QString());
    w.el("Telefonszam", QString());
    w.line("</Cegadatok>");
    w.line("<Parameterek>");
    w.line("<SzamlaSzamok>");
    w.el("Vevo", QStringLiteral("311,315"));
    w.el("Szallito", QStringLiteral("454,455"));
    w.el("Penztar", QStringLiteral("381"));
    w.el("Bank", QStringLiteral("384"));
    w.el("Deviza", QString());
    w.el("BeAFA", QStringLiteral("466"));
    w.el("ViAFA", QStringLiteral("467"));
    w.el("KoAFA", QString());
    w.line("</SzamlaSzamok>");
    w.line("</Parameterek>");
    // These counts must agree with the lists below. Each entry becomes one voucher with one line,
    // so 40 entries give 40 for both; the fixed 12, 1 and 1 match the months, the single partner
    // and the single recorder.
    w.line("<Ellenorzes>");
    w.el("Naplok", QString::number(journals.size()));
    w.el("Idoszakok", QStringLiteral("12"));
    w.el("Szamlaszamok", QString::number(accounts.size()));
    w.el("Partnerek", QStringLiteral("1"));
    w.el("Rogzitok", QStringLiteral("1"));
    w.el("FkBizonylatok", QString::number(items.size()));
    w.el("FkTetelek", QString::number(items.size()));
    w.line("</Ellenorzes>");
    w.line("<Naplok>");
    for (const QString& j : journals) {
        w.line("<Naplo>");
        w.el("Kod", j);
        w.el("Nev", journalName(j));
        w.line("</Naplo>");
    }
    w.line("</Naplok>");
    w.line("<Idoszakok>");
    const QStringList months = {"Január", "Február", "Március", "Április", "Május", "Június",
                                "Július", "Augusztus", "Szeptember", "Október", "November", "December"};
    for (int m = 1; m <= 12; ++m) {
        w.line("<Idoszak>");
        // Padded to two digits, so March is 03, the same text that the vouchers cut out of their
        // dates.
        w.el("Kod", QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
        w.el("Nev", months[m - 1]);
        w.line("</Idoszak>");
    }
    w.line("</Idoszakok>");
    w.line("<Szamlaszamok>");
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        w.line("<Szamlaszam>");
        // Account 311 gets the code F311 and keeps 311 as its number. The postings refer to the
        // code, so the prefix must be the same in both places.
        w.el("Kod", 'F' + it.key());
        w.el("TKod", it.key());
        w.el("Nev", it.value().toString());
        w.el("ITKod", QString());
        w.el("ITNev", QString());
        w.line("</Szamlaszam>");
    }
    w.line("</Szamlaszamok>");
    // One partner (on the sales invoices) and one recorder.
    const auto oneEntryList = [&](const QByteArray& list, const QByteArray& entry,
                                  const QString& kod, const QString& tkod, const QString& nev) {
        w.line('<' + list + '>');
        w.line('<' + entry + '>');
        w.el("Kod", kod);
        w.el("TKod", tkod);
        w.el("Nev", nev);
        w.line("</" + entry + '>');
        w.line("</" + list + '>');
    };
    oneEntryList("Partnerek", "Partner", QStringLiteral("P1"), QStringLiteral("V1"),
                 QStringLiteral("Alfa Kereskedelmi Kft."));
    oneEntryList("Rogzitok", "Rogzito", QStringLiteral("R1"), QStringLiteral("U1"),
                 QStringLiteral("Kiss Éva"));
    w.line("<FkBizonylatok>");
    // A new journal starts at 0 and is raised before use, so its first voucher is number 1. The
    // count runs on across years.
    QMap<QString, int> perJournal;
    for (int i = 0; i < items.size(); ++i) {
        const Entry& e = items[i];
        w.line("<Biz>");
        // The position in items plus 1 is the voucher's key. The postings loop computes it the
        // same way, so both loops must walk the same list in the same order.
        w.el("BizID", QString::number(i + 1));
        w.el("Naplo", e.journal);
        // The date is cut by position and must be written like 2024-03-15: the first four
        // characters give the year and the two from index 5 the month. The first VE entry of that
        // date becomes VE-2024/000001 in period 03.
        w.el("BizSzam", e.journal + QStringLiteral("-%1/%2").arg(e.date.left(4)).arg(
                                        ++perJournal[e.journal], 6, 10, QLatin1Char('0')));
        w.el("Datum", e.date);
        w.el("Idoszak", e.date.mid(5, 2));
        w.line("</Biz>");
    }
    w.line("</FkBizonylatok>");
    w.line("<FkTetelek>");
    for (int i = 0; i < items.size(); ++i) {
        const Entry& e = items[i];
        w.line("<Tet>");
        w.el("BizID", QString::number(i + 1));
        w.el("TetID", QStringLiteral("1"));
        w.el("Szoveg", e.text);
        w.el("Tartozik", 'F' + e.debit);
        w.el("Kovetel", 'F' + e.credit);
        // An amount of 12500 is written as 12500.00.
        w.el("Osszeg", e.amount + QStringLiteral(".00"));
        for (const char* tag : {"DevOsszeg", "DevNem", "AfaAlap", "AfaKulcs"})
            w.el(tag, QString());
        // Only postings of the journal VE carry the partner; the others get an empty element.
        w.el("Partner", e.journal == QLatin1String("VE") ? QStringLiteral("P1") : QString());
        w.el("PuAzo", QString());
        w.el("TeljDatum", e.date);
        w.el("FizHatarido", e.date);
        w.el("Szt", QString());
        w.el("SztTetID", QString());
        w.el("Rogzito", QStringLiteral("R1"));
        w.el("Rogzitve", e.date + QStringLiteral(" 10:00:00"));
        w.line("</Tet>");
    }
    w.line("</FkTetelek>");
    w.line("</FokonyviAdatok>");

    QFile f(xmlPath);
    // A short write counts as a failure too. The file is closed when f goes out of scope, which is
    // before build hands it to the reader.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(w.text()) != w.text().size())
        throw GenError(QStringLiteral("cannot write ") + xmlPath);
}

void build(const QString& sourceDir, const QString& dataDir)
{
    // Needed here only for the name of the target file; writeHandOverFile reads the source again
    // for itself.
    const QJsonObject json = readJsonObject(sourceDir + QStringLiteral("/controller/demo.json"));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw GenError(QStringLiteral("cannot make a scratch folder"));
    // A program folder of its own, holding the empty template as an installation does.
    const QString program = scratch.path();
    QDir().mkpath(program + QStringLiteral("/Data/XML"));
    QDir().mkpath(program + QStringLiteral("/Data/Save"));
    // The scratch folder is new, so no earlier copy can stand in the way; QFile::copy does not
    // overwrite.
    if (!QFile::copy(dataDir + QStringLiteral("/Save/orig_sema.7z"),
                     program + QStringLiteral("/Data/Save/orig_sema.7z")))
        throw GenError(QStringLiteral("the controller template is missing from ") + dataDir);
    const QString xml = program + QStringLiteral("/demo.xml");
    writeHandOverFile(sourceDir, xml);

    const QString previousProgram = AppPaths::programFolder();
    AppPaths::setProgramFolder(program);
    // The destructor puts the old folder back on a throw as well as on return. Being declared
    // after scratch, it runs before the scratch folder is deleted, so AppPaths does not point at a
    // removed folder.
    struct Restore
    {
        QString folder;
        ~Restore() { AppPaths::setProgramFolder(folder); }
    } restore{previousProgram};

    // Read, built and packed as "Új vezérlő" and "Mentés" do it for a client's file.
    ControllerReadRequest request;
    request.file = xml;
    const ControllerReadOutput read = ReadControllerLedger(request);
    if (read.outcome != ControllerReadOutcome::Done)
        throw GenError(QStringLiteral("demo.json: the ledger was not read: ") + read.message);
    const ControllerFiles::Unpacked stage =
        ControllerBuild::UnpackTemplate(QStringLiteral("cannot unpack the controller template"));
    // Checked before stage.dir is dereferenced below.
    if (!stage.error.isEmpty())
        throw GenError(stage.error);
    // Whatever standard exception the builder throws is turned into a GenError that names
    // demo.json.
    try {
        ControllerBuild::NewController(stage.dir->path(), read.createdText, read.companyName,
                                       read.taxNumber.trimmed());
    } catch (const std::exception& e) {
        throw GenError(QStringLiteral("demo.json: the controller was not built: ") +
                       QString::fromUtf8(e.what()));
    }
    // The target is taken relative to dataDir, so a file value of Save/demo.zs ends up in its Save
    // folder. The program folder is still the scratch one at this point.
    const QString problem = ControllerFiles::Pack(dataDir + u'/' + str(json, "file"));
    if (!problem.isEmpty())
        throw GenError(QStringLiteral("cannot pack the sample controller: ") + problem);
}

} // namespace DemoController
