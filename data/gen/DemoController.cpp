#include "data/gen/DemoController.h"
#include "data/gen/ControllerTemplate.h"
#include "data/gen/GenError.h"
#include "data/gen/JsonFile.h"

#include "core/AppPaths.h"
#include "core/TableLayouts.h"
#include "ledger/LedgerImport.h"
#include "platform/archive/ServiceArchive.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfField.h"
#include "platform/dbf/DbfTable.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>

namespace DemoController {

namespace {

QString str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

QByteArray xmlText(const QString& s)
{
    QString t = s;
    t.replace('&', QStringLiteral("&amp;")).replace('<', QStringLiteral("&lt;")).replace('>', QStringLiteral("&gt;"));
    return t.toUtf8();
}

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

struct Entry
{
    QString date, journal, debit, credit, amount, text;
};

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

// Copies one field's value, amounts exactly.
void copyField(const DbfField& from, DbfField& to)
{
    if (from.isNull())
        to.clear();
    else if (from.type() == FieldType::Numeric && from.decimals() == 2 && to.decimals() == 2)
        to.setAsHundredths(from.asHundredths());
    else
        to.setAsString(from.asString());
}

struct Mark
{
    QString number, tipus, jelolve;
};

QString dottedDate(const QString& isoDate)
{
    // "2026-01-01" -> "2026.01.01", as the header of a controller keeps the period.
    return isoDate.mid(0, 4) + '.' + isoDate.mid(5, 2) + '.' + isoDate.mid(8, 2);
}

} // namespace

QString accountNumber(const QString& text)
{
    const QString t = text.trimmed();
    const int star = t.indexOf('*');
    return (star >= 0 ? t.left(star) : t.section(' ', 0, 0)).trimmed();
}

QStringList accountList(const QStringList& ledgerEntries, const QStringList& chartEntries)
{
    struct Key
    {
        QString entry, number, name;
        bool star = false;
    };
    QCollator collator{QLocale(QLocale::Hungarian, QLocale::Hungary)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<Key> keys;
    QSet<QString> seen;
    for (const QStringList* source : {&ledgerEntries, &chartEntries})
        for (const QString& e : *source) {
            if (seen.contains(e))
                continue;
            seen.insert(e);
            Key k;
            k.entry = e;
            k.number = accountNumber(e);
            k.star = e.indexOf('*') >= 0 && e.indexOf('*') == k.number.size();
            k.name = e.mid(k.number.size() + 1);
            keys << k;
        }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (const int c = QString::compare(a.number, b.number, Qt::CaseSensitive); c != 0)
            return c < 0;
        if (a.star != b.star)
            return !a.star;
        return collator.compare(a.name, b.name) < 0;
    });
    QStringList list;
    for (const Key& k : keys)
        list << k.entry;
    // The chart's entry gives way to the entry with postings right after it.
    for (int i = 1; i < list.size(); ++i)
        if (list[i].contains('*') && accountNumber(list[i]) == list[i - 1].section(' ', 0, 0))
            list.removeAt(i - 1);
    return list;
}

void writeHandOverFile(const QString& sourceDir, const QString& xmlPath)
{
    const QJsonObject json = readJsonObject(sourceDir + QStringLiteral("/controller/demo.json"));
    const QJsonObject company = json.value(QStringLiteral("company")).toObject();
    const QJsonObject accounts = json.value(QStringLiteral("accounts")).toObject();
    const QJsonArray program = json.value(QStringLiteral("program")).toArray();
    const QList<Entry> items = entries(json);
    QStringList journals;
    for (const Entry& e : items) {
        if (!accounts.contains(e.debit) || !accounts.contains(e.credit))
            throw GenError(QStringLiteral("demo.json: an entry names an account not listed: ")
                           + e.debit + ' ' + e.credit);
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
        w.el("Kod", QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
        w.el("Nev", months[m - 1]);
        w.line("</Idoszak>");
    }
    w.line("</Idoszakok>");
    w.line("<Szamlaszamok>");
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        w.line("<Szamlaszam>");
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
    QMap<QString, int> perJournal;
    for (int i = 0; i < items.size(); ++i) {
        const Entry& e = items[i];
        w.line("<Biz>");
        w.el("BizID", QString::number(i + 1));
        w.el("Naplo", e.journal);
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
        w.el("Osszeg", e.amount + QStringLiteral(".00"));
        for (const char* tag : {"DevOsszeg", "DevNem", "AfaAlap", "AfaKulcs"})
            w.el(tag, QString());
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
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(w.text()) != w.text().size())
        throw GenError(QStringLiteral("cannot write ") + xmlPath);
}

void build(const QString& sourceDir, const QString& dataDir)
{
    const QJsonObject json = readJsonObject(sourceDir + QStringLiteral("/controller/demo.json"));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw GenError(QStringLiteral("cannot make a scratch folder"));
    const QString program = scratch.path();
    QDir().mkpath(program + QStringLiteral("/Data/XML"));
    const QString xml = program + QStringLiteral("/demo.xml");
    writeHandOverFile(sourceDir, xml);

    // The ledger is read by the analysis import's reader, as a client's file would be.
    const QString previousProgram = AppPaths::programFolder();
    AppPaths::setProgramFolder(program);
    struct Restore
    {
        QString folder;
        ~Restore() { AppPaths::setProgramFolder(folder); }
    } restore{previousProgram};
    LedgerImportRequest request;
    request.file = xml;
    request.clientText = str(json, "clientText");
    request.subjectYear = json.value(QStringLiteral("year")).toInt();
    const LedgerImportOutput read = ImportLedgerFile(request);
    if (read.outcome != LedgerImportOutcome::Done || read.errorRows != 0)
        throw GenError(QStringLiteral("demo.json: the ledger was not read cleanly (%1 error rows): %2")
                           .arg(read.errorRows)
                           .arg(read.message));

    // A new controller starts from the empty template.
    const QString ctl = program + QStringLiteral("/controller");
    const ArchiveResult unpacked =
        Extract7zArchive(dataDir + QStringLiteral("/Save/orig_sema.7z"), ctl);
    if (!unpacked.ok())
        throw GenError(QStringLiteral("cannot unpack the controller template: ") + unpacked.text);
    const auto table = [&](const QString& name) { return ctl + '/' + name; };

    // The header.
    DbfTable cegadatok;
    cegadatok.setTableName(AppPaths::path(QStringLiteral("Data\\XML\\Cegadatok.dbf")));
    cegadatok.open();
    cegadatok.first();
    DbfTable info;
    info.setTableName(table(QStringLiteral("xml_info.dbf")));
    info.open();
    info.append();
    info.fieldByName(QStringLiteral("IDOPONT")).setAsString(read.result.creationStamp);
    info.fieldByName(QStringLiteral("CEGNEV")).setAsString(read.result.companyName.trimmed());
    info.fieldByName(QStringLiteral("ADOSZAM"))
        .setAsString(cegadatok.fieldByName(QStringLiteral("adoszam")).asString().trimmed());
    info.fieldByName(QStringLiteral("TOL"))
        .setAsString(dottedDate(cegadatok.fieldByName(QStringLiteral("tol")).asString()));
    info.fieldByName(QStringLiteral("IG"))
        .setAsString(dottedDate(cegadatok.fieldByName(QStringLiteral("ig")).asString()));
    info.post();
    info.close();
    cegadatok.close();

    // The ledger lines, field by field by name, with the account numbers in place of the
    // file's account keys.
    QStringList ledgerEntries;
    {
        DbfTable from;
        from.setTableName(AppPaths::path(QStringLiteral("Data\\XML\\fokarton.dbf")));
        from.open();
        DbfTable to;
        to.setTableName(table(QStringLiteral("fokadat.dbf")));
        to.open();
        for (from.first(); !from.eof(); from.next()) {
            to.append();
            for (const FieldDef& f : TableLayouts::fokadat())
                copyField(from.fieldByName(f.name), to.fieldByName(f.name));
            const QString debit = from.fieldByName(QStringLiteral("TSZAMLA")).asString().trimmed();
            const QString credit = from.fieldByName(QStringLiteral("KSZAMLA")).asString().trimmed();
            to.fieldByName(QStringLiteral("T_SZAMLA")).setAsString(debit);
            to.fieldByName(QStringLiteral("K_SZAMLA")).setAsString(credit);
            to.post();
            ledgerEntries << debit + '*' + from.fieldByName(QStringLiteral("T_MEGNEV")).asString().trimmed()
                          << credit + '*' + from.fieldByName(QStringLiteral("K_MEGNEV")).asString().trimmed();
        }
        to.close();
        from.close();
    }

    QStringList chartEntries;
    {
        DbfTable chart;
        chart.setTableName(table(QStringLiteral("foktorzs.dbf")));
        chart.setIndexName(QStringLiteral("iFOKSZAM"));
        chart.open();
        for (chart.first(); !chart.eof(); chart.next())
            chartEntries << chart.fieldByName(QStringLiteral("FOKSZAM")).asString().trimmed() + ' '
                                + chart.fieldByName(QStringLiteral("MEGNEVEZES")).asString().trimmed();
        chart.close();
    }
    const QStringList list = accountList(ledgerEntries, chartEntries);

    QList<ControllerTemplate::TreeRow> templateTree;
    {
        DbfTable t;
        t.setTableName(table(QStringLiteral("treeorig.dbf")));
        t.open();
        for (t.first(); !t.eof(); t.next())
            templateTree << ControllerTemplate::TreeRow{
                int(t.fieldByName(QStringLiteral("LEVEL")).asInteger()),
                t.fieldByName(QStringLiteral("TEXT")).asString(),
                int(t.fieldByName(QStringLiteral("SHEET")).asInteger()),
                int(t.fieldByName(QStringLiteral("ROW")).asInteger())};
        t.close();
    }

    // One marks record per menu item: the accounts, and the classes that get a group.
    QList<Mark> marks;
    for (const QString& raw : list) {
        const QString e = raw.trimmed();
        if (e.size() > 1 && e.at(1) != ' ') {
            Mark m{accountNumber(e), e.contains('*') ? QStringLiteral("s") : QString(), QString()};
            for (const ControllerTemplate::TreeRow& r : templateTree)
                if (r.text.trimmed().section(' ', 0, 0) == m.number && r.text.contains(' ')) {
                    m.jelolve = QStringLiteral("1");
                    break;
                }
            marks << m;
        } else if (e.at(0) != '6' && e.at(0) != '7') {
            marks << Mark{e.left(1), QString(), QString()};
        }
    }
    // Accounts with postings that follow a marked account in number order belong to it.
    QList<int> order(marks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return marks[a].number < marks[b].number; });
    for (int k = 1; k < order.size(); ++k) {
        Mark& m = marks[order[k]];
        if (m.tipus == QLatin1String("s") && marks[order[k - 1]].jelolve == QLatin1String("1"))
            m.jelolve = QStringLiteral("1");
    }
    {
        DbfTable t;
        t.setTableName(table(QStringLiteral("fokjel.dbf")));
        t.setIndexName(QStringLiteral("FOKSZAM"));
        t.open();
        for (const Mark& m : marks) {
            t.append();
            t.fieldByName(QStringLiteral("FOKSZAM")).setAsString(m.number);
            t.fieldByName(QStringLiteral("TIPUS")).setAsString(m.tipus);
            t.fieldByName(QStringLiteral("JELOLVE")).setAsString(m.jelolve);
            t.fieldByName(QStringLiteral("OSSZEG")).setAsHundredths(0);
            t.post();
        }
        t.close();
    }

    // The controller's tree: the template's sheets and rows, each template account
    // replaced by every listed account that begins with its number.
    QList<ControllerTemplate::TreeRow> tree;
    for (const ControllerTemplate::TreeRow& r : templateTree) {
        if (r.level == 1 || r.level == 2) {
            tree << r;
            continue;
        }
        const QString n = r.text.trimmed().section(' ', 0, 0);
        const bool covered = std::any_of(tree.begin(), tree.end(), [&](const auto& done) {
            return done.text.trimmed().startsWith(n);
        });
        if (covered)
            continue;
        for (const QString& e : list)
            if (e.trimmed().startsWith(n))
                tree << ControllerTemplate::TreeRow{3, e.trimmed(), r.sheet, r.row};
    }
    // Stored as the save command writes it: numbered, without the build table.
    ControllerTemplate::writeTree(table(QStringLiteral("treeorig.dbf")), tree);
    DbfTable::deleteTable(table(QStringLiteral("treeures.dbf")));
    ControllerTemplate::packInOrder(dataDir + '/' + str(json, "file"), ctl,
                                    TableLayouts::controllerFiles());
}

} // namespace DemoController
